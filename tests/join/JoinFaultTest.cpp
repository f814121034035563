#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

#include "join/FaultySystemCalls.h"
#include "join/JoinFixture.h"

namespace calvenor {
namespace {

using testing::CrLf;
using testing::Faults;
using testing::FaultySystemCalls;
using testing::Fixture;
using testing::Tuned;

// Runs of CR LF lines (copied in the kernel) broken by runs of LF lines (widened through
// memory); about 200 KB in 8000 lines.
std::string MixedText(int lines = 8000) {
  std::string text;
  for (int i = 0; i < lines; ++i) {
    text += "row" + std::to_string(i) + ",some text";
    text += (i / (lines / 4)) % 2 == 0 ? "\r\n" : "\n";
  }
  return text + "tail";
}

const std::string kFirst = "a1\na2\n";
const std::string kLast = "c1\r\nc2";

class JoinFaultTest : public testing::JoinFixture {
 protected:
  // Joins [first, bad, last] with `faults` on bad's calls.
  std::string JoinWithFaults(const std::string& bad, Faults faults, JoinDirection direction) {
    faults.file_name = QStringLiteral("1.csv");
    FaultySystemCalls calls(std::move(faults));
    return Join({kFirst, bad, kLast}, direction, SeparatorChoice{.mode = SeparatorMode::kComma});
  }
  void ExpectOneInputFailure(int step) {
    EXPECT_EQ(result_.outcome, JoinOutcome::kDone);
    ASSERT_EQ(host_.reports.size(), 1u);
    EXPECT_EQ(host_.reports[0].step, step);
    EXPECT_TRUE(host_.reports[0].description.contains(QStringLiteral("1.csv")));
    EXPECT_TRUE(host_.reports[0].description.contains(QStringLiteral("Input/output error")));
    EXPECT_EQ(host_.messages, std::vector<QString>{QStringLiteral("Done.")});
  }
};

struct FaultRow {
  const char* name;
  Faults faults;
};

Faults ReadLimit(std::size_t limit) {
  Faults faults;
  faults.read_limit = limit;
  return faults;
}

Faults CopyFault(bool nothing, int error) {
  Faults faults;
  faults.copy_gives_nothing = nothing;
  faults.copy_error = error;
  return faults;
}

// Short reads and kernel copies that decline are no end of a file: nothing is lost.
TEST_F(JoinFaultTest, ShortReadsAndDecliningCopiesLoseNothing) {
  const std::vector<FaultRow> rows = {
      {"reads of 1 byte", ReadLimit(1)},
      {"reads of 2 bytes", ReadLimit(2)},
      {"reads of 3 bytes", ReadLimit(3)},
      {"reads of 7 bytes", ReadLimit(7)},
      {"reads of 4096 bytes", ReadLimit(4096)},
      {"reads of 65537 bytes", ReadLimit(65537)},
      {"copy gives nothing", CopyFault(true, 0)},
      {"copy across devices", CopyFault(false, EXDEV)},
      {"copy not built in", CopyFault(false, ENOSYS)},
      {"copy fails but reads work", CopyFault(false, EIO)},
  };
  const std::string horizontal = "a1,row0,some text,c1\r\na2,row1,some text,c2\r\n";
  for (const testing::TuningRow& tuning :
       {testing::TuningRow{"defaults", JoinTuning()},
        testing::TuningRow{"scanned on a second thread", Tuned(0, 64 << 10, 0, 1 << 20)}}) {
    SCOPED_TRACE(tuning.name);
    tuning_ = tuning.tuning;
    for (const FaultRow& row : rows) {
      SCOPED_TRACE(row.name);
      tuning_ = tuning.tuning;
      // Reads of a few bytes get a smaller file, with kernel copies of a few hundred bytes.
      const bool few_bytes = row.faults.read_limit > 0 && row.faults.read_limit < 16;
      if (few_bytes) tuning_.kernel_copy_min = 200;
      const std::string bad = MixedText(few_bytes ? 400 : 8000);
      EXPECT_EQ(JoinWithFaults(bad, row.faults, JoinDirection::kVertical),
                CrLf(kFirst) + CrLf(bad) + CrLf(kLast));
      EXPECT_TRUE(host_.reports.empty());
      const std::string side = JoinWithFaults(bad, row.faults, JoinDirection::kHorizontal);
      EXPECT_EQ(side.substr(0, horizontal.size()), horizontal);
      EXPECT_EQ(side.size(), CrLf(bad).size() + 2 * 6);  // the cells of the other files
      EXPECT_TRUE(host_.reports.empty());
    }
  }
}

// A file that fails while it is copied is reported once as its own failure; what was copied of
// it stays, ended as a line, and the files after it are joined.
TEST_F(JoinFaultTest, VerticalInputFailureKeepsWholeLinesAndGoesOn) {
  const std::string bad = MixedText();
  struct Row {
    const char* name;
    std::int64_t fail_at;
    bool copy_gives_nothing;
    int step;
  };
  const std::vector<Row> rows = {
      {"inside a kernel copy", 30003, false, 130},
      {"inside lines widened in memory", 70007, false, 130},
      {"after a copy that gave nothing", 30003, true, 130},
      {"at the very start, when its mark is read", 0, false, 112},
  };
  for (const testing::TuningRow& tuning :
       {testing::TuningRow{"defaults", JoinTuning()},
        testing::TuningRow{"scanned on a second thread", Tuned(0, 64 << 10, 0, 1 << 20)},
        testing::TuningRow{"chunk 7", Tuned(7, 4, 1 << 30, 5)}}) {
    SCOPED_TRACE(tuning.name);
    tuning_ = tuning.tuning;
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      Faults faults;
      faults.fail_at = row.fail_at;
      faults.copy_gives_nothing = row.copy_gives_nothing;
      EXPECT_EQ(
          JoinWithFaults(bad, faults, JoinDirection::kVertical),
          CrLf(kFirst) + CrLf(bad.substr(0, static_cast<std::size_t>(row.fail_at))) + CrLf(kLast));
      ExpectOneInputFailure(row.step);
    }
  }
}

// A file that fails while it is read side by side adds nothing from that row on: no cut cell,
// no separator for it.
TEST_F(JoinFaultTest, HorizontalInputFailureAddsNothingFromThatRowOn) {
  const std::string bad = "b1\nb2-long-cell\nb3\n";
  for (const testing::TuningRow& row : testing::kTuningRows) {
    SCOPED_TRACE(row.name);
    tuning_ = row.tuning;
    for (const std::int64_t fail_at : {5, 8}) {  // inside the second line
      Faults faults;
      faults.fail_at = fail_at;
      EXPECT_EQ(JoinWithFaults(bad, faults, JoinDirection::kHorizontal), "a1,b1,c1\r\na2,c2\r\n");
      ExpectOneInputFailure(156);
    }
  }
}

// A file that shrinks while it is copied ends at what could be copied, as a whole line; one
// that grows is copied to its new end.
TEST_F(JoinFaultTest, FileThatShrinksOrGrowsWhileCopied) {
  const std::string bad = MixedText();
  const QString bad_path = fixture_.Path(QStringLiteral("in/1.csv"));
  const std::string grown = "grown line\nand its last";
  for (const testing::TuningRow& tuning :
       {testing::TuningRow{"defaults", JoinTuning()},
        testing::TuningRow{"chunk 7", Tuned(7, 4, 1 << 30, 5)},
        testing::TuningRow{"chunk 4099 on a second thread", Tuned(4099, 100, 0, 4096)}}) {
    SCOPED_TRACE(tuning.name);
    tuning_ = tuning.tuning;
    Faults shrink;
    shrink.before_access = [&](int call) {
      if (call == 2) {
        ASSERT_EQ(::truncate(QFile::encodeName(bad_path).constData(), 20005), 0);
      }
    };
    EXPECT_EQ(JoinWithFaults(bad, shrink, JoinDirection::kVertical),
              CrLf(kFirst) + CrLf(bad.substr(0, 20005)) + CrLf(kLast));
    EXPECT_TRUE(host_.reports.empty());

    Faults grow;
    grow.before_access = [&](int call) {
      if (call != 2) return;
      QFile file(bad_path);
      ASSERT_TRUE(file.open(QIODevice::Append));
      file.write(QByteArray::fromStdString(grown));
    };
    EXPECT_EQ(JoinWithFaults(bad, grow, JoinDirection::kVertical),
              CrLf(kFirst) + CrLf(bad + grown) + CrLf(kLast));
    EXPECT_TRUE(host_.reports.empty());
  }
}

// A cancel is honoured inside one long line, whatever the input: a line of a file, or
// /dev/zero, which never ends.
TEST_F(JoinFaultTest, CancelIsHonouredInsideOneLongLine) {
  // Windows and reads of a quarter megabyte, whatever the engine's own sizes: the long line then
  // spans dozens of them, each with its checkpoint.
  tuning_ = Tuned(256 << 10, 64 << 10, 8 << 20, 64 << 10);
  tuning_.checkpoint_interval = {};
  // Should a cancel be missed, the output stops at this size instead of filling the disk.
  const testing::FileSizeLimit guard(64 << 20);
  const QString long_line =
      fixture_.Write(QStringLiteral("long.csv"), QByteArray(8 << 20, 'x') + "\nend\n");
  for (const JoinDirection direction : {JoinDirection::kVertical, JoinDirection::kHorizontal}) {
    for (const QString& input : {long_line, QStringLiteral("/dev/zero")}) {
      SCOPED_TRACE(input.toStdString());
      host_ = testing::FakeJoinHost();
      host_.direction = direction;
      host_.folder = fixture_.MakeFolder(QStringLiteral("out"));
      host_.entries = {fixture_.Write(QStringLiteral("a.csv"), "a\n"), input};
      // The run's own checkpoints before the reading are at most a handful.
      host_.checkpoints_before_stop = 12;
      command_.SetTuning(tuning_);
      result_ = command_.StartJoining(host_, host_);
      EXPECT_EQ(result_.outcome, JoinOutcome::kCancelled);
      EXPECT_TRUE(host_.reports.empty());
      EXPECT_EQ(QDir(host_.folder).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
  }
}

// The old output stays as it was until the new one is complete, so a link to it under another
// name is joined with its old content.
TEST_F(JoinFaultTest, LinkToTheOldOutputIsReadBeforeItIsReplaced) {
  host_.folder = fixture_.MakeFolder(QStringLiteral("out"));
  fixture_.Write(QStringLiteral("out/joined.csv"), "last month\n");
  const QString previous = fixture_.Path(QStringLiteral("prev.csv"));
  ASSERT_TRUE(QFile::link(Output(), previous));
  host_.entries = {previous, fixture_.Write(QStringLiteral("a.csv"), "this month\n")};
  result_ = command_.StartJoining(host_, host_);
  EXPECT_EQ(result_.outcome, JoinOutcome::kDone);
  EXPECT_TRUE(host_.reports.empty());
  EXPECT_EQ(Fixture::Read(Output()), QByteArray("last month\r\nthis month\r\n"));
}

// An old joined.csv that is a link is followed: its target is replaced, whole, and keeps its
// permissions, read-only included; one that is a named pipe is written where it is, as
// `cat > joined.csv` would, for the reader at its other end.
TEST_F(JoinFaultTest, OldOutputThatIsALinkOrAPipeIsFollowed) {
  const QString target = fixture_.Write(QStringLiteral("elsewhere/precious.csv"), "precious\n");
  ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner));
  for (const bool pipe : {false, true}) {
    SCOPED_TRACE(pipe ? "pipe" : "link");
    host_ = testing::FakeJoinHost();
    host_.folder = fixture_.MakeFolder(pipe ? QStringLiteral("out-pipe") : QStringLiteral("out"));
    std::string piped;
    std::thread reader;
    if (pipe) {
      ASSERT_EQ(::mkfifo(QFile::encodeName(Output()).constData(), 0600), 0);
      reader = std::thread([&] {
        QFile file(Output());
        if (file.open(QIODevice::ReadOnly)) piped = file.readAll().toStdString();
      });
    } else {
      ASSERT_TRUE(QFile::link(target, Output()));
    }
    host_.entries = {fixture_.Write(QStringLiteral("a.csv"), "new\n")};
    result_ = command_.StartJoining(host_, host_);
    if (reader.joinable()) reader.join();
    EXPECT_EQ(result_.outcome, JoinOutcome::kDone);
    EXPECT_TRUE(host_.reports.empty());
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(Output()).constData(), &info), 0);
    if (pipe) {
      EXPECT_TRUE(S_ISFIFO(info.st_mode));
      EXPECT_EQ(piped, "new\r\n");
    } else {
      EXPECT_TRUE(S_ISLNK(info.st_mode));
      EXPECT_EQ(Fixture::Read(target), QByteArray("new\r\n"));
      ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &info), 0);
      EXPECT_EQ(info.st_mode & 07777, 0400u);
    }
    EXPECT_EQ(QDir(QFileInfo(target).path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("precious.csv")});
  }
}

