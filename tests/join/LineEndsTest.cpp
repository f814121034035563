// Widening lone LFs gives the text of the line rule with every line ended by CR LF, and the scan
// of line ends counts every LF and finds the lone ones, wherever the text is cut into the pieces
// that are handled one after another.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "join/LineEnds.h"

namespace calvenor {
namespace {

struct WidenCase {
  const char* name;
  std::string text;
};

// Every LF that no CR precedes becomes CR LF; a CR LF stays as it is.
std::string Widened(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

std::string Repeat(const std::string& part, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += part;
  return text;
}

// CRs, LFs and other bytes in a fixed random mix: any number of lone LFs in one block, CR LF
// pairs split across blocks, runs of CRs.
std::string Jumbled(std::size_t size) {
  std::string text;
  std::uint32_t state = 12345;
  for (std::size_t i = 0; i < size; ++i) {
    state = state * 1664525 + 1013904223;
    text += "xx\r\n\n,"[(state >> 24) % 6];
  }
  return text;
}

// LFs and CR LFs at every distance from a block's start, and lines longer than a block.
std::string Staggered() {
  std::string text;
  for (int length = 0; length < 40; ++length) {
    text += std::string(static_cast<std::size_t>(length), 'x');
    text += length % 3 == 0 ? "\r\n" : "\n";
  }
  return text;
}

class WidenTest : public ::testing::TestWithParam<WidenCase> {};

TEST_P(WidenTest, GivesTheWidenedTextWhereverItIsCut) {
  const std::string& text = GetParam().text;
  const std::string expected = Widened(text);
  const auto lfs = static_cast<std::int64_t>(std::count(text.begin(), text.end(), '\n'));
  // Each piece gets exactly the room the function asks for, so that a store past it is an
  // overflow the address sanitizer sees.
  const auto widen = [](const char* in, std::size_t size, char previous, std::int64_t& lines) {
    std::vector<char> room(2 * size + 32);
    room.resize(WidenLoneLineFeeds(in, size, previous, room.data(), lines));
    return std::string(room.begin(), room.end());
  };
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    SCOPED_TRACE(cut);
    std::int64_t lines = 0;
    const std::string out =
        widen(text.data(), cut, 0, lines) +
        widen(text.data() + cut, text.size() - cut, cut == 0 ? '\0' : text[cut - 1], lines);
    EXPECT_EQ(out, expected);
    EXPECT_EQ(lines, lfs);
  }
}

TEST_P(WidenTest, ScanFindsTheLoneLineFeedsWhereverItIsCut) {
  const std::string& text = GetParam().text;
  std::vector<std::size_t> expected;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) expected.push_back(i);
  }
  const auto lfs = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    SCOPED_TRACE(cut);
    std::vector<std::size_t> first, second;
    std::size_t count = ScanLineEnds(text.data(), cut, 0, first);
    count +=
        ScanLineEnds(text.data() + cut, text.size() - cut, cut == 0 ? '\0' : text[cut - 1], second);
    for (const std::size_t at : second) first.push_back(cut + at);
    EXPECT_EQ(first, expected);
    EXPECT_EQ(count, lfs);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, WidenTest,
    ::testing::Values(
        WidenCase{"Empty", ""}, WidenCase{"OneByte", "a"}, WidenCase{"LoneLf", "\n"},
        WidenCase{"CrLf", "\r\n"}, WidenCase{"LoneCrIsText", "a\rb\r"},
        WidenCase{"Mixed", "a\nb\r\nc\n\n\r\r\nd"}, WidenCase{"ShortLfLines", Repeat("abc\n", 40)},
        WidenCase{"CrLfLines", Repeat("0123456789,abcdefghij\r\n", 8)},
        WidenCase{"Staggered", Staggered()}, WidenCase{"NoLineEnd", std::string(100, 'y')},
        WidenCase{"ManyLineFeeds", std::string(5000, '\n')}, WidenCase{"Jumbled", Jumbled(700)}),
    [](const ::testing::TestParamInfo<WidenCase>& row) { return row.param.name; });

}  // namespace
}  // namespace calvenor
