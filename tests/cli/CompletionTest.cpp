#include <gtest/gtest.h>

#include <QProcess>

#include "support/TestSupport.h"

namespace calvenor {
namespace {

using testing::Fixture;

// Completes the last of `words` with the shipped bash completion, in `folder`; gives the
// candidates, one per line.
QByteArray Complete(const QString& folder, const QStringList& words) {
  QProcess bash;
  bash.setWorkingDirectory(folder);
  bash.start(QStringLiteral("/bin/bash"),
             QStringList{QStringLiteral("-c"),
                         QStringLiteral("source \"$0\"; COMP_WORDS=(\"$@\"); "
                                        "COMP_CWORD=$(($# - 1)); complete -p \"$1\" >/dev/null; "
                                        "\"_${1//-/_}\"; printf '%s\\n' \"${COMPREPLY[@]}\""),
                         QStringLiteral(CALVENOR_COMPLETION)} +
                 words);
  if (!bash.waitForFinished(30000)) return "timed out";
  return bash.readAllStandardError() + bash.readAllStandardOutput();
}

TEST(CompletionTest, CompletesOptionsValuesAndPaths) {
  Fixture fx;
  fx.Write(QStringLiteral("jan.csv"), "");
  fx.Write(QStringLiteral("my folder/feb.csv"), "");
  // Two installed platform plugins; the completion looks only here, not in the system's folders.
  Fixture plugins;
  plugins.Write(QStringLiteral("platforms/libqxcb.so"), "");
  plugins.Write(QStringLiteral("platforms/libqoffscreen.so"), "");
  qputenv("CALVENOR_QT_PLUGIN_DIRS", plugins.Path().toLocal8Bit());
  qunsetenv("QT_PLUGIN_PATH");
  struct Case {
    const char* name;
    QStringList words;
    QByteArray expected;
  };
  const Case cases[] = {
      {"long option", {QStringLiteral("calvenor-join"), QStringLiteral("--qu")}, "--quiet\n"},
      {"short option list",
       {QStringLiteral("calvenor-join"), QStringLiteral("--out")},
       "--output\n--output-folder\n"},
      {"extension",
       {QStringLiteral("calvenor-join"), QStringLiteral("-e"), QStringLiteral("c")},
       "csv\n"},
      {"output folder takes folders only",
       {QStringLiteral("calvenor-join"), QStringLiteral("--output-folder"), QString()},
       "my folder\n"},
      {"output offers files and standard output",
       {QStringLiteral("calvenor-join"), QStringLiteral("-o"), QString()},
       "jan.csv\nmy folder\n-\n"},
      {"paths keep their spaces",
       {QStringLiteral("calvenor-join"), QStringLiteral("-H"), QStringLiteral("my")},
       "my folder\n"},
      {"after -- every word is a path",
       {QStringLiteral("calvenor-join"), QStringLiteral("--"), QStringLiteral("--q")},
       "\n"},
      {"window options", {QStringLiteral("calvenor"), QStringLiteral("--ver")}, "--version\n"},
      {"window paths", {QStringLiteral("calvenor"), QStringLiteral("ja")}, "jan.csv\n"},
      {"files after standard input",
       {QStringLiteral("calvenor-join"), QStringLiteral("-"), QStringLiteral("j")},
       "jan.csv\n"},
      {"only the installed platform plugins",
       {QStringLiteral("calvenor"), QStringLiteral("-platform"), QString()},
       "offscreen\nxcb\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Complete(fx.Path(), c.words), c.expected);
  }
  qunsetenv("CALVENOR_QT_PLUGIN_DIRS");
}

// A word that is only "-" may begin an option or a file name (or, for calvenor-join, be standard
// input): all of them are offered.
TEST(CompletionTest, LoneDashOffersFilesAndOptions) {
  Fixture fx;
  fx.Write(QStringLiteral("-dash.csv"), "");
  fx.Write(QStringLiteral("b.csv"), "");
  struct Case {
    const char* name;
    QStringList words;
    QByteArray expected;
  };
  const Case cases[] = {
      {"calvenor-join",
       {QStringLiteral("calvenor-join"), QStringLiteral("-")},
       "-dash.csv\n--vertical\n-H\n--horizontal\n--comma\n--comma-space\n-s\n--separator\n"
       "-o\n--output\n--output-folder\n-e\n--ext\n--list\n-0\n--null\n-q\n--quiet\n--report\n"
       "--header-once\n--source-column\n--pad\n--records\n--bom\n-h\n--help\n--version\n--\n"
       "-\n"},
      {"window",
       {QStringLiteral("calvenor"), QStringLiteral("-")},
       "-dash.csv\n-h\n--help\n--version\n--\n-platform\n-style\n-stylesheet\n-reverse\n"},
      {"window, after -- only files",
       {QStringLiteral("calvenor"), QStringLiteral("--"), QStringLiteral("-")},
       "-dash.csv\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Complete(fx.Path(), c.words), c.expected);
  }
}

}  // namespace
}  // namespace calvenor
