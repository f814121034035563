#include "join/SkipLines.h"

#include <algorithm>
#include <string>
#include <vector>

#include "join/LineScanner.h"

namespace calvenor {

namespace {

// Reads from `offset` into `bytes`; a stream is peeked at, so that the copy that follows still
// reads it whole (its bytes are read once, however many parts the skip takes).
std::size_t ReadPart(FileHandle& file, std::vector<char>& bytes, std::int64_t offset) {
  if (file.seekable()) return file.ReadAt(bytes.data(), bytes.size(), offset);
  return file.PeekAt(bytes.data(), bytes.size(), offset);
}

// Bytes each code unit of a decoded file takes: UTF-16 two; UTF-32 four per code point, so a
// surrogate pair's second unit takes none.
std::int64_t UnitBytes(Encoding encoding, char16_t unit) {
  if (encoding == Encoding::kUtf16LE || encoding == Encoding::kUtf16BE) return 2;
  if (encoding == Encoding::kWindows1252 || encoding == Encoding::kLatin1) return 1;
  return unit >= 0xDC00 && unit <= 0xDFFF ? 0 : 4;
}

// Moves past line ends in `units` while lines are still to skip; returns how many units were
// passed (all of them when the lines go on).
template <class Unit>
std::size_t PassLines(Unit* units, std::size_t size, LineScanner& lines, std::int64_t& left) {
  std::size_t at = 0;
  while (left > 0 && at < size) {
    const std::size_t end = at + lines.FindEnd(units + at, size - at);
    if (end == size) return size;
    --left;
    at = end + 1;
  }
  return at;
}

}  // namespace

std::int64_t OffsetAfterLines(FileHandle& file, const SniffedEncoding& sniffed, std::int64_t from,
                              std::int64_t count, bool records, std::size_t read_size) {
  std::int64_t left = count;
  std::int64_t offset = from;
  LineScanner lines(records);
  std::vector<char> bytes(std::max<std::size_t>(read_size, 1));
  const bool raw = IsRawEncoding(sniffed.encoding);
  UnitDecoder decoder(sniffed.encoding);
  std::u16string units;
  std::int64_t decoded_offset = from;  // where the decoded units so far end, in bytes
  while (left > 0) {
    const std::size_t got = ReadPart(file, bytes, offset);
    if (got == 0) break;
    offset += static_cast<std::int64_t>(got);
    if (raw) {
      if (sniffed.cr_lines) CrToLf(bytes.data(), got);
      const std::size_t passed = PassLines(bytes.data(), got, lines, left);
      if (left == 0) return offset - static_cast<std::int64_t>(got - passed);
      continue;
    }
    units.clear();
    decoder.Decode(std::string_view(bytes.data(), got), units);
    if (sniffed.cr_lines) CrToLf(units.data(), units.size());
    const std::size_t passed = PassLines(units.data(), units.size(), lines, left);
    for (std::size_t i = 0; i < passed; ++i)
      decoded_offset += UnitBytes(sniffed.encoding, units[i]);
    if (left == 0) return decoded_offset;
  }
  return offset;
}

}  // namespace calvenor
