/*
 * Checks where the join tool's output goes, both in-process through RunTool and as the built
 * program under bash. Tests cover a named file that is written or replaced, a link whose target is
 * replaced, and refusals that end with status 2 and write nothing. They also cover a folder given
 * as the output, which fails with status 1, standard output, and shell pipelines. After the
 * in-process runs, Listing confirms that no temporary entry stayed in the fixture's folder.
 */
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

// Passed to bash as $0, so each pipeline script calls the program as "$0".
const QString kProgram = QStringLiteral(CALVENOR_BIN_DIR "/calvenor-join");

class CliOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // a.csv ends its lines with LF and b.csv with CR LF. Each joined output expected below uses CR
    // LF throughout.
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
  // With -q nothing goes to standard error. The later run without -q prints "Done.".
  const CliRun first = RunTool({QStringLiteral("-q"), a_, b_, QStringLiteral("-o"), out});
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(Fixture::Read(out), QByteArray("x1\r\nx2\r\ny1\r\ny2\r\ny3\r\n"));

  const CliRun again = RunTool(
      {QStringLiteral("-H"), QStringLiteral("--comma"), QStringLiteral("--output"), out, a_, b_});
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.err, "Done.\n");
  // Side by side, the third line has only b's y3 and gets no leading separator for the missing a
  // row.
  EXPECT_EQ(Fixture::Read(out), QByteArray("x1,y1\r\nx2,y2\r\ny3\r\n"));
  // Only out.csv was added, so the replace left no temporary file behind.
  EXPECT_EQ(Listing(), (QStringList{QStringLiteral("a.csv"), QStringLiteral("b.csv"),
                                    QStringLiteral("out.csv")}));
}

// A link where the output goes is followed: the file it points to is replaced, the link stays.
TEST_F(CliOutputTest, OutputLinkIsFollowedAndItsTargetReplaced) {
  const QString target = fx_.Write(QStringLiteral("target.csv"), "old\n");
  const QString link = fx_.Path(QStringLiteral("link.csv"));
  ASSERT_TRUE(QFile::link(target, link));
  const CliRun run = RunTool({QStringLiteral("-q"), QStringLiteral("-o"), link, a_});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(Fixture::Read(target), QByteArray("x1\r\nx2\r\n"));
}

TEST_F(CliOutputTest, OutputFileRefusals) {
  struct Case {
    const char* name;
    QStringList args;
    std::string err;
  };
  const std::string no_folder =
      "calvenor-join: Folder does not exist. Please select another folder.\n";
  // Each case must end with status 2, empty standard output and no new entry. An empty output name
  // gets the same message as a missing folder.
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
  // b.csv, named as both output and input, still holds its original bytes.
  EXPECT_EQ(Fixture::Read(b_), QByteArray("y1\r\ny2\r\ny3\r\n"));
  EXPECT_EQ(Listing(), (QStringList{QStringLiteral("a.csv"), QStringLiteral("b.csv")}));
}

TEST_F(CliOutputTest, OutputIntoAFolderNameFailsAndKeepsTheFolder) {
  const QString folder = fx_.MakeFolder(QStringLiteral("taken"));
  const CliRun run = RunTool({QStringLiteral("-q"), QStringLiteral("-o"), folder, a_});
  // This is status 1, not the argument error 2, and the folder itself is still there afterwards.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "calvenor-join: Cannot create " + folder.toStdString() + ": Is a directory\n");
  EXPECT_TRUE(QFileInfo(folder).isDir());
  EXPECT_EQ(Listing(), (QStringList{QStringLiteral("a.csv"), QStringLiteral("b.csv"),
                                    QStringLiteral("taken")}));
}

TEST_F(CliOutputTest, StandardOutputGetsTheJoin) {
  // -s sets the separator between side-by-side fields, here a semicolon.
  const CliRun run = RunTool({QStringLiteral("-H"), QStringLiteral("-s"), QStringLiteral(";"), a_,
                              b_, QStringLiteral("-o"), QStringLiteral("-")});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "x1;y1\r\nx2;y2\r\ny3\r\n");
  EXPECT_EQ(run.err, "Done.\n");
}

