#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <csignal>
#include <thread>

#include "join/JoinFixture.h"

namespace calvenor {
namespace {

using testing::Fixture;

// Writes `bytes` to `fd` on a thread of its own and closes it.
std::thread WriteAndClose(int fd, std::string bytes) {
  return std::thread([fd, bytes = std::move(bytes)] {
    std::string_view rest(bytes);
    while (!rest.empty()) {
      const ssize_t put = ::write(fd, rest.data(), rest.size());
      if (put <= 0) break;
      rest.remove_prefix(static_cast<std::size_t>(put));
    }
    ::close(fd);
  });
}

// Reads `fd` to its end on a thread of its own.
std::thread ReadAll(int fd, std::string& into) {
  return std::thread([fd, &into] {
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) into.append(buffer, got);
    ::close(fd);
  });
}

class JoinStreamTest : public testing::JoinFixture {
 protected:
  // Joins [a, middle, b] where the middle entry is `entry`, fed `bytes` by a writer, and
  // returns the output.
  std::string JoinThrough(const QString& entry, int writer, const std::string& bytes,
                          JoinDirection direction) {
    host_ = testing::FakeJoinHost();
    host_.direction = direction;
    host_.csv = csv_;
    host_.separator = {SeparatorMode::kComma, {}};
    host_.folder = fixture_.MakeFolder(QStringLiteral("out"));
    host_.entries = {fixture_.Write(QStringLiteral("a.csv"), "a1\na2\n"), entry,
                     fixture_.Write(QStringLiteral("b.csv"), "b1\r\nb2\r\nb3")};
    command_.SetTuning(tuning_);
    std::thread feeder = WriteAndClose(writer, bytes);
    result_ = command_.StartJoining(host_, host_);
    feeder.join();
    return Fixture::Read(Output()).toStdString();
  }

