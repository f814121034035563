// The byte-order-mark sniff and every decoder into every output form.
//
// Sniff: the mark found is the longest one the file begins with, it is never longer than the
// file, and no byte past the file's end is read.
// Decoders: decoding and encoding in pieces of any size (random ones, and buffers of 1, 2, 7 or
// 64 bytes or units or the whole input) give the bytes of one whole pass; the output is
// well-formed in its form; well-formed input comes out as exactly its characters; malformed
// input gives U+FFFD, except ANSI, whose bytes that are not UTF-8 are Windows-1252.
#include <memory>

#include "FuzzSupport.h"

using namespace calvenor;
using namespace calvenor::fuzz;

namespace {

constexpr Encoding kEncodings[] = {Encoding::kAnsi,    Encoding::kUtf8Bom, Encoding::kUtf16LE,
                                   Encoding::kUtf16BE, Encoding::kUtf32LE, Encoding::kUtf32BE};

void CheckSniff(std::string_view file) {
  struct Mark {
    std::string_view bytes;
    Encoding encoding;
  };
  // Longest first, so that FF FE 00 00 is UTF-32LE and not UTF-16LE.
  static constexpr Mark kMarks[] = {{{"\xFF\xFE\x00\x00", 4}, Encoding::kUtf32LE},
                                    {{"\x00\x00\xFE\xFF", 4}, Encoding::kUtf32BE},
                                    {"\xEF\xBB\xBF", Encoding::kUtf8Bom},
                                    {"\xFF\xFE", Encoding::kUtf16LE},
                                    {"\xFE\xFF", Encoding::kUtf16BE}};
  SniffedEncoding expected;
  for (const Mark& mark : kMarks) {
    if (file.substr(0, mark.bytes.size()) == mark.bytes) {
      expected = {mark.encoding, static_cast<int>(mark.bytes.size())};
      break;
    }
  }
  // Exactly the bytes the file has, so that a look past its end is an overflow.
  const std::size_t held = std::min<std::size_t>(file.size(), 4);
  const auto first = std::make_unique<unsigned char[]>(held);
  std::memcpy(first.get(), file.data(), held);
  const SniffedEncoding sniffed =
      SniffEncoding(first.get(), static_cast<std::int64_t>(file.size()));
  Check(sniffed.encoding == expected.encoding && sniffed.mark_size == expected.mark_size,
        "the sniff finds the longest mark the file begins with", Hex(file.substr(0, 4)));
  Check((sniffed.mark_size == 0) == (ClassOf(sniffed.encoding) == EncodingClass::kAnsi),
        "only a file without a mark is ANSI");
}

std::u16string DecodeInPieces(Encoding encoding, std::string_view bytes,
                              const std::vector<std::size_t>& pieces) {
  UnitDecoder decoder(encoding);
  std::u16string units;
  for (const std::size_t piece : pieces) {
    decoder.Decode(bytes.substr(0, piece), units);
    bytes.remove_prefix(piece);
  }
  decoder.Finish(units);
  return units;
}

std::string EncodeInPieces(OutputForm form, const std::u16string& units,
                           const std::vector<std::size_t>& pieces) {
  UnitEncoder encoder(form);
  std::string out;
  std::size_t at = 0;
  for (const std::size_t piece : pieces) {
    encoder.Encode(units.data() + at, piece, out);
    at += piece;
  }
  encoder.Flush(out);
  return out;
}

std::size_t Count(std::string_view text, std::string_view what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos;
       at = text.find(what, at + what.size())) {
    ++count;
  }
  return count;
}

void CheckDecoding(Encoding encoding, OutputForm form, std::string_view bytes,
                   std::uint32_t split_key, std::size_t buffer) {
  const std::u16string units = DecodeInPieces(encoding, bytes, {bytes.size()});
  const std::u16string pieced =
      DecodeInPieces(encoding, bytes, PieceSizes(split_key, bytes.size(), 9));
  Check(pieced == units, "decoding in pieces gives the units of one pass",
        Hex(bytes) + "\nwhole:  " + Hex(units) + "\npieces: " + Hex(pieced));
  const std::u16string buffered =
      DecodeInPieces(encoding, bytes, FixedPieces(bytes.size(), buffer));
  Check(buffered == units, "decoding through a buffer of any size gives the units of one pass",
        Hex(bytes) + "\nwhole:  " + Hex(units) + "\nbuffered: " + Hex(buffered));

  const std::string out = EncodeInPieces(form, units, {units.size()});
  const std::string out_pieced =
      EncodeInPieces(form, units, PieceSizes(split_key >> 3, units.size(), 5));
  Check(out_pieced == out, "encoding in pieces gives the bytes of one pass",
        Hex(units) + "\nwhole:  " + Hex(out) + "\npieces: " + Hex(out_pieced));
  const std::string out_buffered = EncodeInPieces(form, units, FixedPieces(units.size(), buffer));
  Check(out_buffered == out, "encoding through a buffer of any size gives the bytes of one pass",
        Hex(units) + "\nwhole:  " + Hex(out) + "\nbuffered: " + Hex(out_buffered));

  const std::optional<std::u32string> written = StrictDecode(out, EncodingOfForm(form));
  Check(written.has_value(), "the decoded output is well-formed in its form",
        Hex(bytes) + "\nout: " + Hex(out));
  const std::optional<std::u32string> expected = StrictDecode(bytes, encoding);
  if (expected) {
    Check(*written == *expected, "well-formed input comes out as exactly its characters",
          Hex(bytes) + "\nout: " + Hex(out));
  } else if (encoding != Encoding::kAnsi) {
    Check(written->find(U'\uFFFD') != std::u32string::npos, "malformed input gives U+FFFD",
          Hex(bytes) + "\nout: " + Hex(out));
  }
  if (encoding == Encoding::kAnsi) {
    // A byte that is not UTF-8 is a Windows-1252 character, never U+FFFD: the only U+FFFD are
    // those the input itself holds.
    Check(static_cast<std::size_t>(std::count(written->begin(), written->end(), U'\uFFFD')) ==
              Count(bytes, "\xEF\xBF\xBD"),
          "ANSI decoding adds no U+FFFD", Hex(bytes) + "\nout: " + Hex(out));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const std::uint8_t buffer_byte = input.Byte();
  const std::uint32_t split_key = input.Word();
  const std::string_view bytes = input.Rest();
  // A buffer of the default size holds the whole input.
  const std::size_t buffer = BufferSize(buffer_byte, std::max<std::size_t>(bytes.size(), 1));
  CheckSniff(bytes);
  for (const Encoding encoding : kEncodings) {
    for (const OutputForm form : {OutputForm::kUtf8, OutputForm::kUtf16LE}) {
      CheckDecoding(encoding, form, bytes, split_key, buffer);
    }
  }
  return 0;
}
