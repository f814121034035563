/*
 * Checks that bytes are well-formed UTF-8, fed in pieces. Feed keeps the count of continuation
 * bytes still due and the allowed range for the next one across calls, so a sequence split between
 * pieces is still checked. FileIsUtf8 feeds a file in 1 MiB reads and calls Finish at the end.
 */
#include "join/Utf8Check.h"

#include <cstring>
#include <vector>

namespace calvenor {

bool Utf8Check::Feed(const unsigned char* bytes, std::size_t count) {
  std::size_t i = 0;
  while (valid_ && i < count) {
    if (need_ == 0) {
      // Runs of ASCII, the common case, are passed eight bytes at a time.
      while (i + 8 <= count) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        if ((word & 0x8080808080808080ULL) != 0) break;
        i += 8;
      }
      if (i >= count) break;
      const unsigned char b = bytes[i++];
      // The lead byte narrows only the first continuation byte's range; for example, E0 requires
      // A0–BF next and then 80–BF.
      low_ = 0x80;
      high_ = 0xBF;
      if (b < 0x80) continue;
      if (b >= 0xC2 && b <= 0xDF) {
        need_ = 1;
      } else if (b >= 0xE0 && b <= 0xEF) {
        need_ = 2;
        if (b == 0xE0) low_ = 0xA0;   // no overlong forms
        if (b == 0xED) high_ = 0x9F;  // no surrogates
      } else if (b >= 0xF0 && b <= 0xF4) {
        need_ = 3;
        if (b == 0xF0) low_ = 0x90;
        if (b == 0xF4) high_ = 0x8F;  // nothing past U+10FFFF
      } else {
        valid_ = false;
      }
      continue;
    }
    const unsigned char b = bytes[i++];
    if (b < low_ || b > high_) {
      valid_ = false;
      break;
    }
    low_ = 0x80;
    high_ = 0xBF;
    --need_;
  }
  return valid_;
}

bool FileIsUtf8(FileHandle& file, std::int64_t start) {
  std::vector<char> bytes(std::size_t{1} << 20);
  Utf8Check check;
  std::int64_t offset = start;
  // A seekable file is read by offset; anything else is skipped to `start` once and then read in
  // order.
  if (!file.seekable()) file.SkipTo(start);
  for (;;) {
    const std::size_t got = file.seekable() ? file.ReadAt(bytes.data(), bytes.size(), offset)
                                            : file.Read(bytes.data(), bytes.size());
    // At the end of the file, Finish rejects a sequence left unfinished.
    if (got == 0) return check.Finish();
    if (!check.Feed(reinterpret_cast<const unsigned char*>(bytes.data()), got)) return false;
    offset += static_cast<std::int64_t>(got);
  }
}

}  // namespace calvenor
