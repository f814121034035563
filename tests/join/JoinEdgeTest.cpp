#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <map>
#include <string>
#include <thread>

#include "join/FaultySystemCalls.h"
#include "join/HorizontalJoin.h"
#include "join/JoinFixture.h"

namespace calvenor {
namespace {

using testing::Faults;
using testing::FaultySystemCalls;
using testing::Fixture;

// Lowers the soft limit of open files while it lives, as `ulimit -n` would.
class OpenFileLimit {
 public:
  explicit OpenFileLimit(rlim_t files) {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    struct rlimit limit = saved_;
    limit.rlim_cur = files;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
  ~OpenFileLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
  OpenFileLimit(const OpenFileLimit&) = delete;
  OpenFileLimit& operator=(const OpenFileLimit&) = delete;

 private:
  struct rlimit saved_ {};
};

// File i of a wide list: a header and a few rows, of a field count and a delimiter of its own,
// so that every file pads differently and files end at different rows.
std::string ListFile(int i) {
  static const char kDelimiters[] = {',', ';', '|', '\t'};
  const char delimiter = kDelimiters[i % 4];
  const int fields = 1 + (i * 3) % 4;
  const int rows = 1 + (i * 7) % 5;
  std::string text;
  for (int row = 0; row < rows; ++row) {
    for (int field = 0; field < fields; ++field) {
      if (field > 0) text += delimiter;
      text += 'f';
      text += std::to_string(i);
      text += 'r';
      text += std::to_string(row);
    }
    text += '\n';
  }
  return text;
}

struct GroupedRow {
  const char* name;
  int files;
  rlim_t limit;  // the soft limit of open files while the join runs
};

std::string GroupedName(const ::testing::TestParamInfo<GroupedRow>& info) {
  return info.param.name;
}

class GroupedPadTest : public ::testing::TestWithParam<GroupedRow> {
 protected:
  std::string JoinList(int files, rlim_t limit, std::size_t* open_at_most = nullptr) {
    testing::FakeJoinHost host;
    host.direction = JoinDirection::kHorizontal;
    host.separator = SeparatorChoice{.mode = SeparatorMode::kComma};
    host.csv.pad = true;
    host.folder = fixture_.MakeFolder(QStringLiteral("out"));
    for (int i = 0; i < files; ++i) {
      const QString relative = QStringLiteral("in%1/%2.csv").arg(files).arg(i);
      const QString path = fixture_.Path(relative);
      if (!QFile::exists(path)) fixture_.Write(relative, QByteArray::fromStdString(ListFile(i)));
      host.entries.append(path);
    }
    JoinCommand command;
    JoinResult result;
    {
      const OpenFileLimit limited(limit);
      if (open_at_most != nullptr) *open_at_most = HorizontalJoin::MaxOpenInputs();
      result = command.StartJoining(host, host);
    }
    EXPECT_EQ(result.outcome, JoinOutcome::kDone);
    EXPECT_TRUE(host.reports.empty())
        << (host.reports.empty() ? std::string() : host.reports[0].description.toStdString());
    EXPECT_EQ(QDir(host.folder).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("joined.csv")});
    return Fixture::Read(host.folder + QStringLiteral("/joined.csv")).toStdString();
  }

