// Skipping the first N lines (or records) of a file lands where a plain reading of the text says
// they end: just past the Nth line feed, or the Nth line feed outside quoted fields; at the end
// of the text when it holds fewer. Whatever the count, in 8-bit text and in UTF-16, read in parts
// of every buffer size the reading targets run at.
#include "FuzzSupport.h"
#include "join/RecordScanner.h"
#include "join/SkipLines.h"

using namespace calvenor;
using namespace calvenor::fuzz;

namespace {

// Where the first `count` record ends of `text` leave off, found on the whole text at once.
std::size_t ReferenceOffset(const std::string& text, std::int64_t count, bool records) {
  RecordScanner scanner;
  std::size_t at = 0;
  for (std::int64_t n = 0; n < count; ++n) {
    std::size_t end;
    if (records) {
      end = at + scanner.FindEnd(text.data() + at, text.size() - at);
    } else {
      end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
    }
    if (end >= text.size()) return text.size();
    at = end + 1;
  }
  return at;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const std::uint32_t word = input.Word();
  const std::int64_t count = word % 8;
  const bool records = (word & 0x100) != 0;
  const std::size_t read_size = BufferSize(input.Byte(), kSkipLinesReadSize);
  static constexpr char kAlphabet[] = {'"', ',', '\n', 'a', '\r', '"', '\n', 'b'};
  std::string text;
  for (const char byte : input.Rest()) {
    text += kAlphabet[static_cast<unsigned char>(byte) % sizeof kAlphabet];
  }
  // A lone CR is text here: a file with an LF is never a classic Mac file.
  const std::size_t expected = ReferenceOffset(text, count, records);

  FileHandle file = MemoryFile(text);
  const std::int64_t got = OffsetAfterLines(file, SniffedEncoding{}, 0, count, records, read_size);
  Check(got == static_cast<std::int64_t>(expected), "8-bit text: the skip ends after N lines",
        text);

  std::string utf16;
  for (const char c : text) {
    utf16 += c;
    utf16 += '\0';
  }
  FileHandle wide = MemoryFile(utf16);
  const std::int64_t got_wide = OffsetAfterLines(
      wide, SniffedEncoding{.encoding = Encoding::kUtf16LE}, 0, count, records, read_size);
  Check(got_wide == static_cast<std::int64_t>(2 * expected),
        "UTF-16 text: the skip ends after N lines, in bytes", text);
  return 0;
}
