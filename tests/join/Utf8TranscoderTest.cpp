#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "base/FileHandle.h"
#include "join/Encoding.h"
#include "join/Utf8Transcoder.h"
#include "support/TestSupport.h"

namespace calvenor {
namespace {

using namespace std::string_literals;

// What the general conversion makes of `bytes`: decoded to UTF-16 units, encoded as UTF-8.
std::string GeneralConversion(Encoding encoding, const std::string& bytes) {
  UnitDecoder decoder(encoding);
  std::u16string units;
  decoder.Decode(bytes, units);
  decoder.Finish(units);
  UnitEncoder encoder(OutputForm::kUtf8);
  std::string out;
  encoder.Encode(units.data(), units.size(), out);
  encoder.Flush(out);
  return out;
}

// Every byte value, alone between ASCII letters and all in one run.
std::string EveryByteValue() {
  std::string bytes;
  for (int value = 0; value < 256; ++value) {
    bytes += 'a';
    bytes += static_cast<char>(value);
  }
  for (int value = 255; value >= 0; --value) bytes += static_cast<char>(value);
  return bytes;
}

// Text as files hold it: runs of ASCII with line ends, and now and then bytes that are
// anything, which in UTF-16 and UTF-32 make surrogates (paired or not) and values out of range.
std::string RandomText(std::uint32_t stream, std::size_t size) {
  std::mt19937 random(stream);
  std::string bytes;
  while (bytes.size() < size) {
    const auto pick = random() % 10;
    if (pick < 6) {
      const std::size_t run = random() % 40;
      for (std::size_t i = 0; i < run; ++i) bytes += static_cast<char>('a' + random() % 26);
    } else if (pick == 6) {
      bytes += random() % 2 == 0 ? "\r\n" : "\n";
    } else if (pick == 7) {
      bytes += random() % 2 == 0 ? "\xD8\x3D\xDE\x00"s : "\x3D\xD8\x00\xDE"s;  // pairs, BE and LE
    } else {
      bytes += static_cast<char>(random() % 256);
    }
  }
  return bytes;
}

// Text in UTF-16 or UTF-32 units of either byte order: long ASCII runs (the blocks of the fast
// path), line ends, letters beyond ASCII, pairs and lone surrogates.
std::string WideText(std::uint32_t stream, std::size_t units, std::size_t unit_size, bool little) {
  std::mt19937 random(stream);
  static constexpr char32_t kOthers[] = {'\r', '\n', 0xE9, 0x20AC, 0xD83D, 0xDE00, 0xD800, 0xDC00};
  std::string bytes;
  for (std::size_t n = 0; n < units; ++n) {
    const char32_t unit = random() % 8 != 0 ? char32_t('a' + random() % 26) : kOthers[random() % 8];
    for (std::size_t k = 0; k < unit_size; ++k) {
      const std::size_t shift = 8 * (little ? k : unit_size - 1 - k);
      bytes += static_cast<char>((unit >> shift) & 0xFF);
    }
  }
  return bytes;
}

using Param = std::tuple<Encoding, std::size_t>;

class Utf8TranscoderTest : public ::testing::TestWithParam<Param> {
 protected:
  // Reads `bytes` from a file through the transcoder, `buffer` bytes at a time at most.
  std::string ReadThrough(const std::string& bytes) {
    const auto [encoding, buffer] = GetParam();
    const QString path =
        fixture_.Write(QStringLiteral("in.txt"), QByteArray(bytes.data(), qsizetype(bytes.size())));
    FileHandle file = FileHandle::Open(path, FileHandle::Mode::kRead);
    Utf8Transcoder transcoder(encoding);
    std::string out;
    std::vector<char> chunk(buffer);
    for (;;) {
      const std::size_t got = transcoder.Read(file, chunk.data(), chunk.size());
      if (got == 0) break;
      out.append(chunk.data(), got);
    }
    return out;
  }
  // Converts `bytes` in memory, in pieces of `buffer` bytes.
  std::string ConvertInPieces(const std::string& bytes) {
    const auto [encoding, buffer] = GetParam();
    Utf8Transcoder transcoder(encoding);
    std::string out;
    for (std::size_t at = 0; at < bytes.size(); at += buffer) {
      transcoder.Convert(std::string_view(bytes).substr(at, buffer), out);
    }
    transcoder.Finish(out);
    return out;
  }

  testing::Fixture fixture_;
};

// Read from a file or converted in pieces, the fast conversion gives exactly the bytes of the
// general one.
TEST_P(Utf8TranscoderTest, GivesTheBytesOfTheGeneralConversion) {
  const Encoding encoding = std::get<0>(GetParam());
  // Cut units and surrogates at the end, values past U+10FFFF, every byte value, random text.
  std::vector<std::string> inputs = {
      "", EveryByteValue(), "a\xD8", "\x00\xD8\n"s, "\x3D\xD8", "ab\xFF", "\xFF\xFF\x10\x00\x00"s};
  for (std::uint32_t stream = 1; stream <= 4; ++stream) {
    inputs.push_back(RandomText(stream, 3000));
    inputs.push_back(WideText(stream, 1000, stream <= 2 ? 2 : 4, stream % 2 == 1));
  }
  for (const std::string& bytes : inputs) {
    SCOPED_TRACE(::testing::PrintToString(bytes));
    const std::string expected = GeneralConversion(encoding, bytes);
    EXPECT_EQ(ReadThrough(bytes), expected);
    EXPECT_EQ(ConvertInPieces(bytes), expected);
  }
}

std::string CaseName(const ::testing::TestParamInfo<Param>& row) {
  static const char* const kNames[] = {"ansi",    "utf8bom", "utf16le", "utf16be",
                                       "utf32le", "utf32be", "cp1252",  "latin1"};
  return std::string(kNames[static_cast<int>(std::get<0>(row.param))]) + "_buffer" +
         std::to_string(std::get<1>(row.param));
}

// At every buffer size a unit, a surrogate pair or a character's UTF-8 is cut somewhere.
INSTANTIATE_TEST_SUITE_P(
    EncodingsAndBuffers, Utf8TranscoderTest,
    ::testing::Combine(::testing::Values(Encoding::kWindows1252, Encoding::kLatin1,
                                         Encoding::kUtf16LE, Encoding::kUtf16BE, Encoding::kUtf32LE,
                                         Encoding::kUtf32BE),
                       ::testing::Values(std::size_t{1}, std::size_t{2}, std::size_t{3},
                                         std::size_t{7}, std::size_t{64}, std::size_t{1} << 16)),
    CaseName);

}  // namespace
}  // namespace calvenor
