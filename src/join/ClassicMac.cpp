#include "join/ClassicMac.h"

#include <array>
#include <string>
#include <vector>

#include "base/Failures.h"
#include "join/ByteBuffer.h"

namespace calvenor {

namespace {

constexpr std::size_t kLookSize = std::size_t{64} << 10;
// Nearly every file shows a CR LF or an LF within its first few lines, which settles it: a
// short look first spares reading (and allocating) the whole look for each of many files.
constexpr std::size_t kQuickLookSize = 4096;

template <class Unit>
bool HasLineFeed(const Unit* units, std::size_t count) {
  return FindUnit(units, count, Unit('\n')) < count;
}

bool Raw(const SniffedEncoding& sniffed) {
  return sniffed.encoding == Encoding::kAnsi || sniffed.encoding == Encoding::kUtf8Bom;
}

// True when the first line end within the file's first few bytes is a CR LF or an LF.
bool FirstLineEndsInLineFeed(FileHandle& file, const SniffedEncoding& sniffed) {
  std::array<char, kQuickLookSize> bytes;
  const std::size_t got = file.PeekSome(bytes.data(), bytes.size());
  const auto mark = static_cast<std::size_t>(sniffed.mark_size);
  if (got <= mark) return false;
  const std::string_view start(bytes.data() + mark, got - mark);
  if (Raw(sniffed)) {
    return FindFirstLineEnd(start.data(), start.size(), false) == FirstLineEnd::kLineFeed;
  }
  UnitDecoder decoder(sniffed.encoding);
  std::u16string units;
  decoder.Decode(start, units);
  return FindFirstLineEnd(units.data(), units.size(), false) == FirstLineEnd::kLineFeed;
}

bool LooksClassicMac(FileHandle& file, const SniffedEncoding& sniffed) {
  // A stream is looked at once only: a second look could wait for more than its writer sent.
  if (file.seekable() && FirstLineEndsInLineFeed(file, sniffed)) return false;
  ReadBuffer bytes(kLookSize);
  const std::size_t got = file.PeekSome(bytes.data(), bytes.size());
  const auto mark = static_cast<std::size_t>(sniffed.mark_size);
  if (got <= mark) return false;
  const bool whole = file.seekable() && got < bytes.size();  // a file shorter than the look
  UnitDecoder decoder(sniffed.encoding);
  std::u16string units;
  const std::string_view start(bytes.data() + mark, got - mark);
  FirstLineEnd first;
  if (Raw(sniffed)) {
    first = FindFirstLineEnd(start.data(), start.size(), whole);
  } else {
    decoder.Decode(start, units);
    if (whole) decoder.Finish(units);
    first = FindFirstLineEnd(units.data(), units.size(), whole);
  }
  if (first != FirstLineEnd::kLoneCr) return false;
  // The first line end is a lone CR: any LF after it makes this an ordinary file whose CRs are
  // text. A stream cannot be read twice, so what it has sent is all that is looked at.
  if (Raw(sniffed) ? HasLineFeed(start.data(), start.size())
                   : HasLineFeed(units.data(), units.size())) {
    return false;
  }
  if (!file.seekable() || whole) return true;
  std::int64_t offset = static_cast<std::int64_t>(got);
  for (;;) {
    const std::size_t part = file.ReadAt(bytes.data(), bytes.size(), offset);
    if (part == 0) break;
    offset += static_cast<std::int64_t>(part);
    if (Raw(sniffed)) {
      if (HasLineFeed(bytes.data(), part)) return false;
    } else {
      units.clear();
      decoder.Decode(std::string_view(bytes.data(), part), units);
      if (HasLineFeed(units.data(), units.size())) return false;
    }
  }
  return true;
}

}  // namespace

bool HasClassicMacLineEnds(FileHandle& file, const SniffedEncoding& sniffed) {
  // A file that fails while it is looked at is an ordinary file here: its reader meets the
  // failure where it lies and reports it there.
  try {
    return LooksClassicMac(file, sniffed);
  } catch (const StepFailure&) {
    return false;
  }
}

}  // namespace calvenor
