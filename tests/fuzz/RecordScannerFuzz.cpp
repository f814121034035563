// The record scanner finds the same record ends whatever pieces the text comes in (random pieces,
// and buffers of 1, 2, 7 or 64 units or the whole text), in 8-bit text
// and in UTF-16 units alike, and they are the ends a plain one-character-at-a-time reading of
// the quoting rule finds: a line feed ends a record unless it stands inside a quoted field, a
// field is quoted when it starts with a quote, a doubled quote inside stays inside, and a field
// starts at the start of a record or after a comma, semicolon, tab or '|'.
#include "FuzzSupport.h"
#include "join/RecordScanner.h"

using namespace calvenor;
using namespace calvenor::fuzz;

namespace {

struct Ends {
  std::vector<std::size_t> at;
  bool in_quotes = false;
};

template <class Unit>
Ends ReferenceEnds(const std::basic_string<Unit>& text) {
  Ends ends;
  bool field_start = true, quoted = false, quote_seen = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const Unit c = text[i];
    if (quoted && !quote_seen) {
      if (c == '"') quote_seen = true;
      continue;
    }
    if (quote_seen) {
      quote_seen = false;
      if (c == '"') continue;  // a doubled quote: still inside
      quoted = false;          // closed; c is read as plain text below
    }
    if (c == '\n') {
      ends.at.push_back(i);
      field_start = true;
    } else if (c == '"' && field_start) {
      quoted = true;
      field_start = false;
    } else {
      field_start = RecordScanner::IsDelimiter(c);
    }
  }
  ends.in_quotes = quoted && !quote_seen;
  return ends;
}

template <class Unit>
Ends ScannedEnds(const std::basic_string<Unit>& text, const std::vector<std::size_t>& pieces) {
  Ends ends;
  RecordScanner scanner;
  std::size_t offset = 0;
  for (const std::size_t piece : pieces) {
    std::size_t at = 0;
    while (at < piece) {
      const std::size_t end = at + scanner.FindEnd(text.data() + offset + at, piece - at);
      if (end == piece) break;
      ends.at.push_back(offset + end);
      at = end + 1;
    }
    offset += piece;
  }
  ends.in_quotes = scanner.InQuotes();
  return ends;
}

template <class Unit>
void CheckText(const std::basic_string<Unit>& text, std::uint32_t cut_key, std::size_t buffer) {
  const Ends expected = ReferenceEnds(text);
  const Ends whole = ScannedEnds(
      text, text.empty() ? std::vector<std::size_t>{} : std::vector<std::size_t>{text.size()});
  Check(whole.at == expected.at && whole.in_quotes == expected.in_quotes,
        "the scanner finds the record ends of the quoting rule");
  const Ends pieces = ScannedEnds(text, PieceSizes(cut_key, text.size(), 9));
  Check(pieces.at == expected.at && pieces.in_quotes == expected.in_quotes,
        "the record ends do not depend on the pieces the text comes in");
  const Ends buffers = ScannedEnds(text, FixedPieces(text.size(), buffer));
  Check(buffers.at == expected.at && buffers.in_quotes == expected.in_quotes,
        "the record ends do not depend on the size of the buffer the text is read through");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const std::uint8_t buffer_byte = input.Byte();
  const std::uint32_t cut_key = input.Word();
  // The bytes map onto the characters that matter, so that most inputs are CSV-like.
  static constexpr char kAlphabet[] = {'"', ',', ';', '\t', '|', '\n', '\r', 'a', ' ', '"'};
  std::string text;
  for (const char byte : input.Rest()) {
    text += kAlphabet[static_cast<unsigned char>(byte) % sizeof kAlphabet];
  }
  // A buffer of the default size holds the whole text.
  const std::size_t buffer = BufferSize(buffer_byte, std::max<std::size_t>(text.size(), 1));
  CheckText(text, cut_key, buffer);
  CheckText(std::u16string(text.begin(), text.end()), cut_key, buffer);
  return 0;
}