  Fixture fixture_;
};

// A join that must go through groups of temporary files pads exactly as a join of every file at
// once, whether the groups' files stay open or are closed between rounds.
TEST_P(GroupedPadTest, EqualsTheOnePassJoin) {
  const GroupedRow& row = GetParam();
  struct rlimit limit {};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < static_cast<rlim_t>(row.files) + 64) {
    GTEST_SKIP() << "the hard limit of open files is too low for a one-pass join";
  }
  const std::string one_pass = JoinList(row.files, limit.rlim_max);
  std::size_t open_at_most = 0;
  const std::string grouped = JoinList(row.files, row.limit, &open_at_most);
  EXPECT_LT(open_at_most, static_cast<std::size_t>(row.files));  // it was grouped
  EXPECT_EQ(grouped, one_pass);
}

const GroupedRow kGroupedRows[] = {
    {"SevenFilesAtFourteen", 7, 14},       {"SevenFilesAtTwenty", 7, 20},
    {"SixtyFilesAtForty", 60, 40},         {"FiveThousandFilesAt1024", 5000, 1024},
    {"FiveThousandFilesAt200", 5000, 200}, {"FiveThousandFilesAt64", 5000, 64},
};
INSTANTIATE_TEST_SUITE_P(Limits, GroupedPadTest, ::testing::ValuesIn(kGroupedRows), GroupedName);

class JoinEdgeTest : public testing::JoinFixture {
 protected:
  // Joins six files holding `each` and one holding `longest` side by side with padding, in
  // groups (at most 14 files open), and returns the output.
  QByteArray JoinSixAndALongerOneInGroups(const char* each, const char* longest) {
    host_ = testing::FakeJoinHost();
    host_.direction = JoinDirection::kHorizontal;
    host_.separator = SeparatorChoice{.mode = SeparatorMode::kComma};
    host_.csv.pad = true;
    host_.folder = fixture_.MakeFolder(QStringLiteral("out"));
    for (int i = 0; i < 6; ++i) {
      host_.entries.append(fixture_.Write(QStringLiteral("in/%1.csv").arg(i), each));
    }
    host_.entries.append(fixture_.Write(QStringLiteral("in/long.csv"), longest));
    {
      const OpenFileLimit limited(14);
      result_ = command_.StartJoining(host_, host_);
    }
    EXPECT_EQ(result_.outcome, JoinOutcome::kDone);
    return Fixture::Read(Output());
  }
};

// Six files a;b;c and a longer one, joined in groups: each ended file keeps its two empty
// fields, not the group's separator alone.
TEST_F(JoinEdgeTest, GroupedPadKeepsEveryFilesFields) {
  EXPECT_EQ(JoinSixAndALongerOneInGroups("a;b;c\n", "0\n1\n"),
            QByteArray("a;b;c,a;b;c,a;b;c,a;b;c,a;b;c,a;b;c,0\r\n;;,;;,;;,;;,;;,;;,1\r\n"));
}

// Joined in groups, the short and blank records of each file are filled up to its width as in a
// join of every file at once.
TEST_F(JoinEdgeTest, GroupedPadFillsShortRecords) {
  EXPECT_EQ(JoinSixAndALongerOneInGroups("a;b;c\n1\n\n", "0\n1\n2\n3\n"),
            QByteArray("a;b;c,a;b;c,a;b;c,a;b;c,a;b;c,a;b;c,0\r\n1;;,1;;,1;;,1;;,1;;,1;;,1\r\n"
                       ";;,;;,;;,;;,;;,;;,2\r\n;;,;;,;;,;;,;;,;;,3\r\n"));
}

// A first record of more than a mebibyte still gives every one of its fields to the pad.
TEST_F(JoinEdgeTest, PadOfAFirstRecordBeyondAnyBuffer) {
  std::string header;
  for (int i = 0; i < 200000; ++i) {
    header += 'c';
    header += std::to_string(i);
    header += ';';
  }
  header += "end\n";
  for (const bool utf16 : {false, true}) {
    SCOPED_TRACE(utf16 ? "UTF-16" : "UTF-8");
    std::string wide = header + "v\n";
    if (utf16) {
      std::string units = "\xFF\xFE";
      for (const char c : wide) units += std::string{c, '\0'};
      wide = units;
    }
    host_ = testing::FakeJoinHost();
    host_.direction = JoinDirection::kHorizontal;
    host_.separator = SeparatorChoice{.mode = SeparatorMode::kComma};
    host_.csv.pad = true;
    host_.folder = fixture_.MakeFolder(QStringLiteral("out"));
    host_.entries = {fixture_.Write(QStringLiteral("in/wide.csv"), QByteArray::fromStdString(wide)),
                     fixture_.Write(QStringLiteral("in/long.csv"), "1\n2\n3\n")};
    result_ = command_.StartJoining(host_, host_);
    const QByteArray out = Fixture::Read(Output());
    // The last file is UTF-8, so the output is too.
    const QByteArray last_row = out.mid(out.lastIndexOf("\r\n", out.size() - 3) + 2);
    EXPECT_EQ(last_row, QByteArray(200000, ';') + ",3\r\n");
  }
}

// A read that fails just after a CR ends the cut line with the LF that completes its CR LF.
TEST_F(JoinEdgeTest, LineCutJustAfterItsCrGetsOneLineEnd) {
  for (const testing::TuningRow& row : testing::kTuningRows) {
    SCOPED_TRACE(row.name);
    tuning_ = row.tuning;
    Faults faults;
    faults.file_name = QStringLiteral("1.csv");
    faults.fail_at = 6;
    FaultySystemCalls calls(faults);
    const std::string out = Join({"a\n", "b1\nb2\rxx\n", "c\n"}, JoinDirection::kVertical);
    EXPECT_EQ(out, "a\r\nb1\r\nb2\r\nc\r\n");
    EXPECT_EQ(host_.reports.size(), 1u);
  }
}

// Reading a first record from a stream reads every byte once: the bytes come back in order to
// the reads that follow, whatever the sizes of the peeks.
TEST_F(JoinEdgeTest, PeeksAtAStreamHandTheBytesBackInOrder) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  std::string text;
  for (int i = 0; i < 100000; ++i) {
    text += std::to_string(i);
    text += ',';
  }
  std::thread writer([&] {
    for (std::size_t done = 0; done < text.size();) {
      const ssize_t put = ::write(ends[1], text.data() + done, text.size() - done);
      if (put <= 0) break;
      done += static_cast<std::size_t>(put);
    }
    ::close(ends[1]);
  });
  const QString path = QStringLiteral("/proc/self/fd/%1").arg(ends[0]);
  FileHandle file = FileHandle::Open(path, FileHandle::Mode::kRead);
  ::close(ends[0]);
  ASSERT_FALSE(file.seekable());
  std::string peeked(7, '\0');
  for (std::int64_t offset = 0; offset + 7 <= static_cast<std::int64_t>(text.size());
       offset += 4099) {
    ASSERT_EQ(file.PeekAt(peeked.data(), 7, offset), 7u);
    EXPECT_EQ(peeked, text.substr(static_cast<std::size_t>(offset), 7));
  }
  std::string read;
  char buffer[1000];
  while (const std::size_t got = file.Read(buffer, sizeof buffer)) read.append(buffer, got);
  writer.join();
  EXPECT_EQ(read, text);
}

