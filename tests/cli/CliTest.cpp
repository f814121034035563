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
    a_ = fixture_.Write(QStringLiteral("a.csv"), "x1\nx2\n");
    b_ = fixture_.Write(QStringLiteral("b.csv"), "y1\r\ny2\r\ny3\r\n");
    out_ = fixture_.MakeFolder(QStringLiteral("out"));
  }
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
    EXPECT_EQ(run.err, "Done.\n");
    EXPECT_EQ(Output(), c.expected);
  }
}

TEST_F(CliTest, ExitStatusTellsRefusalsFailuresAndBadArguments) {
  struct Case {
    const char* name;
    QStringList args;
    int status;
    std::string err_start;
  };
  const QString missing = fixture_.Path(QStringLiteral("missing.csv"));
  const std::vector<Case> cases = {
      {"no files", {QStringLiteral("--output-folder"), out_}, 2, "No files added.\n"},
      {"missing folder",
       {QStringLiteral("--output-folder"), fixture_.Path(QStringLiteral("no")), a_},
       2,
       "Folder does not exist. Please select another folder.\n"},
      {"output listed",
       {QStringLiteral("--output-folder"), out_, out_ + QStringLiteral("/joined.csv")},
       2,
       "The output file "},
      {"unreadable file",
       {QStringLiteral("--output-folder"), out_, missing, a_},
       1,
       "Application Error:\nCannot open for reading " + missing.toStdString()},
      {"two directions", {QStringLiteral("--vertical"), QStringLiteral("--horizontal"), a_}, 2, ""},
      {"unknown option", {QStringLiteral("--sideways"), a_}, 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CliRun run = RunTool(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err.substr(0, c.err_start.size()), c.err_start);
  }
}

TEST_F(CliTest, ListPrintsTheEntriesInOrderAndJoinsNothing) {
  const CliRun run =
      RunTool({QStringLiteral("--list"), QStringLiteral("--output-folder"), out_, b_, a_, b_});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(
      run.out,
      (b_ + QLatin1Char('\n') + a_ + QLatin1Char('\n') + b_ + QLatin1Char('\n')).toStdString());
  EXPECT_TRUE(Output().isEmpty());
}

TEST_F(CliTest, HelpAndVersion) {
  const CliRun help = RunTool({QStringLiteral("--help")});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--separator TEXT"), std::string::npos);
  const CliRun version = RunTool({QStringLiteral("--version")});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("calvenor-join ", 0), 0u);
}

// A stop asked for during one run (a Ctrl-C that came too late to matter) does not cancel the
// next run in the same process.
TEST_F(CliTest, EachRunStartsWithoutAStopRequest) {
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
  std::vector<std::string> args = {CALVENOR_BIN_DIR "/calvenor-join", "--output-folder",
                                   out_.toStdString()};
  for (int i = 0; i < 600; ++i)
    args.push_back("/missing/" + std::string(300, 'm') + std::to_string(i));
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_ends[1]);
  ASSERT_EQ(spawned, 0);

  const int capacity = ::fcntl(pipe_ends[0], F_GETPIPE_SZ);
  const bool stuck = testing::WaitUntil([&] {
    int queued = 0;
    return ::ioctl(pipe_ends[0], FIONREAD, &queued) == 0 && queued > capacity - 4096;
  });
  QThread::msleep(100);
  int status = 0;
  bool ended = false;
  for (int sent = 0; sent < 2 && stuck; ++sent) {
    ::kill(pid, SIGINT);
    QThread::msleep(300);
  }
  for (int waited = 0; waited < 50 && !ended; ++waited) {
    ended = ::waitpid(pid, &status, WNOHANG) == pid;
    if (!ended) QThread::msleep(100);
  }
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
  ASSERT_TRUE(process.waitForFinished(30000));
  EXPECT_EQ(process.exitCode(), 0);
  EXPECT_EQ(process.readAllStandardError(), QByteArray("Done.\n"));
  EXPECT_EQ(Output(), QByteArray("x1,y1\r\nx2,y2\r\ny3\r\n"));
}

// Many more files than the process may open: the horizontal join still gives every row.
TEST_F(CliTest, BuiltProgramJoinsManyFilesUnderALowDescriptorLimit) {
  QStringList files;
  QByteArray expected;
  for (int f = 0; f < 60; ++f) {
    QByteArray content;
    for (int line = 0; line <= f % 5; ++line) content += QByteArray::number(f * 10 + line) + "\n";
    files.append(
        fixture_.Write(QStringLiteral("many/%1.csv").arg(f, 3, 10, QLatin1Char('0')), content));
  }
  for (int line = 0; line < 5; ++line) {
    QByteArrayList cells;
    for (int f = 0; f < 60; ++f) {
      if (line <= f % 5) cells.append(QByteArray::number(f * 10 + line));
    }
    expected += cells.join(',') + "\r\n";
  }
  QProcess process;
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
  EXPECT_EQ(QDir(out_).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("joined.csv")});
}

// The built program in a pipeline: standard input in, standard output out, and a reader that
// leaves early ends the join with the status of a broken pipe and no message.
TEST_F(CliTest, BuiltProgramComposesInPipes) {
  struct Case {
    const char* name;
    QString script;
    QByteArray out;
    QByteArray err;
  };
  const std::vector<Case> cases = {
      {"standard input to standard output",
       QStringLiteral("printf 'a\\nb\\n' | \"$0\" --horizontal --comma - \"$1\" -o -"),
       "a,y1\r\nb,y2\r\ny3\r\n", "Done.\n"},
      {"process substitution, vertical",
       QStringLiteral("\"$0\" <(printf 'p\\r\\nq') \"$1\" -o -"),
       "p\r\nq\r\ny1\r\ny2\r\ny3\r\n", "Done.\n"},
      {"reader that leaves early",
       QStringLiteral("seq 1 3000000 | \"$0\" --horizontal - \"$1\" -o - | head -n 2; "
                      "echo \"status ${PIPESTATUS[1]}\""),
       "1, y1\r\n2, y2\r\nstatus 141\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QProcess process;
    process.start(QStringLiteral("/bin/bash"),
                  {QStringLiteral("-c"), c.script, QStringLiteral(CALVENOR_BIN_DIR "/calvenor-join"),
                   b_});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.readAllStandardOutput(), c.out);
    EXPECT_EQ(process.readAllStandardError(), c.err);
  }
}

// -o FILE writes the join there, by the rules of joined.csv.
TEST_F(CliTest, OutputOptionNamesTheFile) {
  const QString chosen = out_ + QStringLiteral("/chosen.csv");
  const CliRun run = RunTool({QStringLiteral("-o"), chosen, a_, b_});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(Fixture::Read(chosen), QByteArray("x1\r\nx2\r\ny1\r\ny2\r\ny3\r\n"));
  const CliRun listed = RunTool({QStringLiteral("--output"), a_, a_, b_});
  EXPECT_EQ(listed.status, 2);
  EXPECT_EQ(Fixture::Read(a_), QByteArray("x1\nx2\n"));
}

}  // namespace
}  // namespace calvenor