// A failure to write or to put the output in place stops the run, removes the temporary file
// and says that the old output was left untouched.
TEST_F(JoinFaultTest, OutputFailureLeavesTheOldOutputUntouched) {
  std::string big(3 << 20, 'x');
  for (std::size_t i = 99; i < big.size(); i += 100) big[i] = '\n';
  for (const bool rename_fails : {false, true}) {
    for (const JoinDirection direction : {JoinDirection::kVertical, JoinDirection::kHorizontal}) {
      SCOPED_TRACE(rename_fails ? "rename refused" : "write refused");
      host_ = testing::FakeJoinHost();
      host_.direction = direction;
      host_.folder = fixture_.MakeFolder(QStringLiteral("out"));
      fixture_.Write(QStringLiteral("out/joined.csv"), "old\n");
      host_.entries = {fixture_.Write(QStringLiteral("a.csv"), QByteArray::fromStdString(big))};
      Faults faults;
      faults.rename_error = rename_fails ? EACCES : 0;
      {
        const testing::FileSizeLimit full_disk(rename_fails ? RLIM_INFINITY : 1 << 20);
        FaultySystemCalls calls(faults);
        result_ = command_.StartJoining(host_, host_);
      }
      EXPECT_EQ(result_.outcome, JoinOutcome::kStopped);
      ASSERT_EQ(host_.reports.size(), 1u);
      EXPECT_EQ(host_.reports[0].step, rename_fails                            ? 118
                                       : direction == JoinDirection::kVertical ? 130
                                                                               : 200);
      EXPECT_TRUE(host_.reports[0].description.contains(
          QStringLiteral("(the old joined.csv was left untouched)")))
          << host_.reports[0].description.toStdString();
      EXPECT_TRUE(host_.messages.empty());
      EXPECT_EQ(Fixture::Read(Output()), QByteArray("old\n"));
      EXPECT_EQ(QDir(host_.folder).entryList(QDir::Files | QDir::Hidden),
                QStringList{QStringLiteral("joined.csv")});
    }
  }
}

