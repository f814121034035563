#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

// Text encodings of input and output files. ANSI is this platform's code page, UTF-8: ANSI
// bytes are copied unchanged, and decoded as UTF-8 with a Windows-1252 fallback for bytes that
// are not valid UTF-8. Byte-order marks are decoded for what they say.
namespace calvenor {

enum class Encoding {
  kAnsi,
  kUtf8Bom,
  kUtf16LE,
  kUtf16BE,
  kUtf32LE,
  kUtf32BE,
  // Single-byte encodings a file without a mark may be declared in (--input-encoding); they are
  // decoded, never copied as they are.
  kWindows1252,
  kLatin1,
};

// True when the bytes of `encoding` are copied as they are into a UTF-8 output (the platform's
// ANSI and UTF-8), false when they must be decoded.
inline bool IsRawEncoding(Encoding encoding) {
  return encoding == Encoding::kAnsi || encoding == Encoding::kUtf8Bom;
}

// The encodings --input-encoding may name, by their names; false for an unknown name.
// "utf-8" (the default) means bytes as they are.
bool EncodingByName(const QString& name, Encoding& encoding);
// The names EncodingByName takes, for help texts.
QString InputEncodingNames();

// The class that decides how output is written: Unicode is written as UTF-16LE with FF FE,
// ANSI and UTF-8 as UTF-8 without a mark.
enum class EncodingClass { kAnsi, kUtf8, kUnicode };

struct SniffedEncoding {
  Encoding encoding = Encoding::kAnsi;
  int mark_size = 0;
  // A classic Mac file: its lines end in a lone CR, and it is read as if each were an LF.
  bool cr_lines = false;
};

// The byte-order-mark test on the first (up to) four bytes of a file of `file_size` bytes;
// marks count only when the file is longer than the mark's length minus one.
SniffedEncoding SniffEncoding(const unsigned char* first_bytes, std::int64_t file_size);
EncodingClass ClassOf(Encoding encoding);

// How text is laid out in an output file.
enum class OutputForm { kUtf8, kUtf16LE };
OutputForm OutputFormOf(EncodingClass output_class);

// Text converted to an output form's bytes.
std::string EncodeText(const QString& text, OutputForm form);

}  // namespace calvenor

namespace calvenor {

// Turns the bytes of one input encoding into UTF-16 code units, a chunk at a time; a sequence
// cut by the end of a chunk waits for the next. ANSI bytes that are not valid UTF-8 are taken as
// Windows-1252; other malformed input becomes U+FFFD.
class UnitDecoder {
 public:
  explicit UnitDecoder(Encoding encoding) : encoding_(encoding) {}
  void Decode(std::string_view bytes, std::u16string& units);
  // At the end of the input: a sequence left incomplete becomes U+FFFD.
  void Finish(std::u16string& units);

 private:
  void DecodeUtf8(std::string_view bytes, bool final, std::u16string& units);
  Encoding encoding_;
  std::string pending_;
};

// Appends UTF-16 code units to an output form's bytes. A surrogate pair split across two calls
// is joined; an unpaired surrogate becomes U+FFFD in every form, so that no output holds a
// malformed sequence.
class UnitEncoder {
 public:
  explicit UnitEncoder(OutputForm form) : form_(form) {}
  void Encode(const char16_t* units, std::size_t count, std::string& out);
  // Ends a piece of text: a high surrogate still waiting for its pair becomes U+FFFD.
  void Flush(std::string& out);

 private:
  void AppendCodePoint(char32_t code_point, std::string& out);
  OutputForm form_;
  char16_t pending_high_ = 0;
};

}  // namespace calvenor