// A named pipe with no writer is waited for, and the wait is cancelled at its next check; the
// same for a named pipe as the output with no reader.
TEST_F(JoinEdgeTest, WaitsForAPipesOtherEndCanBeCancelled) {
  for (const bool pipe_is_output : {false, true}) {
    SCOPED_TRACE(pipe_is_output ? "output" : "input");
    host_ = testing::FakeJoinHost();
    host_.folder = fixture_.MakeFolder(QStringLiteral("out"));
    const QString pipe =
        fixture_.Path(pipe_is_output ? QStringLiteral("out/joined.csv") : QStringLiteral("in/p"));
    fixture_.MakeFolder(QStringLiteral("in"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    host_.entries = {fixture_.Write(QStringLiteral("in/a.csv"), "a\n")};
    if (!pipe_is_output) host_.entries.append(pipe);
    host_.checkpoints_before_stop = 5;
    result_ = command_.StartJoining(host_, host_);
    EXPECT_EQ(result_.outcome, JoinOutcome::kCancelled);
    EXPECT_GT(host_.checkpoints, 5);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(pipe).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    QFile::remove(pipe);
  }
}

// The output folder renamed while the join runs: the result goes where the folder is now, and
// nothing is left under the old name or beside the result.
TEST_F(JoinEdgeTest, OutputFolderRenamedDuringTheJoin) {
  for (const JoinDirection direction : {JoinDirection::kVertical, JoinDirection::kHorizontal}) {
    SCOPED_TRACE(direction == JoinDirection::kVertical ? "vertical" : "horizontal");
    const QString folder = fixture_.MakeFolder(QStringLiteral("out"));
    const QString moved = fixture_.Path(QStringLiteral("moved"));
    fixture_.Write(QStringLiteral("out/joined.csv"), "old\n");
    host_ = testing::FakeJoinHost();
    host_.direction = direction;
    host_.separator = SeparatorChoice{.mode = SeparatorMode::kComma};
    host_.folder = folder;
    host_.entries = {fixture_.Write(QStringLiteral("in/a.csv"), "a\n"),
                     fixture_.Write(QStringLiteral("in/b.csv"), "b\n")};
    host_.on_checkpoint = [&](int n) {
      if (n == 4) {
        EXPECT_TRUE(QDir().rename(folder, moved));
      }
    };
    result_ = command_.StartJoining(host_, host_);
    EXPECT_EQ(result_.outcome, JoinOutcome::kDone);
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(
        Fixture::Read(moved + QStringLiteral("/joined.csv")),
        direction == JoinDirection::kVertical ? QByteArray("a\r\nb\r\n") : QByteArray("a,b\r\n"));
    EXPECT_EQ(QDir(moved).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("joined.csv")});
    QDir(moved).removeRecursively();
  }
}

}  // namespace
}  // namespace calvenor
