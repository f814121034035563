#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "cli/CliRun.h"
#include "support/TestSupport.h"

namespace calvenor {
namespace {

using testing::CliRun;
using testing::Fixture;
using testing::RunTool;

const QString kProgram = QStringLiteral(CALVENOR_BIN_DIR "/calvenor-join");

class CliOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    a_ = fx_.Write(QStringLiteral("a.csv"), "x1\nx2\n");
    b_ = fx_.Write(QStringLiteral("b.csv"), "y1\r\ny2\r\ny3\r\n");
  }
  // Everything in the fixture's folder, hidden entries too: no temporary may stay behind.
  QStringList Listing() const {
    return QDir(fx_.Path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  }

  Fixture fx_;
  QString a_, b_;
};

TEST_F(CliOutputTest, OutputFileIsWrittenOrReplaced) {
  const QString out = fx_.Path(QStringLiteral("out.csv"));
  const CliRun first = RunTool({QStringLiteral("-q"), a_, b_, QStringLiteral("-o"), out});
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(Fixture::Read(out), QByteArray("x1\r\nx2\r\ny1\r\ny2\r\ny3\r\n"));

  const CliRun again = RunTool(
      {QStringLiteral("-H"), QStringLiteral("--comma"), QStringLiteral("--output"), out, a_, b_});
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.err, "Done.\n");
  EXPECT_EQ(Fixture::Read(out), QByteArray("x1,y1\r\nx2,y2\r\ny3\r\n"));
  EXPECT_EQ(Listing(), (QStringList{QStringLiteral("a.csv"), QStringLiteral("b.csv"),
                                    QStringLiteral("out.csv")}));
}

// A link where the output goes is replaced by the output; the file it points to is not written.
TEST_F(CliOutputTest, OutputLinkIsReplacedNotFollowed) {
  const QString target = fx_.Write(QStringLiteral("target.csv"), "keep\n");
  const QString link = fx_.Path(QStringLiteral("link.csv"));
  ASSERT_TRUE(QFile::link(target, link));
  const CliRun run = RunTool({QStringLiteral("-q"), QStringLiteral("-o"), link, a_});
  EXPECT_EQ(run.status, 0);
  EXPECT_FALSE(QFileInfo(link).isSymLink());
  EXPECT_EQ(Fixture::Read(link), QByteArray("x1\r\nx2\r\n"));
  EXPECT_EQ(Fixture::Read(target), QByteArray("keep\n"));
}

TEST_F(CliOutputTest, OutputFileRefusals) {
  struct Case {
    const char* name;
    QStringList args;
    std::string err;
  };
  const std::string no_folder =
      "calvenor-join: Folder does not exist. Please select another folder.\n";
  const Case cases[] = {
      {"no files",
       {QStringLiteral("-o"), fx_.Path(QStringLiteral("out.csv"))},
       "calvenor-join: No files added.\n"},
      {"no files to standard output",
       {QStringLiteral("-o"), QStringLiteral("-")},
       "calvenor-join: No files added.\n"},
      {"missing folder",
       {QStringLiteral("-o"), fx_.Path(QStringLiteral("no/out.csv")), a_},
       no_folder},
      {"empty name", {QStringLiteral("-o"), QString(), a_}, no_folder},
      {"output is an input",
       {QStringLiteral("-o"), b_, a_, b_},
       "calvenor-join: The output file " + b_.toStdString() +
           " is in the list of files to join. Remove it from the list or choose another output "
           "folder.\n"},
      {"with --output-folder",
       {QStringLiteral("-o"), QStringLiteral("x.csv"), QStringLiteral("--output-folder"),
        fx_.Path(), a_},
       "calvenor-join: --output excludes --output-folder\n"
       "Try 'calvenor-join --help' for more information.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CliRun run = RunTool(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(Fixture::Read(b_), QByteArray("y1\r\ny2\r\ny3\r\n"));
  EXPECT_EQ(Listing(), (QStringList{QStringLiteral("a.csv"), QStringLiteral("b.csv")}));
}

TEST_F(CliOutputTest, OutputIntoAFolderNameFailsAndKeepsTheFolder) {
  const QString folder = fx_.MakeFolder(QStringLiteral("taken"));
  const CliRun run = RunTool({QStringLiteral("-q"), QStringLiteral("-o"), folder, a_});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "calvenor-join: Cannot write " + folder.toStdString() + ": Is a directory\n");
  EXPECT_TRUE(QFileInfo(folder).isDir());
  EXPECT_EQ(Listing(), (QStringList{QStringLiteral("a.csv"), QStringLiteral("b.csv"),
                                    QStringLiteral("taken")}));
}

TEST_F(CliOutputTest, StandardOutputGetsTheJoin) {
  const CliRun run = RunTool({QStringLiteral("-H"), QStringLiteral("-s"), QStringLiteral(";"), a_,
                              b_, QStringLiteral("-o"), QStringLiteral("-")});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "x1;y1\r\nx2;y2\r\ny3\r\n");
  EXPECT_EQ(run.err, "Done.\n");
}

// Runs `script` under bash with the built program as $0 and `args` as $1...; gives its exit
// status, standard output and standard error.
struct ShellRun {
  int status;
  QByteArray out, err;
};
ShellRun RunShell(const QString& script, const QStringList& args, const QString& folder) {
  QProcess process;
  process.setWorkingDirectory(folder);
  process.start(QStringLiteral("/bin/bash"),
                QStringList{QStringLiteral("-c"), script, kProgram} + args);
  if (!process.waitForFinished(60000)) return {-1, {}, {}};
  return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// The built program in pipelines, as a script would use it.
TEST_F(CliOutputTest, BuiltProgramInPipelines) {
  QByteArray many;
  for (int i = 0; i < 300000; ++i) many += QByteArray::number(i) + '\n';
  const QString big = fx_.Write(QStringLiteral("big.csv"), many);

  struct Case {
    const char* name;
    QString script;
    QStringList args;
    int status;
    QByteArray out, err;
  };
  const Case cases[] = {
      {"quiet join into a named file prints nothing",
       QStringLiteral("\"$0\" -q \"$@\" -o out.csv && cat out.csv"),
       {a_, b_},
       0,
       "x1\r\nx2\r\ny1\r\ny2\r\ny3\r\n",
       ""},
      {"a missing input is one line and status 1",
       QStringLiteral("\"$0\" -q missing.csv \"$@\" -o out.csv"),
       {a_},
       1,
       "",
       "calvenor-join: Cannot open for reading missing.csv: No such file or directory\n"},
      // head leaves after one row: the join ends with 141 and says nothing.
      {"reader of standard output goes away",
       QStringLiteral("\"$0\" \"$@\" -o - | head -n 1; exit \"${PIPESTATUS[0]}\""),
       {big, big},
       141,
       "0\r\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ShellRun run = RunShell(c.script, c.args, fx_.Path());
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
  }
}

}  // namespace
}  // namespace calvenor