// The built program in pipelines, as a script would use it: standard input, process
// substitution and named pipes in both directions, with and without a byte-order mark; a quiet
// join; one line for a failure; and a reader of standard output that leaves early, which ends
// the join with the status of a broken pipe and no message. $1 is a.csv, $2 is b.csv.
TEST_F(CliOutputTest, BuiltProgramInPipelines) {
  struct Case {
    const char* name;
    QString script;
    int status;
    QByteArray out, err;
  };
  // The expected outputs show a byte-order mark kept only for the first input of a vertical join
  // and dropped side by side. Without --comma or -s, -H separates fields with a comma and a space.
  // Status 141 is 128 plus SIGPIPE, taken from the program's place in the pipeline.
  const Case cases[] = {
      {"standard input to standard output, side by side",
       QStringLiteral("printf 'a\\nb\\n' | \"$0\" -H --comma - \"$2\" -o -"), 0,
       "a,y1\r\nb,y2\r\ny3\r\n", "Done.\n"},
      {"standard input with a mark, first of a vertical join",
       QStringLiteral("printf '\\357\\273\\277a\\nb' | \"$0\" -q - \"$2\" -o -"), 0,
       "\xEF\xBB\xBF"
       "a\r\nb\r\ny1\r\ny2\r\ny3\r\n",
       ""},
      {"standard input with a mark, side by side",
       QStringLiteral("printf '\\357\\273\\277a\\nb\\n' | \"$0\" -q -H -s ';' \"$2\" - -o -"), 0,
       "y1;a\r\ny2;b\r\ny3\r\n", ""},
      {"process substitution, vertical",
       QStringLiteral("\"$0\" -q <(printf 'p\\r\\nq') \"$2\" -o -"), 0,
       "p\r\nq\r\ny1\r\ny2\r\ny3\r\n", ""},
      {"named pipe, side by side",
       QStringLiteral(
           "mkfifo f && { printf 'p\\nq\\n' > f & } && \"$0\" -q -H --comma \"$2\" f -o -"),
       0, "y1,p\r\ny2,q\r\ny3\r\n", ""},
      {"named pipe with a mark, first side by side",
       QStringLiteral("mkfifo g && { printf '\\357\\273\\277m\\n' > g & } && \"$0\" -q -H --comma "
                      "g \"$1\" -o -"),
       0, "m,x1\r\nx2\r\n", ""},
      {"decompressed input into head",
       QStringLiteral("gzip -c \"$1\" | zcat | \"$0\" -H -s ';' - \"$2\" -o - | head -n 3"), 0,
       "x1;y1\r\nx2;y2\r\ny3\r\n", "Done.\n"},
      {"quiet join into a named file prints nothing",
       QStringLiteral("\"$0\" -q \"$@\" -o out.csv && cat out.csv"), 0,
       "x1\r\nx2\r\ny1\r\ny2\r\ny3\r\n", ""},
      {"a missing input is one line and status 1",
       QStringLiteral("\"$0\" -q missing.csv \"$1\" -o out.csv"), 1, "",
       "calvenor-join: Cannot open for reading missing.csv: No such file or directory\n"},
      {"reader of standard output goes away",
       QStringLiteral("seq 1 3000000 | \"$0\" -H - \"$2\" -o - | head -n 2; "
                      "exit \"${PIPESTATUS[1]}\""),
       141, "1, y1\r\n2, y2\r\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QProcess process;
    process.setWorkingDirectory(fx_.Path());
    // The script runs in the fixture's folder, with $0 the program, $1 a.csv and $2 b.csv, so
    // relative names such as out.csv land there.
    process.start(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), c.script, kProgram, a_, b_});
    // A script that hangs, for example on a named pipe with no writer, fails here after 60 s
    // rather than blocking the suite.
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), c.status);
    EXPECT_EQ(process.readAllStandardOutput(), c.out);
    EXPECT_EQ(process.readAllStandardError(), c.err);
  }
}

}  // namespace
}  // namespace calvenor
