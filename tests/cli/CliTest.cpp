/*
 * Tests calvenor-join in two ways. In-process runs go through RunTool and check the exit status,
 * standard error and the joined.csv they write. The built binary is also spawned, to check Ctrl-C
 * handling, a plain end-to-end join and a low open-file limit. Each test gets a fresh fixture with
 * two inputs, a.csv with LF line ends and b.csv with CRLF, plus an empty out folder. Every
 * expected output here ends its rows with CRLF, whatever ending the input had. Table-driven cases
 * run in a loop under SCOPED_TRACE so that a failure names its case.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QProcess>
#include <QThread>
#include <cstdio>

#include "cli/CliHost.h"
#include "cli/CliRun.h"
#include "support/TestSupport.h"

namespace calvenor {
namespace {

using testing::Fixture;

using testing::CliRun;
using testing::RunTool;

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // a.csv has two rows and b.csv has three, so a horizontal join ends with a row that holds only
    // b's last cell.
    a_ = fixture_.Write(QStringLiteral("a.csv"), "x1\nx2\n");
    b_ = fixture_.Write(QStringLiteral("b.csv"), "y1\r\ny2\r\ny3\r\n");
    out_ = fixture_.MakeFolder(QStringLiteral("out"));
  }
  // Reads joined.csv from out_ as raw bytes, which makes line endings and separators exact in each
  // comparison.
  QByteArray Output() const { return Fixture::Read(out_ + QStringLiteral("/joined.csv")); }

  Fixture fixture_;
  QString a_, b_, out_;
};

TEST_F(CliTest, JoinsWithEveryDirectionAndSeparator) {
  struct Case {
    const char* name;
    QStringList options;
    QByteArray expected;
  };
  // In horizontal cases the third row is just "y3", with no separator, because a.csv has run out
  // of rows. For example, the default separator ", " gives "x1, y1".
  const std::vector<Case> cases = {
      {"vertical by default", {}, "x1\r\nx2\r\ny1\r\ny2\r\ny3\r\n"},
      {"horizontal with comma and space by default",
       {QStringLiteral("--horizontal")},
       "x1, y1\r\nx2, y2\r\ny3\r\n"},
      {"comma",
       {QStringLiteral("--horizontal"), QStringLiteral("--comma")},
       "x1,y1\r\nx2,y2\r\ny3\r\n"},
      {"typed separator",
       {QStringLiteral("--horizontal"), QStringLiteral("--separator"), QStringLiteral(" | ")},
       "x1 | y1\r\nx2 | y2\r\ny3\r\n"},
      {"empty separator",
       {QStringLiteral("--horizontal"), QStringLiteral("--separator"), QString()},
       "x1y1\r\nx2y2\r\ny3\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CliRun run =
        RunTool(c.options + QStringList{QStringLiteral("--output-folder"), out_, a_, b_});
    EXPECT_EQ(run.status, 0);
    // A normal run reports "Done." on standard error, never on standard output.
    EXPECT_EQ(run.err, "Done.\n");
    EXPECT_EQ(Output(), c.expected);
  }
}

// Standard error in a terminal's habits: one line per refusal or failure, prefixed with the
// program's name; nothing at all on a quiet success.
TEST_F(CliTest, MessagesAndExitStatus) {
  struct Case {
    const char* name;
    QStringList args;
    int status;
    std::string err;
  };
  // This path is built inside the fixture but never written, so opening it fails with the system's
  // "No such file or directory" text.
  const QString missing = fixture_.Path(QStringLiteral("missing.csv"));
  const QString folder = QStringLiteral("--output-folder");
  const std::string refusal = "calvenor-join: ";
  // The failure line names the path exactly as it was given on the command line.
  const std::string missing_line = refusal + "Cannot open for reading " + missing.toStdString() +
                                   ": No such file or directory\n";
  // Status 2 marks a refusal or a usage error, where nothing is joined; status 1 marks a file that
  // could not be read while the rest were still joined; status 0 marks success.
  const std::vector<Case> cases = {
      {"success", {folder, out_, a_}, 0, "Done.\n"},
      {"quiet success", {QStringLiteral("-q"), folder, out_, a_}, 0, ""},
      {"no files", {folder, out_}, 2, refusal + "No files added.\n"},
      {"no arguments at all",
       {},
       2,
       "Usage: calvenor-join [OPTION]... PATH...\n"
       "Try 'calvenor-join --help' for more information.\n"},
      {"missing folder",
       {folder, fixture_.Path(QStringLiteral("no")), a_},
       2,
       refusal + "Folder does not exist. Please select another folder.\n"},
      {"empty folder text is not the current folder",
       {folder, QString(), a_},
       2,
       refusal + "Folder does not exist. Please select another folder.\n"},
      {"output listed",
       {folder, out_, out_ + QStringLiteral("/joined.csv")},
       2,
       refusal + "The output file " + out_.toStdString() +
           "/joined.csv is in the list of files to join. Remove it from the list or choose "
           "another output folder.\n"},
      {"standard input twice",
       {folder, out_, QStringLiteral("-"), a_, QStringLiteral("-")},
       2,
       refusal + "Standard input (-) can be joined only once. Remove the other - from the list.\n"},
      {"unreadable file: one line, then the rest is joined",
       {folder, out_, missing, a_},
       1,
       missing_line + "Done.\n"},
      {"quiet still prints the failure",
       {QStringLiteral("--quiet"), folder, out_, missing, a_},
       1,
       missing_line},
      {"full report",
       {QStringLiteral("--report"), folder, out_, missing, a_},
       1,
       "Application Error:\nCannot open for reading " + missing.toStdString() +
           ": No such file or directory\nin Tabloom2021/08/31.Main.JoinFilesFSO at line 112\n\n"
           "Please email screenshot of this message to support@velmora.example\nDone.\n"},
      {"two directions",
       {QStringLiteral("--vertical"), QStringLiteral("-H"), a_},
       2,
       refusal + "--vertical excludes --horizontal\n"
                 "Try 'calvenor-join --help' for more information.\n"},
      {"unknown option",
       {QStringLiteral("--sideways"), a_},
       2,
       refusal + "The following argument was not expected: --sideways\n"
                 "Try 'calvenor-join --help' for more information.\n"},
      {"--null without --list",
       {QStringLiteral("-0"), a_},
       2,
       refusal + "--null requires --list\nTry 'calvenor-join --help' for more information.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CliRun run = RunTool(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
  }
  // After all the cases, the fixture's top level holds only the three entries SetUp made, so no
  // refused or failed run created files beside them.
  EXPECT_EQ(QDir(fixture_.Path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
            (QStringList{QStringLiteral("a.csv"), QStringLiteral("b.csv"), QStringLiteral("out")}));
}

TEST_F(CliTest, ListPrintsTheEntriesInOrderAndJoinsNothing) {
  // A file name with a line break shows why the NUL-separated form below is needed.
  const QString odd = fixture_.Write(QStringLiteral("two\nlines.csv"), "z\n");
  // The list keeps its order and duplicates, such as b_ twice, and prints "-" unchanged.
  const QStringList entries = {b_, a_, QStringLiteral("-"), odd, b_};
  const CliRun lines = RunTool(QStringList{QStringLiteral("--list")} + entries);
  EXPECT_EQ(lines.status, 0);
  // Plain --list prints one entry per line, each followed by "\n".
  EXPECT_EQ(lines.out, (entries.join(QLatin1Char('\n')) + QLatin1Char('\n')).toStdString());
  // With -0 a name that holds a line break stays one entry.
  const CliRun nul = RunTool(QStringList{QStringLiteral("--list"), QStringLiteral("-0")} + entries);
  EXPECT_EQ(nul.status, 0);
  // QChar(0) encodes to a single zero byte, so each entry is followed by a NUL and the name with a
  // line break stays whole.
  EXPECT_EQ(nul.out, (entries.join(QChar(0)) + QChar(0)).toStdString());
  // Listing writes no joined file into out_.
  EXPECT_TRUE(Output().isEmpty());
}

TEST_F(CliTest, HelpAndVersion) {
  const CliRun help = RunTool({QStringLiteral("--help")});
  EXPECT_EQ(help.status, 0);
  // Each text is searched as a substring of --help, so added help lines do not break this check.
  for (const char* text :
       {"-s,--separator TEXT", "-o,--output FILE", "-H,--horizontal", "-e,--ext EXT", "-q,--quiet",
        "-0,--null", "--report", "Exit status:", "141", "Examples:\n  calvenor-join -o all.csv"}) {
    EXPECT_NE(help.out.find(text), std::string::npos) << text;
  }
  const CliRun version = RunTool({QStringLiteral("--version")});
  EXPECT_EQ(version.status, 0);
  // rfind with position 0 only matches at the start, so this checks that the version text begins
  // with the program name.
  EXPECT_EQ(version.out.rfind("calvenor-join ", 0), 0u);
}

// A stop asked for during one run (a Ctrl-C that came too late to matter) does not cancel the
// next run in the same process.
TEST_F(CliTest, EachRunStartsWithoutAStopRequest) {
  // A stop request is left pending before the run; the join must still finish in full, so each run
  // clears any earlier request when it starts.
  CliHost::RequestStop();
  const CliRun run = RunTool({QStringLiteral("--output-folder"), out_, a_, b_});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "Done.\n");
  EXPECT_EQ(Output(), QByteArray("x1\r\nx2\r\ny1\r\ny2\r\ny3\r\n"));
}

// A program stuck in a system call that never returns (here writing its reports to a full pipe
// that nobody reads) cannot reach a checkpoint: the first Ctrl-C asks it to stop, and a second
// one must end it at once.
TEST_F(CliTest, BuiltProgramEndsAtTheSecondCtrlCWhileStuck) {
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  // CALVENOR_BIN_DIR is given at build time; this runs the installed-style binary rather than the
  // in-process entry point.
  std::vector<std::string> args = {CALVENOR_BIN_DIR "/calvenor-join", "--output-folder",
                                   out_.toStdString()};
  // Each of the 600 missing paths is about 312 characters long. With the message around it, each
  // failure line comes to roughly 380 bytes, about 225 KB in all, which is several times a pipe's
  // capacity.
  for (int i = 0; i < 600; ++i)
    args.push_back("/missing/" + std::string(300, 'm') + std::to_string(i));
  std::vector<char*> argv;
  // argv points into the strings held by args, so args must not change or be destroyed until the
  // spawn has returned.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // In the child, the pipe's write end becomes standard error and the read end is closed, so
  // nothing on the child's side drains the pipe.
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_ends[1]);
  ASSERT_EQ(spawned, 0);

  // F_GETPIPE_SZ is Linux-specific and gives the pipe's capacity in bytes.
  const int capacity = ::fcntl(pipe_ends[0], F_GETPIPE_SZ);
  // Waits until more than half the capacity is queued, which shows the child is busy writing
  // reports and has not exited early.
  const bool stuck = testing::WaitUntil([&] {
    int queued = 0;
    return ::ioctl(pipe_ends[0], FIONREAD, &queued) == 0 && queued > capacity / 2;
  });
  // The reports go on until the pipe is full (they are several times its size); then every
  // write blocks.
  QThread::msleep(300);
  int status = 0;
  bool ended = false;
  // Two SIGINTs are sent 300 ms apart, and only when the pipe filled up. The first asks the
  // program to stop, which it cannot act on while blocked; the second must end it.
  for (int sent = 0; sent < 2 && stuck; ++sent) {
    ::kill(pid, SIGINT);
    QThread::msleep(300);
  }
  // Polls without blocking up to 50 times at 100 ms, giving the program about 5 seconds to end.
  for (int waited = 0; waited < 50 && !ended; ++waited) {
    ended = ::waitpid(pid, &status, WNOHANG) == pid;
    if (!ended) QThread::msleep(100);
  }
  // SIGKILL and a blocking wait make sure no child outlives the test, even when the test fails.
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  ::close(pipe_ends[0]);
  EXPECT_TRUE(stuck);
  EXPECT_TRUE(ended);
}

// The built program, end to end: arguments, output file and exit status.
TEST_F(CliTest, BuiltProgramJoinsFiles) {
  const QString program = QStringLiteral(CALVENOR_BIN_DIR "/calvenor-join");
  QProcess process;
  process.start(program, {QStringLiteral("--horizontal"), QStringLiteral("--comma"),
                          QStringLiteral("--output-folder"), out_, a_, b_});
  // The run is given up to 30 seconds; waitForFinished returns false if the process has not
  // finished by then.
  ASSERT_TRUE(process.waitForFinished(30000));
  EXPECT_EQ(process.exitCode(), 0);
  EXPECT_EQ(process.readAllStandardError(), QByteArray("Done.\n"));
  EXPECT_EQ(Output(), QByteArray("x1,y1\r\nx2,y2\r\ny3\r\n"));
}

// Many more files than the process may open: the horizontal join still gives every row.
TEST_F(CliTest, BuiltProgramJoinsManyFilesUnderALowDescriptorLimit) {
  QStringList files;
  QByteArray expected;
  // File f holds f%5+1 lines with the values f*10+line. For example, file 7 holds 70, 71 and 72,
  // and file 4 holds 40 through 44.
  for (int f = 0; f < 60; ++f) {
    QByteArray content;
    for (int line = 0; line <= f % 5; ++line) content += QByteArray::number(f * 10 + line) + "\n";
    files.append(
        fixture_.Write(QStringLiteral("many/%1.csv").arg(f, 3, 10, QLatin1Char('0')), content));
  }
  // Each expected row lists only the files that have that line, with no empty cell in place of a
  // shorter file. For example, row 4 comes only from files with f%5 == 4: 44, 94, and so on up to
  // 594.
  for (int line = 0; line < 5; ++line) {
    QByteArrayList cells;
    for (int f = 0; f < 60; ++f) {
      if (line <= f % 5) cells.append(QByteArray::number(f * 10 + line));
    }
    expected += cells.join(',') + "\r\n";
  }
  QProcess process;
  // The shell lowers the limit to 16 open descriptors and then execs the binary. "$0" is the
  // program path and "$@" carries the rest, so all 60 inputs have to be joined under a limit far
  // below their count.
  process.start(
      QStringLiteral("/bin/sh"),
      QStringList{QStringLiteral("-c"), QStringLiteral("ulimit -n 16 && exec \"$0\" \"$@\""),
                  QStringLiteral(CALVENOR_BIN_DIR "/calvenor-join"), QStringLiteral("--horizontal"),
                  QStringLiteral("--comma"), QStringLiteral("--output-folder"), out_} +
          files);
  ASSERT_TRUE(process.waitForFinished(30000));
  EXPECT_EQ(process.readAllStandardError(), QByteArray("Done.\n"));
  EXPECT_EQ(process.exitCode(), 0);
  EXPECT_EQ(Output(), expected);
  // With QDir::Hidden included, the check also proves that no temporary or hidden file is left
  // beside joined.csv.
  EXPECT_EQ(QDir(out_).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("joined.csv")});
}

}  // namespace
}  // namespace calvenor
