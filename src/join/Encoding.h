#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

// Text encodings of input and output files. ANSI is this platform's code page, UTF-8: ANSI
// bytes are copied unchanged, and decoded as UTF-8 with a Windows-1252 fallback for bytes that
// are not valid UTF-8. Byte-order marks are decoded for what they say.
namespace calvenor {

enum class Encoding { kAnsi, kUtf8Bom, kUtf16LE, kUtf16BE, kUtf32LE, kUtf32BE };

// The class that decides how output is written: Unicode is written as UTF-16LE with FF FE,
// ANSI and UTF-8 as UTF-8 without a mark.
enum class EncodingClass { kAnsi, kUtf8, kUnicode };

struct SniffedEncoding {
  Encoding encoding = Encoding::kAnsi;
  int mark_size = 0;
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
