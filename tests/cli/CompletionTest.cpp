/*
 * Runs the shipped bash completion script in a real bash for both calvenor-join and the window
 * program calvenor, and compares the candidates it offers with exact expected lists. It also
 * checks that the long options it completes are the same as those calvenor-join's --help prints,
 * and that they include every flag of the CSV option table. Fixtures supply the files and folders
 * to complete, and an environment variable points the platform-plugin completion at a fixture
 * folder.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <set>

#include "cli/CliRun.h"
#include "join/CsvOptionTable.h"
#include "support/TestSupport.h"

namespace calvenor {
namespace {

using testing::Fixture;

// Completes the last of `words` with the shipped bash completion, in `folder`; gives the
// candidates, one per line.
QByteArray Complete(const QString& folder, const QStringList& words) {
  // Runs from inside folder, so relative paths complete against the fixture's files.
  QProcess bash;
  bash.setWorkingDirectory(folder);
  // In the script, $0 is the completion file and "$@" are the words. COMP_CWORD is set to the last
  // word's index, and the function named after the command with dashes turned to underscores is
  // called, so calvenor-join calls _calvenor_join.
  bash.start(QStringLiteral("/bin/bash"),
             QStringList{QStringLiteral("-c"),
                         QStringLiteral("source \"$0\"; COMP_WORDS=(\"$@\"); "
                                        "COMP_CWORD=$(($# - 1)); complete -p \"$1\" >/dev/null; "
                                        "\"_${1//-/_}\"; printf '%s\\n' \"${COMPREPLY[@]}\""),
                         QStringLiteral(CALVENOR_COMPLETION)} +
                 words);
  // Returning text instead of candidates makes any timeout fail the comparison visibly.
  if (!bash.waitForFinished(30000)) return "timed out";
  // Standard error comes first, so an unregistered command or a script error appears in the
  // compared result.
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
  // Unsetting QT_PLUGIN_PATH keeps the completion from adding any other plugin folder to the two
  // set up here.
  qputenv("CALVENOR_QT_PLUGIN_DIRS", plugins.Path().toLocal8Bit());
  qunsetenv("QT_PLUGIN_PATH");
  struct Case {
    const char* name;
    QStringList words;
    QByteArray expected;
  };
  // Expected candidates end in "\n" each. An empty COMPREPLY still prints a single "\n", because
  // printf runs its format once when there are no arguments, which is what the "after --" case
  // expects.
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
  // The variable is cleared again so it does not reach tests that run later in the same process.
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
  // Files matching "-" come first and options follow in the script's order; for calvenor-join, "-"
  // for standard input comes last.
  const Case cases[] = {
      {"calvenor-join",
       {QStringLiteral("calvenor-join"), QStringLiteral("-")},
       "-dash.csv\n--vertical\n-H\n--horizontal\n--comma\n--comma-space\n-s\n--separator\n"
       "-o\n--output\n--output-folder\n-e\n--ext\n--list\n--check\n-0\n--null\n-q\n--quiet\n"
       "--report\n--header-once\n--source-column\n--source-header\n--skip-lines\n"
       "--input-encoding\n--union\n--pad\n--records\n--bom\n-h\n--help\n--version\n--\n"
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

// The long options the completion offers are exactly those calvenor-join's --help lists, and
// every option of the CSV option table is among them.
TEST(CompletionTest, OffersEveryLongOptionOfTheProgram) {
  Fixture fx;
  std::set<std::string> completed;
  for (const QByteArray& word :
       Complete(fx.Path(), {QStringLiteral("calvenor-join"), QStringLiteral("--")}).split('\n')) {
    if (word.startsWith("--") && word != "--") completed.insert(word.toStdString());
  }
  const testing::CliRun help = testing::RunTool({QStringLiteral("--help")});
  ASSERT_EQ(help.status, 0);
  std::set<std::string> listed;
  // Matches a long option at the start of the text or after a space or comma. For example,
  // "-s,--separator TEXT" yields --separator.
  const QRegularExpression long_option(QStringLiteral("(?:^|[ ,])(--[a-z0-9-]+)"));
  for (const QString& line : QString::fromStdString(help.out).split(QLatin1Char('\n'))) {
    // Option lines start with blanks and an option; the text beside them is left alone.
    const QString head = line.trimmed().section(QStringLiteral("  "), 0, 0);
    // Lines that are not indented, or whose column does not begin with '-', are headings or prose
    // and are skipped.
    if (!line.startsWith(QLatin1Char(' ')) || !head.startsWith(QLatin1Char('-'))) continue;
    auto matches = long_option.globalMatch(head);
    while (matches.hasNext()) listed.insert(matches.next().captured(1).toStdString());
  }
  EXPECT_EQ(completed, listed);
  for (const CsvOptionRow& row : CsvOptionTable()) {
    // A row whose flag the completion lacks names that flag in the failure message.
    EXPECT_EQ(completed.count(row.flag), 1u) << row.flag;
  }
}

}  // namespace
}  // namespace calvenor
