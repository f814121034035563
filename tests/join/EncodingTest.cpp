/*
 * Checks the encoding layer that the join reads and writes through. SniffEncoding gets up to four
 * leading bytes plus the file length and returns an encoding and the size of its mark. UnitDecoder
 * turns pieces of bytes in one encoding into UTF-16 units and must be finished at the end.
 * UnitEncoder turns UTF-16 units back into UTF-8 or UTF-16LE bytes and must be flushed.
 * ScanLineEnds counts LF bytes and records those not preceded by CR. Each test compares against a
 * table of hand-built cases or, for line ends, against a plain reference scan over seeded random
 * text.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "join/Encoding.h"
#include "join/LineEnds.h"

namespace calvenor {
namespace {

// One row of the sniff table: the whole file's bytes, the encoding expected, and how many leading
// bytes count as the mark and are skipped.
struct SniffCase {
  const char* name;
  std::vector<unsigned char> bytes;
  Encoding encoding;
  int mark_size;
};

// The cases show that a mark counts only when the file holds all of its bytes. Two bytes of the
// three-byte UTF-8 mark give ANSI with no mark, and three bytes of the four-byte UTF-32LE mark
// fall back to the two-byte UTF-16LE mark.
TEST(SniffEncoding, MarksNeedTheFileLongerThanTheMark) {
  const std::vector<SniffCase> cases = {
      {"empty", {}, Encoding::kAnsi, 0},
      {"plain text", {'a', 'b', 'c', 'd'}, Encoding::kAnsi, 0},
      {"utf16le mark alone", {0xFF, 0xFE}, Encoding::kUtf16LE, 2},
      {"utf16be mark alone", {0xFE, 0xFF}, Encoding::kUtf16BE, 2},
      {"utf8 mark alone", {0xEF, 0xBB, 0xBF}, Encoding::kUtf8Bom, 3},
      {"half a utf8 mark", {0xEF, 0xBB}, Encoding::kAnsi, 0},
      {"utf32le mark", {0xFF, 0xFE, 0, 0}, Encoding::kUtf32LE, 4},
      {"utf32be mark", {0, 0, 0xFE, 0xFF}, Encoding::kUtf32BE, 4},
      {"three bytes of a utf32le mark", {0xFF, 0xFE, 0}, Encoding::kUtf16LE, 2},
      {"one byte", {0xFF}, Encoding::kAnsi, 0},
  };
  for (const SniffCase& c : cases) {
    SCOPED_TRACE(c.name);
    // SniffEncoding always gets four bytes, and unused slots stay zero. So the length alone tells
    // a short file from one whose later bytes really are zero: FF FE 00 padded to FF FE 00 00
    // would look like UTF-32LE, but length 3 keeps it UTF-16LE.
    unsigned char first[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < c.bytes.size() && i < 4; ++i) first[i] = c.bytes[i];
    const SniffedEncoding sniffed = SniffEncoding(first, static_cast<std::int64_t>(c.bytes.size()));
    EXPECT_EQ(sniffed.encoding, c.encoding);
    EXPECT_EQ(sniffed.mark_size, c.mark_size);
  }
}

// Feeds the bytes to one decoder in slices of `piece` bytes, the last possibly shorter; for
// example, 10 bytes in pieces of 3 give calls with 3, 3, 3 and 1. Finish then turns anything left
// unfinished into output.
std::u16string DecodeAll(Encoding encoding, const std::string& bytes, std::size_t piece) {
  UnitDecoder decoder(encoding);
  std::u16string units;
  for (std::size_t i = 0; i < bytes.size(); i += piece) {
    decoder.Decode(std::string_view(bytes).substr(i, piece), units);
  }
  decoder.Finish(units);
  return units;
}

TEST(UnitDecoder, DecodesEveryEncodingWhateverTheChunking) {
  struct Case {
    const char* name;
    Encoding encoding;
    std::string bytes;
    std::u16string expected;
  };
  // The cut cases depend on Finish: a sequence cut off at the end yields replacement characters,
  // and an odd trailing UTF-16 byte yields one.
  const std::vector<Case> cases = {
      {"utf8 text", Encoding::kAnsi, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
       u"a\u00E9\u20AC\U0001F600"},
      {"legacy ansi byte is windows-1252", Encoding::kAnsi, "caf\xE9 \x80", u"caf\u00E9 \u20AC"},
      {"malformed utf8 in a marked file", Encoding::kUtf8Bom, "a\xE9z", u"a\uFFFDz"},
      {"cut utf8 at the end", Encoding::kUtf8Bom, "a\xE2\x82", u"a\uFFFD\uFFFD"},
      {"utf16le", Encoding::kUtf16LE, std::string("a\0\xE9\0", 4), u"a\u00E9"},
      {"utf16be", Encoding::kUtf16BE, std::string("\0a\0\xE9", 4), u"a\u00E9"},
      {"odd trailing byte", Encoding::kUtf16LE, std::string("a\0b", 3), u"a\uFFFD"},
      {"utf32le pair", Encoding::kUtf32LE, std::string("\x00\xF6\x01\x00", 4), u"\U0001F600"},
      {"utf32be", Encoding::kUtf32BE, std::string("\0\0\0a", 4), u"a"},
      {"utf32 out of range", Encoding::kUtf32LE, std::string("\0\0\x11\0", 4), u"\uFFFD"},
  };
  for (const Case& c : cases) {
    // Pieces of 1, 2 and 3 bytes split multi-byte sequences and 2- or 4-byte units at every
    // position, while size + 1 delivers everything in one call. Every split must give the same
    // units.
    for (const std::size_t piece :
         {std::size_t{1}, std::size_t{2}, std::size_t{3}, c.bytes.size() + 1}) {
      SCOPED_TRACE(std::string(c.name) + " in pieces of " + std::to_string(piece));
      EXPECT_EQ(DecodeAll(c.encoding, c.bytes, piece), c.expected);
    }
  }
}

TEST(UnitEncoder, JoinsSplitPairsAndReplacesLoneSurrogatesInEveryForm) {
  const struct {
    OutputForm form;
    std::string expected;
  } cases[] = {
      {OutputForm::kUtf8,
       "\xF0\x9F\x98\x80\xEF\xBF\xBD\xEF\xBF\xBD"
       "a\xEF\xBF\xBD"},
      {OutputForm::kUtf16LE, std::string("\x3D\xD8\x00\xDE\xFD\xFF\xFD\xFF"
                                         "a\0\xFD\xFF",
                                         12)},
  };
  // A pair split across two calls, a lone low surrogate, a high one followed by a letter, and a
  // high one left at the end.
  const char16_t high = 0xD83D, low = 0xDE00, lone = 0xDC00, letter = u'a';
  // The same six units go through each output form. A high surrogate is held over to the next
  // call, so the pair split across two Encode calls becomes one four-byte character. A lone low
  // surrogate, a high one followed by a letter, and a high one still pending at Flush each become
  // U+FFFD.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.form == OutputForm::kUtf8 ? "utf8" : "utf16le");
    UnitEncoder encoder(c.form);
    std::string out;
    for (const char16_t* unit : {&high, &low, &lone, &high, &letter, &high}) {
      encoder.Encode(unit, 1, out);
    }
    encoder.Flush(out);
    EXPECT_EQ(out, c.expected);
  }
  // EncodeText is the one-shot form; for UTF-16LE it writes the units with no byte-order mark, as
  // the four expected bytes show.
  EXPECT_EQ(EncodeText(QStringLiteral("a\u00E9"), OutputForm::kUtf16LE),
            std::string("a\0\xE9\0", 4));
}

TEST(ScanLineEnds, AgreesWithAPlainScanOnRandomText) {
  // The fixed seed keeps the 200 rounds reproducible; lengths run from 0 to 199, so empty text can
  // occur.
  std::mt19937 random(12345);
  const char alphabet[] = {'a', '\r', '\n', 'b', '\n', '\r'};
  for (int round = 0; round < 200; ++round) {
    std::string text(static_cast<std::size_t>(random() % 200), 'x');
    for (char& c : text) c = alphabet[random() % sizeof alphabet];
    // Odd rounds act as if the previous buffer ended in CR, so an LF at index 0 completes a CR LF
    // and is not lone; even rounds use a byte that is not CR.
    const char previous = (round % 2) ? '\r' : 'z';
    std::vector<std::size_t> expected_lone;
    std::size_t expected_count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '\n') continue;
      ++expected_count;
      // Reference rule: every LF counts, and it is lone unless the byte before it is CR, taking
      // `previous` for index 0.
      if ((i == 0 ? previous : text[i - 1]) != '\r') expected_lone.push_back(i);
    }
    std::vector<std::size_t> lone;
    EXPECT_EQ(ScanLineEnds(text.data(), text.size(), previous, lone), expected_count);
    EXPECT_EQ(lone, expected_lone);
  }
}

}  // namespace
}  // namespace calvenor
