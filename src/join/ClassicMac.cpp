#include "join/ClassicMac.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/Failures.h"

namespace calvenor {

namespace {

constexpr std::size_t kLookSize = std::size_t{64} << 10;

enum class FirstEnd { kNone, kLoneCr, kOther };

// The kind of the first line end in `units`; a CR at the very end may be half of CR LF and
// tells nothing yet.
template <class Unit>
FirstEnd FindFirstEnd(const Unit* units, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (units[i] == Unit('\n')) return FirstEnd::kOther;
    if (units[i] == Unit('\r')) {
      if (i + 1 == count) return FirstEnd::kNone;
      return units[i + 1] == Unit('\n') ? FirstEnd::kOther : FirstEnd::kLoneCr;
    }
  }
  return FirstEnd::kNone;
}

bool Raw(const SniffedEncoding& sniffed) {
  return sniffed.encoding == Encoding::kAnsi || sniffed.encoding == Encoding::kUtf8Bom;
}

bool LooksClassicMac(FileHandle& file, const SniffedEncoding& sniffed) {
  std::vector<char> bytes(kLookSize);
  const std::size_t got = file.PeekSome(bytes.data(), bytes.size());
  const auto mark = static_cast<std::size_t>(sniffed.mark_size);
  if (got <= mark) return false;
  const bool whole = file.seekable() && got < bytes.size();  // a file shorter than the look
  UnitDecoder decoder(sniffed.encoding);
  std::u16string units;
  const std::string_view start(bytes.data() + mark, got - mark);
  FirstEnd first;
  if (Raw(sniffed)) {
    first = FindFirstEnd(start.data(), start.size());
    if (first == FirstEnd::kNone && whole && !start.empty() && start.back() == '\r') {
      first = FirstEnd::kLoneCr;  // a CR at the very end is a lone one
    }
  } else {
    decoder.Decode(start, units);
    if (whole) decoder.Finish(units);
    first = FindFirstEnd(units.data(), units.size());
    if (first == FirstEnd::kNone && whole && !units.empty() && units.back() == u'\r') {
      first = FirstEnd::kLoneCr;
    }
  }
  if (first != FirstEnd::kLoneCr) return false;
  // The first line end is a lone CR: any LF after it makes this an ordinary file whose CRs are
  // text. A stream cannot be read twice, so what it has sent is all that is looked at.
  if (Raw(sniffed)) {
    if (std::memchr(start.data(), '\n', start.size()) != nullptr) return false;
  } else if (units.find(u'\n') != std::u16string::npos) {
    return false;
  }
  if (!file.seekable() || whole) return true;
  std::int64_t offset = static_cast<std::int64_t>(got);
  for (;;) {
    const std::size_t part = file.ReadAt(bytes.data(), bytes.size(), offset);
    if (part == 0) break;
    offset += static_cast<std::int64_t>(part);
    if (Raw(sniffed)) {
      if (std::memchr(bytes.data(), '\n', part) != nullptr) return false;
    } else {
      units.clear();
      decoder.Decode(std::string_view(bytes.data(), part), units);
      if (units.find(u'\n') != std::u16string::npos) return false;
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
