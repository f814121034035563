// The line scanner splits text into the lines of the one line rule (or into records, whose
// quoted fields may hold line breaks) whatever pieces the text comes in, in 8-bit text and in
// UTF-16 units alike; its block search finds what a plain search finds at every length and
// place, never reading outside the text.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "join/LineScanner.h"

namespace calvenor {
namespace {

struct ScanCase {
  const char* name;
  std::string text;
  bool records;
  bool classic_mac;  // the text of a classic Mac file: its CRs are read as LFs
  std::vector<std::string> lines;
};

const std::vector<ScanCase> kScanCases = {
    {"CrLf", "a\r\nbc\r\n", false, false, {"a", "bc"}},
    {"LoneLf", "a\nbc\n", false, false, {"a", "bc"}},
    {"LastLineWithoutEnd", "a\r\nb", false, false, {"a", "b"}},
    {"LoneCrIsText", "a\rb\r\nc", false, false, {"a\rb", "c"}},
    {"CrBeforeCrLfIsText", "a\r\r\n", false, false, {"a\r"}},
    {"CrAtTheVeryEndIsText", "a\r", false, false, {"a\r"}},
    {"BlankLines", "\r\n\n\r\nx\n", false, false, {"", "", "", "x"}},
    {"Empty", "", false, false, {}},
    {"LongLines",
     std::string(70, 'x') + "\r\n" + std::string(130, 'y') + "\n" + std::string(64, 'z'),
     false,
     false,
     {std::string(70, 'x'), std::string(130, 'y'), std::string(64, 'z')}},
    {"ClassicMac", "a\rbc\r\rd", false, true, {"a", "bc", "", "d"}},
    {"ClassicMacRecords", "\"a\rb\",c\rd\r", true, true, {"\"a\nb\",c", "d"}},
    {"QuotedBreakStaysInTheRecord", "\"a\nb\",c\nd\n", true, false, {"\"a\nb\",c", "d"}},
    {"QuotedCrLfStaysInTheRecord", "x,\"a\r\nb\"\r\nd", true, false, {"x,\"a\r\nb\"", "d"}},
    {"DoubledQuoteStaysInside", "\"a\"\"\nb\"\nc", true, false, {"\"a\"\"\nb\"", "c"}},
    {"QuoteInsideAFieldIsText", "5\" screen\nx\n", true, false, {"5\" screen", "x"}},
    {"QuoteAfterEachDelimiter", "a;\"\n\"\tb|\"\n\"\nc", true, false, {"a;\"\n\"\tb|\"\n\"", "c"}},
    {"UnclosedQuoteRunsToTheEnd", "a,\"b\nc\r\n", true, false, {"a,\"b\nc\r\n"}},
    {"QuotesAreTextWithoutRecords", "\"a\nb\"\n", false, false, {"\"a", "b\""}},
};

// Feeds `units` to a scanner in pieces of `piece` units and gathers the lines it gives.
template <class Unit>
std::vector<std::basic_string<Unit>> Scan(std::basic_string<Unit> units, const ScanCase& c,
                                          std::size_t piece) {
  // In classic Mac mode every CR is turned into an LF in place before any scanning, so the scanner
  // itself only sees LFs. That is why the expected lines of ClassicMacRecords hold "\n" where the
  // text held "\r".
  if (c.classic_mac) CrToLf(units.data(), units.size());
  // One scanner serves all the pieces, so anything it keeps between calls, such as a held CR or
  // being inside quotes, carries from one Take to the next.
  LineScanner scanner(c.records);
  std::vector<std::basic_string<Unit>> lines;
  std::basic_string<Unit> line;
  // This is set by any Take and cleared when a line ends. A last line with no line end is still
  // pushed after the loop, while empty text gives no lines at all.
  bool open = false;
  for (std::size_t at = 0; at < units.size();) {
    // Each piece is copied to memory of its own size, so that a read past it is caught by the
    // sanitizers.
    const std::size_t size = std::min(piece, units.size() - at);
    const auto copy = std::make_unique<Unit[]>(size);
    std::copy_n(units.data() + at, size, copy.get());
    std::size_t used = 0;
    while (used < size) {
      // Take reports how many units of line text to append (length) and how many units it used,
      // line end included. It also reports whether a line ended, and whether a CR it kept back
      // earlier must now be given back as text before this text.
      const LineScanner::Piece found = scanner.Take(copy.get() + used, size - used);
      // For "a\rb" in pieces of 1, the CR may be kept back at its piece; once 'b' shows it is not
      // part of a CR LF, it is prepended here before 'b'.
      if (found.held_cr) line += Unit('\r');
      line.append(copy.get() + used, found.length);
      open = true;
      // Take may stop at a line end in the middle of a piece, so it is called again until the
      // whole piece is used. The rest of the piece starts the next line.
      used += found.used;
      if (found.ended) {
        lines.push_back(line);
        line.clear();
        open = false;
      }
    }
    at += size;
  }
  // After the last piece no LF can follow a CR that is still held, so it goes back into the line
  // as text. For "a\r" this gives "a\r", as in CrAtTheVeryEndIsText.
  if (scanner.TakeHeldCrAtEnd()) line += Unit('\r');
  if (open) lines.push_back(line);
  return lines;
}

// Each char becomes one UTF-16 unit of the same value; every case text is ASCII, so this is its
// UTF-16 form.
std::u16string Widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Keeps only the low byte of each unit, which turns the ASCII cases back into the strings they
// started as.
std::string Narrow(const std::u16string& text) {
  std::string out;
  for (const char16_t unit : text) out += static_cast<char>(unit);
  return out;
}

class LineScannerTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(LineScannerTest, GivesTheLinesOfTheRuleWhateverThePieces) {
  const ScanCase& c = GetParam();
  // The sizes 63, 64 and 65 fall around a 64-unit step. 1 << 16 is larger than any case, so each
  // text is also scanned in a single call.
  static constexpr std::size_t kPieces[] = {1, 2, 3, 7, 16, 63, 64, 65, std::size_t{1} << 16};
  for (const std::size_t piece : kPieces) {
    SCOPED_TRACE(piece);
    EXPECT_EQ(Scan(c.text, c, piece), c.lines);
    std::vector<std::string> wide;
    // The same case is scanned again as UTF-16 units and narrowed back, so both unit types are
    // held to the one expected list.
    for (const std::u16string& line : Scan(Widen(c.text), c, piece)) wide.push_back(Narrow(line));
    EXPECT_EQ(wide, c.lines);
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, LineScannerTest, ::testing::ValuesIn(kScanCases),
                         [](const ::testing::TestParamInfo<ScanCase>& row) {
                           return row.param.name;
                         });

TEST(LineScanner, KnowsAnUnclosedQuoteAtTheEnd) {
  LineScanner scanner(true);
  const std::string text = "a,\"b\nc";
  // With records, the quote opened at index 2 is never closed, so no end is found: the result is
  // the text's size and the scanner is left inside quotes.
  EXPECT_EQ(scanner.FindEnd(text.data(), text.size()), text.size());
  EXPECT_TRUE(scanner.InQuotes());
  LineScanner lines(false);
  // Without records the quote is text, and the result is 4, the index of the LF after "a,\"b".
  EXPECT_EQ(lines.FindEnd(text.data(), text.size()), 4u);
  EXPECT_FALSE(lines.InQuotes());
}

struct TallyCase {
  const char* name;
  std::string text;
  std::int64_t crlf, lf, cr;
};

class LineEndTallyTest : public ::testing::TestWithParam<TallyCase> {};

TEST_P(LineEndTallyTest, CountsEachKindWhateverThePieces) {
  const TallyCase& c = GetParam();
  static constexpr std::size_t kPieces[] = {1, 2, 7, 64, std::size_t{1} << 16};
  for (const std::size_t piece : kPieces) {
    SCOPED_TRACE(piece);
    // A fresh tally for each piece size is fed piece by piece. "\r\r\n" counts one lone CR and one
    // CR LF whichever piece boundary falls between them.
    LineEndTally tally;
    for (std::size_t at = 0; at < c.text.size(); at += piece) {
      tally.Feed(c.text.data() + at, std::min(piece, c.text.size() - at));
    }
    // Finish comes after the last Feed, so a CR ending the text counts as lone: "a\r\nb\r" gives 1
    // CR LF, 0 LF and 1 CR.
    tally.Finish();
    EXPECT_EQ((std::vector<std::int64_t>{tally.crlf, tally.lf, tally.cr}),
              (std::vector<std::int64_t>{c.crlf, c.lf, c.cr}));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LineEndTallyTest,
    ::testing::Values(
        TallyCase{"Empty", "", 0, 0, 0}, TallyCase{"CrLf", "a\r\nb\r\n", 2, 0, 0},
        TallyCase{"Lf", "a\nb\n\n", 0, 3, 0}, TallyCase{"LoneCrs", "a\rb\r\rc", 0, 0, 3},
        TallyCase{"CrAtTheEnd", "a\r\nb\r", 1, 0, 1}, TallyCase{"CrCrLf", "\r\r\n", 1, 0, 1},
        TallyCase{"Mixed", std::string(100, 'x') + "\r\n\n\r" + std::string(70, 'y') + "\r\n", 2, 1,
                  1}),
    [](const ::testing::TestParamInfo<TallyCase>& row) { return row.param.name; });

struct FirstEndCase {
  const char* name;
  std::string text;
  // Whether the text is the whole file, rather than only its start, decides a CR in the last unit:
  // kLoneCr when whole, kNone when part.
  bool whole;
  FirstLineEnd expected;
};

class FirstLineEndTest : public ::testing::TestWithParam<FirstEndCase> {};

TEST_P(FirstLineEndTest, TellsTheKindOfTheFirstLineEnd) {
  const FirstEndCase& c = GetParam();
  // A CR LF and a lone LF both report kLineFeed; only a CR with a non-LF unit after it reports
  // kLoneCr.
  EXPECT_EQ(FindFirstLineEnd(c.text.data(), c.text.size(), c.whole), c.expected);
  const std::u16string wide = Widen(c.text);
  EXPECT_EQ(FindFirstLineEnd(wide.data(), wide.size(), c.whole), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FirstLineEndTest,
    ::testing::Values(FirstEndCase{"NoEnd", "abc", true, FirstLineEnd::kNone},
                      FirstEndCase{"LoneCr", "a\rb\nc", true, FirstLineEnd::kLoneCr},
                      FirstEndCase{"CrLf", "a\r\nb\rc", true, FirstLineEnd::kLineFeed},
                      FirstEndCase{"LoneLf", "a\nb\rc", true, FirstLineEnd::kLineFeed},
                      FirstEndCase{"LateLoneCr", std::string(100, 'x') + "\rb", true,
                                   FirstLineEnd::kLoneCr},
                      FirstEndCase{"CrAtTheEndOfAWholeText", "ab\r", true, FirstLineEnd::kLoneCr},
                      FirstEndCase{"CrAtTheEndOfAPart", "ab\r", false, FirstLineEnd::kNone}),
    [](const ::testing::TestParamInfo<FirstEndCase>& row) { return row.param.name; });

// Every length up to a few 64-byte steps, the unit wanted at every place or nowhere, each text
// in memory of its own size.
template <class Unit>
void CheckFindUnit() {
  // Sizes 0 to 200 cross several 64-byte steps with every leftover tail. A place equal to size
  // puts no LF in the text, and the expected result is then size.
  for (std::size_t size = 0; size <= 200; ++size) {
    for (std::size_t place = 0; place <= size; ++place) {
      const auto text = std::make_unique<Unit[]>(size + 1);
      std::fill_n(text.get(), size, Unit('x'));
      if (place < size) text[place] = Unit('\n');
      // A second LF three units later checks that the first match is returned and not a later one.
      if (place + 3 < size) text[place + 3] = Unit('\n');
      // ASSERT stops at the first failing size instead of reporting every later place as well.
      ASSERT_EQ(FindUnit(text.get(), size, Unit('\n')), place) << size;
    }
  }
}

TEST(FindUnit, FindsTheFirstUnitAtEveryPlaceAndLength) {
  CheckFindUnit<char>();
  CheckFindUnit<char16_t>();
}

TEST(FindUnit, MatchesWholeUnitsOnly) {
  // A UTF-16 unit whose high or low byte is an LF is not an LF.
  const std::u16string text = {u'\u0A00', u'\u000B', u'\u010A', u'x', u'\n'};
  // The units before index 4 carry 0x0A in their high byte or their low byte, or neither, and none
  // of them counts as a match.
  EXPECT_EQ(FindUnit(text.data(), text.size(), u'\n'), 4u);
  // 40 units with 0x0A in both bytes make 80 bytes, more than a 64-byte step, so block-wise
  // matching is checked on whole units as well.
  const std::u16string long_text = std::u16string(40, u'\u0A0A') + u'\n';
  EXPECT_EQ(FindUnit(long_text.data(), long_text.size(), u'\n'), 40u);
}

}  // namespace
}  // namespace calvenor