  CsvOptions csv_;
};

struct StreamCase {
  const char* name;
  std::string bytes;
};

std::vector<StreamCase> StreamCases() {
  std::string big;
  for (int i = 0; i < 30000; ++i) {
    big += "line ";
    big += std::to_string(i);
    big += i % 3 ? "\r\n" : "\n";
  }
  return {
      {"plain lines", "x1\nx2\n"},
      {"utf-8 mark", "\xEF\xBB\xBFx1\r\nx2"},
      {"utf-16 mark", std::string("\xFF\xFEx\0\n\0y\0", 8)},
      {"shorter than a mark", "z"},
      {"empty", ""},
      {"more than a pipe holds", big},
  };
}

// A named pipe and standard input ("-") are read as streams in both directions, marks sniffed
// from their first bytes: the result is that of a regular file with the same bytes, also with
// the CSV options that read a file's first record before it is copied.
TEST_F(JoinStreamTest, NamedPipeAndStandardInputJoinLikeAFile) {
  const QString fifo = fixture_.Path(QStringLiteral("pipe"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  for (const testing::TuningRow& row : {testing::kTuningRows[2], testing::kTuningRows.back()}) {
    SCOPED_TRACE(row.name);
    tuning_ = row.tuning;
    for (const JoinDirection direction : {JoinDirection::kVertical, JoinDirection::kHorizontal}) {
      for (const bool csv : {false, true}) {
        SCOPED_TRACE(csv ? "csv options" : "no options");
        csv_ = CsvOptions();
        if (csv) {
          csv_.records = true;
          csv_.bom = true;
          csv_.header_once = direction == JoinDirection::kVertical;
          csv_.pad = direction == JoinDirection::kHorizontal;
        }
        for (const StreamCase& c : StreamCases()) {
          SCOPED_TRACE(c.name);
          const QString file =
              fixture_.Write(QStringLiteral("file.csv"), QByteArray::fromStdString(c.bytes));
          int unused[2];
          ASSERT_EQ(::pipe(unused), 0);
          const std::string expected = JoinThrough(file, unused[1], std::string(), direction);
          ::close(unused[0]);

          // A reader that never reads keeps the pipe alive until the join opens it.
          const int keeper = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
          const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY);
          ASSERT_GE(writer, 0);
          EXPECT_EQ(JoinThrough(fifo, writer, c.bytes, direction), expected);
          EXPECT_TRUE(host_.reports.empty());
          ::close(keeper);

          int input[2];
          ASSERT_EQ(::pipe(input), 0);
          const int saved_stdin = ::dup(STDIN_FILENO);
          ::dup2(input[0], STDIN_FILENO);
          ::close(input[0]);
          EXPECT_EQ(JoinThrough(QStringLiteral("-"), input[1], c.bytes, direction), expected);
          EXPECT_TRUE(host_.reports.empty());
          ::dup2(saved_stdin, STDIN_FILENO);
          ::close(saved_stdin);
        }
      }
    }
  }
}

// A named pipe that nobody writes to is an empty file: it is never waited for.
TEST_F(JoinStreamTest, NamedPipeWithoutWriterIsEmpty) {
  const QString fifo = fixture_.Path(QStringLiteral("idle"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  host_.folder = fixture_.MakeFolder(QStringLiteral("out"));
  host_.entries = {fifo, fixture_.Write(QStringLiteral("a.csv"), "a\n")};
  result_ = command_.StartJoining(host_, host_);
  EXPECT_EQ(result_.outcome, JoinOutcome::kDone);
  EXPECT_TRUE(host_.reports.empty());
  EXPECT_EQ(Fixture::Read(Output()), QByteArray("a\r\n"));
}

// The join written to a stream is the same as the one written to joined.csv, and nothing is
// left in the output folder. When the stream's reader goes away, the join stops at once and
// reports nothing.
TEST_F(JoinStreamTest, StandardOutputGetsTheJoinAndAClosedReaderStopsIt) {
  const auto previous_handler = std::signal(SIGPIPE, SIG_IGN);
  std::string big;
  for (int i = 0; i < 50000; ++i) {
    big += 'r';
    big += std::to_string(i);
    big += '\n';
  }
  for (const JoinDirection direction : {JoinDirection::kVertical, JoinDirection::kHorizontal}) {
    const std::string expected = Join({"x1\nx2\n", big, "y"}, direction);
    const QStringList entries = host_.entries;

    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    host_ = testing::FakeJoinHost();
    host_.direction = direction;
    host_.entries = entries;
    host_.folder = fixture_.MakeFolder(QStringLiteral("streamed"));
    host_.output.stream_fd = out[1];
    std::string streamed;
    std::thread reader = ReadAll(out[0], streamed);
    result_ = command_.StartJoining(host_, host_);
    ::close(out[1]);
    reader.join();
    EXPECT_EQ(result_.outcome, JoinOutcome::kDone);
    EXPECT_EQ(streamed, expected);
    EXPECT_TRUE(QDir(host_.folder).isEmpty(QDir::Files | QDir::Hidden));

    ASSERT_EQ(::pipe(out), 0);
    ::close(out[0]);
    host_ = testing::FakeJoinHost();
    host_.direction = direction;
    host_.entries = entries;
    host_.output.stream_fd = out[1];
    result_ = command_.StartJoining(host_, host_);
    ::close(out[1]);
    EXPECT_EQ(result_.outcome, JoinOutcome::kOutputClosed);
    EXPECT_TRUE(host_.reports.empty());
    EXPECT_TRUE(host_.messages.empty());
  }
  std::signal(SIGPIPE, previous_handler);
}

// An output file of the caller's choice follows the rules of joined.csv.
TEST_F(JoinStreamTest, ChosenOutputFileIsReplacedOrRefused) {
  const QString input = fixture_.Write(QStringLiteral("a.csv"), "a\n");
  const QString chosen = fixture_.Write(QStringLiteral("out/result.txt"), "old");
  struct Case {
    const char* name;
    QStringList entries;
    QString file;
    QString message;
  };
  const std::vector<Case> cases = {
      {"replaced", {input}, chosen, QStringLiteral("Done.")},
      {"folder missing",
       {input},
       fixture_.Path(QStringLiteral("none/result.txt")),
       QStringLiteral("Folder does not exist. Please select another folder.")},
      {"also an input", {input, chosen}, chosen, OutputListedMessage(chosen)},
      {"standard input twice",
       {QStringLiteral("-"), input, QStringLiteral("-")},
       chosen,
       QStringLiteral("Standard input (-) can be joined only once. Remove the other - from the "
                      "list.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fixture_.Write(QStringLiteral("out/result.txt"), "old");
    host_ = testing::FakeJoinHost();
    host_.entries = c.entries;
    host_.folder = fixture_.Path(QStringLiteral("no such folder"));  // not used
    host_.output.file = c.file;
    command_.StartJoining(host_, host_);
    EXPECT_EQ(host_.messages, std::vector<QString>{c.message});
    const bool done = c.message == QStringLiteral("Done.");
    EXPECT_EQ(Fixture::Read(chosen), QByteArray(done ? "a\r\n" : "old"));
  }
}

// A stream whose writer sends nothing does not hold a cancel up: the join waits in steps
// that pass checkpoints.
TEST_F(JoinStreamTest, CancelIsHonouredWhileAStreamSendsNothing) {
  const QString fifo = fixture_.Path(QStringLiteral("silent"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  for (const JoinDirection direction : {JoinDirection::kVertical, JoinDirection::kHorizontal}) {
    const int keeper = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY);
    ASSERT_GE(writer, 0);
    int input[2];
    ASSERT_EQ(::pipe(input), 0);
    const int saved_stdin = ::dup(STDIN_FILENO);
    ::dup2(input[0], STDIN_FILENO);
    ::close(input[0]);
    for (const QString& entry : {fifo, QStringLiteral("-")}) {
      SCOPED_TRACE(entry.toStdString());
      host_ = testing::FakeJoinHost();
      host_.direction = direction;
      host_.folder = fixture_.MakeFolder(QStringLiteral("out"));
      host_.entries = {entry};
      host_.checkpoints_before_stop = 8;
      result_ = command_.StartJoining(host_, host_);
      EXPECT_EQ(result_.outcome, JoinOutcome::kCancelled);
    }
    ::dup2(saved_stdin, STDIN_FILENO);
    ::close(saved_stdin);
    ::close(input[1]);
    ::close(writer);
    ::close(keeper);
  }
}

}  // namespace
}  // namespace calvenor
