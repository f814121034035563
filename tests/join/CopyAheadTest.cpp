// The vertical copy of large plain files: windows read ahead, checked in place and widened where
// they hold lone LFs; or, with `copy_in_kernel`, windows copied in the kernel ahead of their
// check, a window with a lone LF taken back and widened through memory. Every file that goes
// through memory is read once. Run at several window sizes, so that lone LFs, CR LF pairs and the
// end of the file fall inside a window, on its first byte and on its last.
#include <gtest/gtest.h>

#include <QDir>
#include <functional>

#include "join/FaultySystemCalls.h"
#include "join/JoinFixture.h"
#include "join/WindowVerifier.h"

namespace calvenor {
namespace {

using testing::CrLf;
using testing::Faults;
using testing::FaultySystemCalls;
using testing::Tuned;

// Lines ended by CR LF, cut to `size` bytes.
std::string CrLfLines(std::size_t size) {
  std::string text;
  for (int i = 0; text.size() < size; ++i) text += "line " + std::to_string(i) + ",some text\r\n";
  text.resize(size);
  return text;
}

// Puts a lone LF at `at`.
void LoneLineFeed(std::string& text, std::size_t at) {
  text[at] = '\n';
  if (at > 0) text[at - 1] = 'x';
}

// Each window size read ahead and written from memory (the default) and copied in the kernel
// with its check behind the copy.
struct WindowRow {
  const char* name;
  std::size_t window;
  bool in_kernel;
};

const WindowRow kMemoryWindows[] = {{"window_7", 7, false},
                                    {"window_64", 64, false},
                                    {"window_4099", 4099, false},
                                    {"window_64k", 65536, false}};
const WindowRow kKernelWindows[] = {{"window_7", 7, true},
                                    {"window_64", 64, true},
                                    {"window_4099", 4099, true},
                                    {"window_64k", 65536, true}};

class CopyAheadTest : public testing::JoinFixture, public ::testing::WithParamInterface<WindowRow> {
 protected:
  void SetUp() override {
    // Every file is copied ahead, in windows of the row's size.
    tuning_ = Tuned(GetParam().window, 16, 0, GetParam().window, GetParam().in_kernel);
  }
  std::size_t window() const { return GetParam().window; }
  // Twelve windows and a few bytes.
  std::size_t FileSize() const { return 12 * window() + 5; }
};

// What only the kernel's copy does: meet a refusal to copy, cut a window back.
class KernelCopyAheadTest : public CopyAheadTest {};

struct EditCase {
  const char* name;
  std::function<void(std::string& text, std::size_t window)> edit;
};

// Lone LFs and line ends at the edges of the windows: the output is the file widened, and the
// next file starts on a line of its own.
TEST_P(CopyAheadTest, LoneLineFeedsAnywhereAreWidened) {
  const std::vector<EditCase> cases = {
      {"all in form", [](std::string&, std::size_t) {}},
      {"lone LF inside a window",
       [](std::string& t, std::size_t w) { LoneLineFeed(t, 5 * w + w / 2); }},
      {"lone LF on a window's first byte",
       [](std::string& t, std::size_t w) { LoneLineFeed(t, 5 * w); }},
      {"lone LF on a window's last byte",
       [](std::string& t, std::size_t w) { LoneLineFeed(t, 6 * w - 1); }},
      {"CR LF across two windows",
       [](std::string& t, std::size_t w) {
         t[5 * w - 1] = '\r';
         t[5 * w] = '\n';
       }},
      {"lone LFs in two windows in a row",
       [](std::string& t, std::size_t w) {
         LoneLineFeed(t, 3 * w + 2);
         LoneLineFeed(t, 4 * w + 3);
       }},
      {"lone LF in the last window",
       [](std::string& t, std::size_t) { LoneLineFeed(t, t.size() - 3); }},
      {"lone LF as the last byte",
       [](std::string& t, std::size_t) { LoneLineFeed(t, t.size() - 1); }},
      {"last line without terminator", [](std::string& t, std::size_t) { t.back() = 'x'; }},
      {"CR as the last byte", [](std::string& t, std::size_t) { t.back() = '\r'; }},
      {"lone LFs everywhere in the middle",
       [](std::string& t, std::size_t w) {
         for (std::size_t i = 4 * w; i < 8 * w; ++i) {
           if (t[i] == '\r') t[i] = 'x';
         }
       }},
      {"lone LFs only",
       [](std::string& t, std::size_t) {
         for (char& c : t) {
           if (c == '\r') c = 'x';
         }
       }},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = CrLfLines(FileSize());
    c.edit(text, window());
    EXPECT_EQ(Join({text, "end\r\n"}, JoinDirection::kVertical), CrLf(text) + "end\r\n");
    EXPECT_EQ(result_.outcome, JoinOutcome::kDone);
    EXPECT_TRUE(host_.reports.empty());
  }
}

// Where the kernel declines to copy, every window is read once and written from what was read.
TEST_P(KernelCopyAheadTest, DecliningKernelCopiesReadEveryByteOnce) {
  for (const int error : {EXDEV, ENOSYS, EINVAL}) {
    SCOPED_TRACE(error);
    std::string text = CrLfLines(FileSize());
    LoneLineFeed(text, 7 * window() + 1);
    int reads = 0;
    Faults faults;
    faults.file_name = QStringLiteral("0.csv");
    faults.copy_error = error;
    faults.before_access = [&reads](int) { ++reads; };
    FaultySystemCalls calls(std::move(faults));
    EXPECT_EQ(Join({text, "end\r\n"}, JoinDirection::kVertical), CrLf(text) + "end\r\n");
    EXPECT_TRUE(host_.reports.empty());
    // A read per window (13), the look at the file's start and the reads that find its end:
    // never a second read of the whole.
    EXPECT_LE(reads, 13 + 5);
  }
}

// A file that fails after a window was taken back keeps what came before the failure, as whole
// lines; the failure is reported once and the next file is joined.
TEST_P(CopyAheadTest, FailureAfterAWindowTakenBackKeepsWholeLines) {
  std::string text = CrLfLines(FileSize());
  LoneLineFeed(text, 3 * window() + 1);
  for (const std::size_t fail_at : {4 * window() + 2, 8 * window() + 3, 11 * window()}) {
    std::size_t at = fail_at;
    while (text[at - 1] == '\r') ++at;  // a cut after a CR takes only the LF
    SCOPED_TRACE(at);
    Faults faults;
    faults.file_name = QStringLiteral("0.csv");
    faults.fail_at = static_cast<std::int64_t>(at);
    FaultySystemCalls calls(std::move(faults));
    EXPECT_EQ(Join({text, "end\r\n"}, JoinDirection::kVertical),
              CrLf(text.substr(0, at)) + "end\r\n");
    EXPECT_EQ(result_.outcome, JoinOutcome::kDone);
    ASSERT_EQ(host_.reports.size(), 1u);
    EXPECT_EQ(host_.reports[0].step, 130);
    EXPECT_TRUE(host_.reports[0].description.contains(QStringLiteral("Input/output error")));
  }
}

// A window found out of form is taken back by cutting the output; where the output cannot be
// cut, the run stops with the output's failure and the system's reason, the old output stays as
// it was and no temporary file is left.
TEST_P(KernelCopyAheadTest, OutputThatCannotBeCutBackStopsTheRun) {
  for (const int error : {EIO, EPERM}) {
    SCOPED_TRACE(error);
    fixture_.Write(QStringLiteral("out/joined.csv"), "old\r\n");
    std::string text = CrLfLines(FileSize());
    LoneLineFeed(text, 5 * window() + window() / 2);
    Faults faults;
    faults.truncate_error = error;
    FaultySystemCalls calls(std::move(faults));
    EXPECT_EQ(Join({text, "end\r\n"}, JoinDirection::kVertical), "old\r\n");
    EXPECT_EQ(result_.outcome, JoinOutcome::kStopped);
    ASSERT_EQ(host_.reports.size(), 1u);
    const QString& description = host_.reports[0].description;
    EXPECT_EQ(host_.reports[0].step, 130);
    EXPECT_TRUE(description.startsWith(QStringLiteral("Cannot write to ")) &&
                description.contains(QStringLiteral(": ") + ErrnoText(error)) &&
                description.endsWith(QStringLiteral("(the old joined.csv was left untouched)")))
        << description.toStdString();
    EXPECT_TRUE(host_.messages.empty());
    EXPECT_EQ(QDir(host_.folder).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("joined.csv")});
  }
}

// The lines are counted by the check behind the copy: the captions come at every 10000th line.
TEST_P(CopyAheadTest, LinesCopiedAheadAreCounted) {
  std::string text;
  for (int i = 0; i < 25000; ++i) text += "y\r\n";
  LoneLineFeed(text, text.size() / 2 + 1);
  Join({text}, JoinDirection::kVertical);
  std::vector<QString> lines;
  for (const QString& caption : host_.captions) {
    if (caption.startsWith(QStringLiteral("Processing string"))) lines.push_back(caption);
  }
  EXPECT_EQ(lines, (std::vector<QString>{QStringLiteral("Processing string 10000 in file 0.csv"),
                                         QStringLiteral("Processing string 20000 in file 0.csv")}));
}

std::string RowName(const ::testing::TestParamInfo<WindowRow>& row) { return row.param.name; }

INSTANTIATE_TEST_SUITE_P(Memory, CopyAheadTest, ::testing::ValuesIn(kMemoryWindows), RowName);
INSTANTIATE_TEST_SUITE_P(Kernel, CopyAheadTest, ::testing::ValuesIn(kKernelWindows), RowName);
INSTANTIATE_TEST_SUITE_P(Kernel, KernelCopyAheadTest, ::testing::ValuesIn(kKernelWindows), RowName);

// Windows of the engine's own size, read in pieces: a piece with a lone LF is widened and the
// piece after it read aside, a piece in form after it read in place again. Lone LFs on either
// side of a piece's edge, a CR LF split by it, a run of pieces with lone LFs.
class CopyAheadPiecesTest : public testing::JoinFixture {
 protected:
  void SetUp() override { tuning_ = Tuned(0, 16, 0, JoinTuning().flush_size); }
};

TEST_F(CopyAheadPiecesTest, PiecesWithAndWithoutLoneLineFeeds) {
  constexpr std::size_t kPiece = std::size_t{64} << 10;
  const std::size_t size = 3 * (std::size_t{1} << 20) + 777;
  std::string text = CrLfLines(size);
  for (const std::size_t at : {kPiece - 1, kPiece, 2 * kPiece + 1, 5 * kPiece - 1}) {
    LoneLineFeed(text, at);
  }
  // A CR LF split by the edge of the seventh piece.
  text[7 * kPiece - 1] = '\r';
  text[7 * kPiece] = '\n';
  // Lone LFs all through pieces 20 to 23, then pieces in form.
  for (std::size_t at = 20 * kPiece; at < 24 * kPiece; at += 97) LoneLineFeed(text, at);
  // A lone LF as the window's last byte and as the next window's first.
  LoneLineFeed(text, (std::size_t{1} << 20) - 1);
  LoneLineFeed(text, std::size_t{2} << 20);
  EXPECT_EQ(Join({text, "end\r\n"}, JoinDirection::kVertical), CrLf(text) + "end\r\n");
  EXPECT_EQ(result_.outcome, JoinOutcome::kDone);
  EXPECT_TRUE(host_.reports.empty());
}

// The check behind the copy: a lone LF is found wherever it lies in a block of 64 bytes, the byte
// before the data included, and every LF is counted.
TEST(LinesEndInCrLfTest, FindsLoneLineFeedsAndCountsLines) {
  for (const std::size_t size : {0, 1, 63, 64, 65, 200, 5000}) {
    std::string block(size + 1, 'a');
    for (std::size_t i = 2; i < block.size(); i += 9) {
      block[i - 1] = '\r';
      block[i] = '\n';
    }
    const char* data = block.data() + 1;
    std::int64_t lines = 0;
    EXPECT_TRUE(LinesEndInCrLf(data, size, lines)) << size;
    EXPECT_EQ(lines, static_cast<std::int64_t>(std::count(data, data + size, '\n'))) << size;
    for (std::size_t at = 0; at < size; ++at) {
      std::string lone = block;
      lone[at + 1] = '\n';
      lone[at] = 'x';
      std::int64_t ignored = 0;
      ASSERT_FALSE(LinesEndInCrLf(lone.data() + 1, size, ignored)) << size << " " << at;
    }
  }
}

}  // namespace
}  // namespace calvenor
