#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/FileHandle.h"
#include "join/Encoding.h"

namespace calvenor {

// Turns a decoded input straight into UTF-8 bytes, so that readers scan and copy it as they do
// UTF-8 files instead of going through UTF-16 code units a character at a time. 8-bit text goes
// through a table of the 256 byte values, ASCII 16 bytes at a time; UTF-16 and UTF-32 through a
// plain loop. The bytes are exactly those UnitDecoder and UnitEncoder make of the same input:
// malformed input (an unpaired surrogate, a cut unit, a value past U+10FFFF) becomes U+FFFD.
class Utf8Transcoder {
 public:
  // True for the encodings whose bytes are not UTF-8 already.
  static bool Converts(Encoding encoding) { return !IsRawEncoding(encoding); }

  explicit Utf8Transcoder(Encoding encoding);

  // Fills up to `size` bytes of `out` with UTF-8 read from `file`; 0 only at the end. A
  // character that does not fit is handed out by the next call.
  std::size_t Read(FileHandle& file, char* out, std::size_t size);

  // Converts one piece of input held in memory, appending to `out`; a unit cut by the end of
  // the piece waits for the next.
  void Convert(std::string_view bytes, std::string& out);
  // At the end of the input: what is left incomplete becomes U+FFFD.
  void Finish(std::string& out);

 private:
  // The most bytes one step of the conversion writes: U+FFFD for a waiting high surrogate and
  // the character that follows it.
  static constexpr std::size_t kMaxStep = 8;

  // Converts from `in` while `out` has room for a step; returns the end of what was written.
  char* ConvertSome(const unsigned char*& in, const unsigned char* in_end, char* out,
                    char* out_end);
  char* ConvertSingleByte(const unsigned char*& in, const unsigned char* in_end, char* out,
                          char* out_end) const;
  template <std::size_t kUnit, bool kLittle>
  char* ConvertWide(const unsigned char*& in, const unsigned char* in_end, char* out,
                    char* out_end);
  // Writes one decoded code unit (UTF-16) or code point (UTF-32), pairing surrogates.
  char* PutUnit(char32_t unit, char* out);
  char* FinishInto(char* out);

  Encoding encoding_;
  std::size_t unit_size_;  // bytes per code unit: 1, 2 or 4
  // For 8-bit text, each byte value's UTF-8: up to three bytes and then their count.
  using Table = std::array<std::array<char, 4>, 256>;
  static const Table& TableOf(Encoding encoding);
  const Table* table_ = nullptr;
  std::array<unsigned char, 4> partial_{};  // a code unit cut by the end of a piece
  std::size_t partial_size_ = 0;
  char16_t high_ = 0;  // a high surrogate waiting for its pair
  std::vector<unsigned char> input_;
  std::size_t in_at_ = 0;
  std::size_t in_end_ = 0;
  std::array<char, 2 * kMaxStep> carry_{};  // converted bytes that did not fit the last read
  std::size_t carry_at_ = 0;
  std::size_t carry_end_ = 0;
  bool finished_ = false;
};

}  // namespace calvenor
