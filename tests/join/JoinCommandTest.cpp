/*
 * Exercises JoinCommand end to end through a JoinFixture and a FakeJoinHost. Each test writes
 * input files, sets the host's entries, direction, separator and folder, and runs StartJoining
 * either directly or through the fixture's Join helper. It then checks the bytes of joined.csv
 * together with what the host recorded: messages, error reports with their location tag and step,
 * progress values, captions and busy changes. Vertical joins append every line with a CR LF end;
 * horizontal joins put the nth line of every file on one row, joined by the separator. Many tests
 * repeat over the tuning rows so that the same input crosses buffer and copy thresholds. Others
 * add failures through FaultySystemCalls, resource limits, or a host that cancels at a chosen
 * checkpoint.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <csignal>
#include <random>

#include "join/FakeJoinHost.h"
#include "join/FaultySystemCalls.h"
#include "join/HorizontalJoin.h"
#include "join/JoinCommand.h"
#include "join/JoinFixture.h"
#include "support/TestSupport.h"

namespace calvenor {
namespace {

using testing::FakeJoinHost;
using testing::Fixture;
using testing::kLargeTuningRows;
using testing::kTuningRows;
using testing::TuningRow;

// The JoinRunning guard is clear when a new run is not turned away as already running.
bool GuardIsClear(JoinCommand& command) {
  FakeJoinHost idle;  // no entries: the run is refused without touching a file
  return command.StartJoining(idle, idle).outcome != JoinOutcome::kAlreadyRunning;
}

// The inputs are numbered files in list order; the captions below name them 0.csv, 1.csv and so
// on.
struct JoinCase {
  const char* name;
  std::vector<std::string> files;  // contents, in list order
  std::string expected;
};

class JoinTest : public testing::JoinFixture {};

TEST_F(JoinTest, VerticalAppendsEveryLineEndedByCrLf) {
  // The cases fix the mark rules. Only the first file's UTF-8 mark is written, and only when that
  // file has text after it; later files' marks are dropped. UTF-16 input is decoded to UTF-8 with
  // no mark, and ANSI bytes pass through unchanged.
  const std::vector<JoinCase> cases = {
      {"headers are copied like any line", {"h\r\n1\r\n", "h\r\n2\r\n"}, "h\r\n1\r\nh\r\n2\r\n"},
      {"crlf input comes out unchanged", {"a,b\r\nc,d\r\n"}, "a,b\r\nc,d\r\n"},
      {"lf lines are widened", {"a\nb\n", "c\n"}, "a\r\nb\r\nc\r\n"},
      {"last line without terminator", {"a", "b"}, "a\r\nb\r\n"},
      {"empty file adds nothing", {"a\r\n", "", "b\r\n"}, "a\r\nb\r\n"},
      {"blank lines kept, also at the end", {"a\r\n\r\n", "\nb"}, "a\r\n\r\n\r\nb\r\n"},
      {"lone cr is text", {"a\rb\n"}, "a\rb\r\n"},
      {"later file's utf8 mark is not copied", {"x\r\n", "\xEF\xBB\xBFy\n"}, "x\r\ny\r\n"},
      {"first file's utf8 mark starts the output, once",
       {"\xEF\xBB\xBF"
        "a\r\n",
        "\xEF\xBB\xBF"
        "b",
        "c"},
       "\xEF\xBB\xBF"
       "a\r\nb\r\nc\r\n"},
      {"utf8 mark alone adds nothing", {"a\r\n", "\xEF\xBB\xBF", "b"}, "a\r\nb\r\n"},
      {"first file only a utf8 mark gives no mark",
       {"\xEF\xBB\xBF",
        "\xEF\xBB\xBF"
        "b\n"},
       "b\r\n"},
      {"utf16 first file gives no mark",
       {std::string("\xFF\xFEq\0", 4), "\xEF\xBB\xBFr"},
       "q\r\nr\r\n"},
      {"utf16 is decoded to utf8",
       {std::string("\xFF\xFEz\0\xE9\0\n\0w\0", 10)},
       "z\xC3\xA9\r\nw\r\n"},
      {"utf16 mark alone adds nothing", {"a\r\n", "\xFF\xFE"}, "a\r\n"},
      {"utf32 mark alone adds nothing", {"a\r\n", std::string("\xFF\xFE\0\0", 4)}, "a\r\n"},
      {"ansi bytes pass unchanged", {"caf\xE9\n"}, "caf\xE9\r\n"},
  };
  // Each case is checked for exactly one "Done." and no reports, so every Join call has to start
  // from fresh host records.
  for (const TuningRow& row : kTuningRows) {
    SCOPED_TRACE(row.name);
    tuning_ = row.tuning;
    for (const JoinCase& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(Join(c.files, JoinDirection::kVertical), c.expected);
      EXPECT_EQ(host_.messages, std::vector<QString>{QStringLiteral("Done.")});
      EXPECT_TRUE(host_.reports.empty());
    }
  }
}

// Line endings of every kind across the read size and the kernel-copy threshold; the last
// file is large enough to be scanned on a second thread. The first and last files carry a UTF-8
// mark: only the first one's is kept, at the start.
TEST_F(JoinTest, VerticalMatchesAPlainLineCopyOnLargeMixedFiles) {
  // The fixed seed gives three files of 60000, 90000 and 450000 lines. The middle one has no mark,
  // and each ends in an unterminated "tail" that gains CR LF in the output.
  std::mt19937 random(7);
  std::vector<std::string> files;
  std::string expected = "\xEF\xBB\xBF";
  for (int f = 0; f < 3; ++f) {
    std::string file = f == 1 ? "" : "\xEF\xBB\xBF";
    const int lines = f < 2 ? 60000 + f * 30000 : 450000;
    for (int i = 0; i < lines; ++i) {
      const std::string text(random() % 40, static_cast<char>('a' + f));
      // Long runs of CR LF lines (kernel copies) broken by runs of LF lines.
      const bool crlf = (i / 5000) % 3 != 1;
      file += text + (crlf ? "\r\n" : "\n");
      expected += text + "\r\n";
    }
    file += "tail";
    expected += "tail\r\n";
    files.push_back(file);
  }
  for (const TuningRow& row : kLargeTuningRows) {
    SCOPED_TRACE(row.name);
    tuning_ = row.tuning;
    // Where the bytes first differ, rather than megabytes of both.
    const std::string output = Join(files, JoinDirection::kVertical);
    // Only the common prefix is compared, so a length mismatch never reads past the shorter
    // string; the size check after it catches that case.
    const std::size_t common = std::min(output.size(), expected.size());
    const std::size_t first_difference = static_cast<std::size_t>(
        std::mismatch(output.begin(), output.begin() + static_cast<std::ptrdiff_t>(common),
                      expected.begin())
            .first -
        output.begin());
    // This equals expected.size() only when the output is at least that long and matches it
    // everywhere.
    EXPECT_EQ(first_difference, expected.size());
    EXPECT_EQ(output.size(), expected.size());
  }
}

TEST_F(JoinTest, VerticalShowsProgressPerFileAndLineCaptions) {
  std::string big;
  // The 25000 LF lines of 1.csv produce line captions at 10000 and 20000. The 9999 lines of 2.csv
  // stay one short of the first caption.
  for (int i = 1; i <= 25000; ++i) big += "x\n";
  std::string small;
  for (int i = 1; i <= 9999; ++i) small += "y\r\n";
  Join({"a\r\n", big, small, "b"}, JoinDirection::kVertical);
  // Four files give 25 per finished file, and a final 0 resets the bar.
  EXPECT_EQ(host_.values, (std::vector<double>{25, 50, 75, 100, 0}));
  const QString big_name = QStringLiteral("1.csv");
  EXPECT_EQ(host_.captions,
            (std::vector<QString>{
                QStringLiteral("Processing: 0.csv"), QStringLiteral("Processing: 1.csv"),
                QStringLiteral("Processing string 10000 in file ") + big_name,
                QStringLiteral("Processing string 20000 in file ") + big_name,
                QStringLiteral("Processing: 2.csv"), QStringLiteral("Processing: 3.csv"),
                QStringLiteral("Progress Bar")}));
  // Busy is set once at the start and cleared once at the end.
  EXPECT_EQ(host_.busy_changes, (std::vector<bool>{true, false}));
}

TEST_F(JoinTest, HorizontalPlacesFilesSideBySideWithoutPadding) {
  const SeparatorChoice comma{.mode = SeparatorMode::kComma};
  // Rows end at the longest file with no padding: a missing cell adds neither a separator nor an
  // empty field. An empty file still gives one empty cell on the first row. The output is UTF-16LE
  // with a mark only when the last file is UTF-16; then the earlier ANSI bytes are converted too.
  const std::vector<JoinCase> cases = {
      {"two by two", {"x1\r\nx2\r\n", "y1\r\ny2\r\n"}, "x1,y1\r\nx2,y2\r\n"},
      {"longer second file", {"x1\nx2\n", "y1\ny2\ny3\n"}, "x1,y1\r\nx2,y2\r\ny3\r\n"},
      {"longer first file", {"x1\nx2\nx3", "y1\ny2"}, "x1,y1\r\nx2,y2\r\nx3\r\n"},
      {"middle file longest", {"x1\nx2", "z1\nz2\nz3", "y1\ny2"}, "x1,z1,y1\r\nx2,z2,y2\r\nz3\r\n"},
      {"empty file is one empty cell", {"x1\nx2", ""}, "x1,\r\nx2\r\n"},
      {"empty first file", {"", "y1\ny2"}, ",y1\r\ny2\r\n"},
      {"cells are never quoted", {"a,\"b\"\n", "c"}, "a,\"b\",c\r\n"},
      {"utf8 mark splits like the rest",
       {"\xEF\xBB\xBFu1\r\nu2\r\n", "v1\nv2\n"},
       "u1,v1\r\nu2,v2\r\n"},
      {"utf8 mark with lf lines", {"\xEF\xBB\xBFu1\nu2", "v1"}, "u1,v1\r\nu2\r\n"},
      {"only earlier utf16 gives utf8", {std::string("\xFF\xFEq\0", 4), "r"}, "q,r\r\n"},
      {"lone surrogate becomes U+FFFD in utf16 output",
       {std::string("\xFF\xFE\x00\xD8", 4)},
       std::string("\xFF\xFE\xFD\xFF\r\0\n\0", 8)},
      {"last file utf16 gives utf16",
       {"caf\xE9\n", std::string("\xFF\xFEq\0", 4)},
       std::string("\xFF\xFE"
                   "c\0a\0f\0\xE9\0,\0q\0\r\0\n\0",
                   18)},
  };
  for (const TuningRow& row : kTuningRows) {
    SCOPED_TRACE(row.name);
    tuning_ = row.tuning;
    for (const JoinCase& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(Join(c.files, JoinDirection::kHorizontal, comma), c.expected);
      EXPECT_EQ(host_.messages, std::vector<QString>{QStringLiteral("Done.")});
    }
  }
}

// Rows of random lines (empty ones, CR LF and lone LF ends, stray CRs, a last line without end)
// match the line rule applied to each whole file, for short and long separators, files of
// different lengths, and every buffer size: lines then cross buffer ends or outgrow a buffer.
TEST_F(JoinTest, HorizontalMatchesTheLineRuleOnRandomFiles) {
  std::mt19937 random(17);
  std::vector<std::string> files;
  std::vector<std::vector<std::string>> lines;
  for (int f = 0; f < 4; ++f) {
    std::string file;
    std::vector<std::string> file_lines;
    // Line counts of 140, 60, 180 and 100, so 180 rows are expected.
    const int count = std::vector<int>{140, 60, 180, 100}[static_cast<std::size_t>(f)];
    for (int i = 0; i < count; ++i) {
      std::string text(random() % 90, static_cast<char>('a' + f));
      // About one line in seven gets a CR inside it, which must stay text.
      if (random() % 7 == 0 && !text.empty()) text[random() % text.size()] = '\r';
      file_lines.push_back(text);
      const bool last = i + 1 == count;
      // A stray CR at a line's end stays text when CR LF follows it (a lone LF would take it).
      const bool crlf = random() % 2 == 0 || (!text.empty() && text.back() == '\r');
      // Files 0 and 2 leave their last line without an end.
      file += text + (last && f % 2 == 0 ? "" : crlf ? "\r\n" : "\n");
    }
    files.push_back(file);
    lines.push_back(file_lines);
  }
  // An empty separator, a one-byte one, and one longer than a block, so separators also cross
  // buffer ends.
  for (const std::string separator : {"", ",", "<- a separator longer than a block ->"}) {
    SCOPED_TRACE(separator);
    std::string expected;
    // 180 is the longest file's count, so every row up to it has at least one cell.
    for (std::size_t row = 0; row < 180; ++row) {
      bool any = false;
      for (const std::vector<std::string>& file_lines : lines) {
        if (row >= file_lines.size()) continue;
        // A separator goes only between cells that are present, following the no-padding rule.
        if (any) expected += separator;
        expected += file_lines[row];
        any = true;
      }
      expected += "\r\n";
    }
    const SeparatorChoice choice{.mode = SeparatorMode::kOther,
                                 .other_text = QString::fromUtf8(separator)};
    for (const TuningRow& row : kTuningRows) {
      SCOPED_TRACE(row.name);
      tuning_ = row.tuning;
      EXPECT_EQ(Join(files, JoinDirection::kHorizontal, choice), expected);
    }
  }
}

TEST_F(JoinTest, HorizontalSeparatorModes) {
  struct Case {
    const char* name;
    SeparatorChoice separator;
    std::string expected;
  };
  // kNone acts as an empty separator. Typed text, including a non-ASCII arrow, comes out as UTF-8
  // for this ANSI input.
  const std::vector<Case> cases = {
      {"comma and space", {SeparatorMode::kCommaSpace, {}}, "x1, y1\r\nx2, y2\r\n"},
      {"typed semicolon", {SeparatorMode::kOther, QStringLiteral(";")}, "x1;y1\r\nx2;y2\r\n"},
      {"typed empty", {SeparatorMode::kOther, QString()}, "x1y1\r\nx2y2\r\n"},
      {"typed unicode",
       {SeparatorMode::kOther, QStringLiteral(" \u2192 ")},
       "x1 \xE2\x86\x92 y1\r\nx2 \xE2\x86\x92 y2\r\n"},
      {"none selected keeps the empty start", {SeparatorMode::kNone, {}}, "x1y1\r\nx2y2\r\n"},
  };
  for (const TuningRow& row : kTuningRows) {
    SCOPED_TRACE(row.name);
    tuning_ = row.tuning;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(Join({"x1\nx2\n", "y1\ny2\n"}, JoinDirection::kHorizontal, c.separator),
                c.expected);
    }
  }
}

TEST_F(JoinTest, HorizontalCaptionsFilesThenEveryThousandRows) {
  std::string lines;
  for (int i = 0; i < 2500; ++i) lines += "r\n";
  Join({lines, "s"}, JoinDirection::kHorizontal);
  // Two files give 50 and 100, then 0.
  EXPECT_EQ(host_.values, (std::vector<double>{50, 100, 0}));
  // In horizontal joins, row captions name joined.csv and start at row 0, then come every 1000
  // rows: 2500 rows give 0, 1000 and 2000.
  EXPECT_EQ(host_.captions,
            (std::vector<QString>{QStringLiteral("Processing: 0.csv"),
                                  QStringLiteral("Processing: 1.csv"),
                                  QStringLiteral("Processing string 0 in file joined.csv"),
                                  QStringLiteral("Processing string 1000 in file joined.csv"),
                                  QStringLiteral("Processing string 2000 in file joined.csv"),
                                  QStringLiteral("Progress Bar")}));
}

TEST_F(JoinTest, RefusalsTouchNothing) {
  // An old output with known bytes shows that no refusal touches it.
  const QString folder = fixture_.MakeFolder(QStringLiteral("out"));
  const QString old_output = fixture_.Write(QStringLiteral("out/joined.csv"), "keep");
  const QString input = fixture_.Write(QStringLiteral("a.csv"), "a");
  struct Case {
    const char* name;
    QStringList entries;
    QString folder;
    QString message;
  };
  // The empty list is checked before the folder, since a missing folder with no entries still gets
  // the list message. In the last case, folder + "//joined.csv" with folder text ending in "/"
  // names the output itself. It is caught, and the message shows the cleaned path.
  const std::vector<Case> cases = {
      {"empty list, even with a missing folder",
       {},
       fixture_.Path(QStringLiteral("none")),
       QStringLiteral("No files added.")},
      {"missing folder",
       {input},
       fixture_.Path(QStringLiteral("none")),
       QStringLiteral("Folder does not exist. Please select another folder.")},
      {"folder that is a file",
       {input},
       input,
       QStringLiteral("Folder does not exist. Please select another folder.")},
      {"empty folder text",
       {input},
       QString(),
       QStringLiteral("Folder does not exist. Please select another folder.")},
      {"output listed as input",
       {input, folder + QStringLiteral("//joined.csv")},
       folder + QStringLiteral("/"),
       OutputListedMessage(folder + QStringLiteral("/joined.csv"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeJoinHost host;
    host.entries = c.entries;
    host.folder = c.folder;
    EXPECT_EQ(command_.StartJoining(host, host).outcome, JoinOutcome::kRefused);
    EXPECT_EQ(host.messages, std::vector<QString>{c.message});
    // A refusal comes before busy is set or any progress is shown, keeps the old output's bytes,
    // and leaves the guard released.
    EXPECT_TRUE(host.busy_changes.empty());
    EXPECT_TRUE(host.values.empty());
    EXPECT_EQ(Fixture::Read(old_output), QByteArray("keep"));
    EXPECT_TRUE(GuardIsClear(command_));
  }
}

TEST_F(JoinTest, OutputPathIsCleanAndAReadOnlyOldOutputIsReplaced) {
  // A trailing double slash on the folder must still lead to out/joined.csv.
  host_.folder = fixture_.MakeFolder(QStringLiteral("out")) + QStringLiteral("//");
  const QString old_output = fixture_.Write(QStringLiteral("out/joined.csv"), "old");
  // The old output is made owner-read-only; the run must still replace its bytes.
  QFile::setPermissions(old_output, QFile::ReadOwner);
  host_.entries = {fixture_.Write(QStringLiteral("a.csv"), "new")};
  EXPECT_EQ(command_.StartJoining(host_, host_).outcome, JoinOutcome::kDone);
  // "new" comes back with the CR LF every last line gets.
  EXPECT_EQ(Fixture::Read(old_output), QByteArray("new\r\n"));
}

TEST_F(JoinTest, PressingStartWhileRunningDoesNothing) {
  host_.entries = {fixture_.Write(QStringLiteral("a.csv"), "a")};
  host_.folder = fixture_.MakeFolder(QStringLiteral("out"));
  JoinResult inner{};
  // A copy of host_ with the same entries and folder, so only the running guard can turn the inner
  // run away.
  FakeJoinHost second = host_;
  // The inner StartJoining runs from inside the outer run's ShowMessage, while that run is still
  // active. It must be refused without showing anything on its own host.
  host_.on_message = [&](const QString&) { inner = command_.StartJoining(second, second); };
  command_.StartJoining(host_, host_);
  EXPECT_EQ(inner.outcome, JoinOutcome::kAlreadyRunning);
  EXPECT_TRUE(second.messages.empty());
  EXPECT_TRUE(GuardIsClear(command_));
}

TEST_F(JoinTest, UnreadableFileIsReportedOnceAndSkipped) {
  for (const JoinDirection direction : {JoinDirection::kVertical, JoinDirection::kHorizontal}) {
    SCOPED_TRACE(direction == JoinDirection::kVertical ? "vertical" : "horizontal");
    // A fresh host for each direction, so the records of the previous pass are dropped.
    host_ = FakeJoinHost();
    host_.direction = direction;
    host_.separator = {SeparatorMode::kComma, {}};
    host_.folder = fixture_.MakeFolder(QStringLiteral("out"));
    // vanished.csv is a path that is never written.
    host_.entries = {fixture_.Write(QStringLiteral("a.csv"), "a1\na2\n"),
                     fixture_.Path(QStringLiteral("vanished.csv")),
                     fixture_.Write(QStringLiteral("b.csv"), "b1\n")};
    result_ = command_.StartJoining(host_, host_);
    EXPECT_EQ(result_.outcome, JoinOutcome::kDone);
    EXPECT_EQ(result_.failures, 1);
    ASSERT_EQ(host_.reports.size(), 1u);
    EXPECT_TRUE(host_.reports[0].description.contains(QStringLiteral("vanished.csv")));
    // The directions report from different locations with different steps. Vertical leaves the
    // file out; horizontal leaves out its column, so row 1 is a1,b1 and row 2 is just a2.
    if (direction == JoinDirection::kVertical) {
      EXPECT_EQ(host_.reports[0].location_tag, QString::fromLatin1(location::kJoinFilesFSO));
      EXPECT_EQ(host_.reports[0].step, 112);
      EXPECT_EQ(Fixture::Read(Output()), QByteArray("a1\r\na2\r\nb1\r\n"));
    } else {
      EXPECT_EQ(host_.reports[0].location_tag, QString::fromLatin1(location::kStartJoining));
      EXPECT_EQ(host_.reports[0].step, 156);
      EXPECT_EQ(Fixture::Read(Output()), QByteArray("a1,b1\r\na2\r\n"));
    }
    EXPECT_EQ(host_.messages, std::vector<QString>{QStringLiteral("Done.")});
    EXPECT_EQ(host_.captions.back(), QStringLiteral("Progress Bar"));
  }
}

// Lines longer than every buffer pass through in pieces and come out whole.
TEST_F(JoinTest, LinesLongerThanTheBuffersComeOutWhole) {
  // 3 << 20 is 3 MiB of 'x'. The UTF-16 file holds 3 << 19 units of "y", the same 3 MiB in bytes,
  // then CR LF and "z".
  const std::string long_line(3 << 20, 'x');
  std::string utf16_long("\xFF\xFE", 2);
  for (int i = 0; i < (3 << 19); ++i) utf16_long.append("y\0", 2);
  utf16_long.append("\r\0\n\0z\0", 6);
  std::string expected_utf16("\xFF\xFE", 2);
  // The output is UTF-16 because the last file is: "a" and the comma are converted, then the long
  // line's UTF-16LE bytes follow unchanged after the mark.
  expected_utf16 +=
      std::string("a\0,\0", 4) + utf16_long.substr(2, 3 << 20) + std::string("\r\0\n\0", 4);
  expected_utf16 += std::string("z\0\r\0\n\0", 6);
  const SeparatorChoice comma{.mode = SeparatorMode::kComma};

  for (const TuningRow& row : kLargeTuningRows) {
    SCOPED_TRACE(row.name);
    tuning_ = row.tuning;
    EXPECT_EQ(Join({long_line + "\nb", "c"}, JoinDirection::kHorizontal, comma),
              long_line + ",c\r\nb\r\n");
    EXPECT_EQ(Join({"a", utf16_long}, JoinDirection::kHorizontal, comma), expected_utf16);
    // Joined vertically on its own, the same file is decoded to UTF-8: 3 << 19 y's, then z.
    EXPECT_EQ(Join({utf16_long}, JoinDirection::kVertical),
              std::string(3 << 19, 'y') + "\r\nz\r\n");
    EXPECT_TRUE(host_.reports.empty());
  }
}

// A link to the output under another name is not refused up front; once the output exists the
// join meets it, reports it and leaves it out instead of copying the output into itself.
TEST_F(JoinTest, LinkToTheOutputIsNeverJoinedIntoItself) {
  host_.folder = fixture_.MakeFolder(QStringLiteral("out"));
  const QString alias = fixture_.Path(QStringLiteral("alias.csv"));
  // alias.csv is a symbolic link to the output path, which does not exist yet when the link is
  // made.
  ASSERT_TRUE(QFile::link(Output(), alias));
  host_.entries = {fixture_.Write(QStringLiteral("a.csv"), "a\n"), alias};
  result_ = command_.StartJoining(host_, host_);
  EXPECT_EQ(result_.outcome, JoinOutcome::kDone);
  ASSERT_EQ(host_.reports.size(), 1u);
  // This is the same step as the vertical report for an unreadable file. The default host
  // direction is vertical.
  EXPECT_EQ(host_.reports[0].step, 112);
  EXPECT_EQ(Fixture::Read(Output()), QByteArray("a\r\n"));
}

TEST_F(JoinTest, OutputThatCannotBeCreatedStopsTheRunWithOneReport) {
  for (const JoinDirection direction : {JoinDirection::kVertical, JoinDirection::kHorizontal}) {
    host_ = FakeJoinHost();
    host_.direction = direction;
    host_.folder = fixture_.MakeFolder(QStringLiteral("blocked"));
    fixture_.MakeFolder(QStringLiteral("blocked/joined.csv"));  // a folder stands in the way
    host_.entries = {fixture_.Write(QStringLiteral("a.csv"), "a\n"),
                     fixture_.Write(QStringLiteral("b.csv"), "b\n")};
    result_ = command_.StartJoining(host_, host_);
    // A failed output stops the run, yet busy is still cleared and the guard released.
    EXPECT_EQ(result_.outcome, JoinOutcome::kStopped);
    EXPECT_EQ(host_.reports.size(), 1u);
    EXPECT_TRUE(host_.messages.empty());  // no "Done." after a failed output
    EXPECT_EQ(host_.busy_changes, (std::vector<bool>{true, false}));
    EXPECT_TRUE(GuardIsClear(command_));
  }
}

// A full disk, simulated with a file-size limit: the write fails once and the run stops, at the
// step of the write, also where full buffers are written on a second thread (the horizontal
// result, the union, a decoded input), and also when the write that fails is a file's last.
TEST_F(JoinTest, OutputWriteFailureIsReportedOnceNeverAsDone) {
  std::string big(3 << 20, 'x');
  // Every 100th byte becomes LF, giving 31457 full lines of 99 x's, with 28 x's left at the end
  // without a line end.
  for (std::size_t i = 99; i < big.size(); i += 100) big[i] = '\n';
  const std::string header = "h\n";
  // One file joined alone, every line ended by CR LF: the limit just short of it fails the last
  // write of the run.
  const auto whole =
      static_cast<rlim_t>(header.size() + 1 + big.size() +
                          static_cast<std::size_t>(std::count(big.begin(), big.end(), '\n')));
  struct Case {
    const char* name;
    JoinDirection direction;
    const char* options;
    int files;
    rlim_t limit;
    int step;
  };
  // A 1 MiB limit stops the two-file runs midway, while whole - 10 lets a single file fail only at
  // its last write. The vertical, union and windows-1252 runs report step 130, the horizontal one
  // 200.
  const Case cases[] = {
      {"vertical", JoinDirection::kVertical, "", 2, 1 << 20, 130},
      {"horizontal", JoinDirection::kHorizontal, "", 2, 1 << 20, 200},
      {"union", JoinDirection::kVertical, "union", 2, 1 << 20, 130},
      {"cp1252", JoinDirection::kVertical, "encoding=windows-1252", 2, 1 << 20, 130},
      {"union_last_write", JoinDirection::kVertical, "union", 1, whole - 10, 130},
      {"cp1252_last_write", JoinDirection::kVertical, "encoding=windows-1252", 1, whole - 10, 130},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host_ = FakeJoinHost();
    host_.direction = c.direction;
    host_.csv = testing::With(c.options);
    host_.folder = fixture_.MakeFolder(QStringLiteral("out"));
    host_.entries = {
        fixture_.Write(QStringLiteral("a.csv"), QByteArray::fromStdString(header + big))};
    if (c.files == 2) {
      host_.entries.append(
          fixture_.Write(QStringLiteral("b.csv"), QByteArray::fromStdString(header + big)));
    }
    {
      // The block confines the limit object's life to the StartJoining call.
      const testing::FileSizeLimit full_disk(c.limit);
      result_ = command_.StartJoining(host_, host_);
    }
    EXPECT_EQ(result_.outcome, JoinOutcome::kStopped);
    ASSERT_EQ(host_.reports.size(), 1u);
    // The report names the output that could not be written.
    EXPECT_TRUE(host_.reports[0].description.contains(QStringLiteral("joined.csv")));
    EXPECT_EQ(host_.reports[0].step, c.step);
    EXPECT_TRUE(host_.messages.empty());
  }
}

// A cancelled join leaves the old output as it was and no temporary file behind.
TEST_F(JoinTest, CancelLeavesTheOldOutputUntouched) {
  host_.folder = fixture_.MakeFolder(QStringLiteral("out"));
  fixture_.Write(QStringLiteral("out/joined.csv"), "old\n");
  host_.entries = {fixture_.Write(QStringLiteral("a.csv"), "a\n"),
                   fixture_.Write(QStringLiteral("b.csv"), "b\n")};
  // With 3, the fourth checkpoint is answered false, so the run stops before anything is
  // committed.
  host_.checkpoints_before_stop = 3;  // the second file's first checkpoint stops it
  result_ = command_.StartJoining(host_, host_);
  EXPECT_EQ(result_.outcome, JoinOutcome::kCancelled);
  EXPECT_TRUE(host_.messages.empty());
  EXPECT_EQ(Fixture::Read(Output()), QByteArray("old\n"));
  // Hidden and system entries are listed too, so a leftover temporary file would show up here.
  EXPECT_EQ(QDir(host_.folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
            QStringList{QStringLiteral("joined.csv")});
  EXPECT_TRUE(GuardIsClear(command_));
}

TEST_F(JoinTest, NeitherDirectionReadsNothingAndSaysDone) {
  EXPECT_EQ(Join({"a"}, JoinDirection::kNone), "");
  // kNone creates no output file at all, yet still says "Done.".
  EXPECT_FALSE(QFile::exists(Output()));
  EXPECT_EQ(host_.messages, std::vector<QString>{QStringLiteral("Done.")});
}

// More files than may be open at once: groups are joined through temporary files and the
// result is byte for byte the direct join, for every separator (line breaks included), also when
// a file of a group fails while it is read.
class GroupedJoinTest : public testing::JoinFixture {
 protected:
  void SetUp() override {
    std::mt19937 random(3);
    for (int f = 0; f < 40; ++f) {
      std::string file;
      // Each file gets 0 to 5 lines. Files 3, 10, 17, 24, 31 and 38 get an unterminated last part,
      // and files 4, 13, 22 and 31 end with two empty lines.
      const int lines = static_cast<int>(random() % 6);
      for (int i = 0; i < lines; ++i) {
        file += QStringLiteral("f%1l%2\r\n").arg(f).arg(i).toStdString();
      }
      if (f % 7 == 3) file += "trailing";  // no terminator
      if (f % 9 == 4) file += "\n\n";      // empty lines
      files_.push_back(file);
    }
  }
  // Joins the files with the open-file limit lowered so that only a few may be open at once.
  std::string JoinGrouped(const SeparatorChoice& separator) {
    // The original limits are kept so they can be restored after the join.
    struct rlimit saved {};
    getrlimit(RLIMIT_NOFILE, &saved);
    struct rlimit low = saved;
    // Sets the soft limit to the entry count of /proc/self/fd plus 14, leaving the join only a few
    // free descriptors.
    low.rlim_cur = static_cast<rlim_t>(QDir(QStringLiteral("/proc/self/fd")).count()) + 14;
    setrlimit(RLIMIT_NOFILE, &low);
    // Read while the low limit is in force, so the test can check the group size it produced.
    max_open_ = HorizontalJoin::MaxOpenInputs();
    const std::string grouped = Join(files_, JoinDirection::kHorizontal, separator);
    setrlimit(RLIMIT_NOFILE, &saved);
    return grouped;
  }

  // The contents of the 40 inputs, built once per test in SetUp.
  std::vector<std::string> files_;
  std::size_t max_open_ = 0;
};

TEST_F(GroupedJoinTest, GivesTheBytesOfTheDirectJoin) {
  // Separators with LF, CR LF and a lone CR in them, plus the empty one, each run with and without
  // a failing file.
  for (const QString& text : {QStringLiteral(";"), QStringLiteral("\n"), QStringLiteral("\r\n"),
                              QStringLiteral(" \r "), QString()}) {
    for (const bool failing_file : {false, true}) {
      SCOPED_TRACE(text.toStdString() + (failing_file ? " with a failing file" : ""));
      testing::Faults faults;
      faults.file_name = QStringLiteral("13.csv");
      // Reads of 13.csv succeed up to byte 9 and fail with EIO from there.
      faults.fail_at = failing_file ? 9 : -1;  // inside its second line
      // Installed around both joins, so the direct and grouped runs meet the same failure.
      testing::FaultySystemCalls calls(faults);
      const SeparatorChoice separator{.mode = SeparatorMode::kOther, .other_text = text};
      const std::string direct = Join(files_, JoinDirection::kHorizontal, separator);
      const std::size_t direct_reports = host_.reports.size();
      const std::string grouped = JoinGrouped(separator);

      // Fewer than 10 open inputs for 40 files forces the join to work in groups.
      EXPECT_LT(max_open_, files_.size() / 4);
      EXPECT_EQ(grouped, direct);
      // The grouped run reports the failing file exactly as often as the direct run does.
      EXPECT_EQ(host_.reports.size(), direct_reports);
      EXPECT_EQ(host_.reports.size(), failing_file ? 1u : 0u);
      // Only the output remains; every temporary group file is gone.
      EXPECT_EQ(QDir(host_.folder).entryList(QDir::Files | QDir::Hidden),
                QStringList{QStringLiteral("joined.csv")});
    }
  }
}

// A cancel while groups are joined ends the run and removes every temporary file.
TEST_F(GroupedJoinTest, CancelInsideAGroupRemovesTheTemporaryFiles) {
  tuning_.checkpoint_interval = {};
  for (const int stop_after : {82, 83, 85}) {  // the entries take two checkpoints each
    SCOPED_TRACE(stop_after);
    // The 40 entries at two checkpoints each use up the first 80, so these counts stop the run
    // later, while the groups are being joined.
    checkpoints_before_stop_ = stop_after;
    JoinGrouped(SeparatorChoice{});
    EXPECT_EQ(result_.outcome, JoinOutcome::kCancelled);
    // The folder ends up empty: neither an output nor any temporary file is left.
    EXPECT_EQ(QDir(host_.folder).entryList(QDir::Files | QDir::Hidden), QStringList());
  }
}

}  // namespace
}  // namespace calvenor