// Two joins into one folder at once: each writes its own file and the last to finish wins,
// whole. The first join is held after it has begun its output until the second has finished.
TEST_F(JoinFaultTest, TwoJoinsIntoOneFolderLeaveOneWholeOutput) {
  const QString folder = fixture_.MakeFolder(QStringLiteral("out"));
  std::string first_big, second_big;
  for (int i = 0; i < 20000; ++i) {
    first_big += "first " + std::to_string(i) + "\r\n";
    second_big += "second " + std::to_string(i) + "\r\n";
  }
  std::mutex mutex;
  std::condition_variable changed;
  int stage = 0;  // 1: both past their start; 2: the first has written; 3: the second is done
  auto wait_for = [&](int wanted) {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, std::chrono::seconds(20), [&] { return stage >= wanted; });
  };
  auto reach = [&](int reached) {
    std::lock_guard lock(mutex);
    stage = std::max(stage, reached);
    changed.notify_all();
  };
  testing::FakeJoinHost first, second;
  first.folder = second.folder = folder;
  first.entries = {fixture_.Write(QStringLiteral("f1.csv"), QByteArray::fromStdString(first_big)),
                   fixture_.Write(QStringLiteral("f2.csv"), "first end\r\n")};
  second.entries = {fixture_.Write(QStringLiteral("s1.csv"), QByteArray::fromStdString(second_big)),
                    fixture_.Write(QStringLiteral("s2.csv"), "second end\r\n")};
  first.on_checkpoint = [&](int n) {
    if (n == 2) wait_for(1);
    if (n == 4) {  // the second file's first checkpoint: the first file is written
      reach(2);
      wait_for(3);
    }
  };
  second.on_checkpoint = [&](int n) {
    if (n == 2) {
      reach(1);
      wait_for(2);
    }
  };
  JoinCommand first_command, second_command;
  JoinResult first_result, second_result;
  std::thread first_thread([&] { first_result = first_command.StartJoining(first, first); });
  std::thread second_thread([&] {
    second_result = second_command.StartJoining(second, second);
    reach(3);
  });
  first_thread.join();
  second_thread.join();
  EXPECT_EQ(first_result.outcome, JoinOutcome::kDone);
  EXPECT_EQ(second_result.outcome, JoinOutcome::kDone);
  EXPECT_EQ(Fixture::Read(folder + QStringLiteral("/joined.csv")).toStdString(),
            first_big + "first end\r\n");
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("joined.csv")});
}

}  // namespace
}  // namespace calvenor
