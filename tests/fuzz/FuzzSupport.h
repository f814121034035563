#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/FileHandle.h"
#include "join/Encoding.h"

// What the fuzz targets share: taking the fuzzer's bytes apart, cutting data into pieces,
// in-memory files, a strict Unicode reference, and the check that stops a run with the reason.
namespace calvenor::fuzz {

// Hands out the fuzzer's bytes from the front: a few to steer the run, the rest as data. Past the
// end every byte reads as 0.
class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size)
      : data_(reinterpret_cast<const char*>(data)), size_(size) {}
  std::uint8_t Byte();
  std::uint32_t Word();
  std::string_view Take(std::size_t count);
  std::string_view Rest() { return Take(size_); }

 private:
  const char* data_;
  std::size_t size_;
};

// Cuts `total` bytes into pieces of 1 to `max_piece` bytes, their sizes drawn from `cut_key`. Half
// of the seeds favour the smallest pieces, which put every boundary inside a sequence.
std::vector<std::size_t> PieceSizes(std::uint32_t cut_key, std::size_t total,
                                    std::size_t max_piece);

// The buffer sizes every reading target runs at: the smallest ones put every line end, CR LF
// pair and sequence across a buffer's edge, 7 leaves them at odd places, 64 is one block of the
// line-end scan, and the default is what the engine uses. `byte` picks one.
std::size_t BufferSize(std::uint8_t byte, std::size_t default_size);
// Cuts `total` bytes into pieces of `size` bytes, the last one shorter.
std::vector<std::size_t> FixedPieces(std::size_t total, std::size_t size);

// Text for the targets that take names and paths: each byte picks a character of `alphabet`,
// except that a byte from F8 on takes the next two bytes as any UTF-16 unit.
QString TextFrom(std::string_view bytes, std::u16string_view alphabet);

// An in-memory file holding `bytes`, opened for reading as the engine opens its inputs.
FileHandle MemoryFile(std::string_view bytes);

// Reports a broken property with the bytes involved, then aborts so that the fuzzer keeps the
// input that broke it.
[[noreturn]] void Fail(const char* property, std::string_view detail = {});
inline void Check(bool holds, const char* property, std::string_view detail = {}) {
  if (!holds) Fail(property, detail);
}
std::string Hex(std::string_view bytes);
std::string Hex(const std::u16string& units);
std::string Hex(const QString& text);

// Strict decoding: the code points of `bytes` in `encoding` (ANSI as UTF-8, since a valid UTF-8
// text must pass through it unchanged), or nothing when the bytes are not well-formed: an
// overlong or cut sequence, a surrogate code point, an unpaired UTF-16 surrogate, a value above
// U+10FFFF, a trailing partial unit.
std::optional<std::u32string> StrictDecode(std::string_view bytes, Encoding encoding);
// The code points laid out in an output form.
std::string EncodeCodePoints(const std::u32string& code_points, OutputForm form);
// The encoding that reads back what an output form wrote.
Encoding EncodingOfForm(OutputForm form);

}  // namespace calvenor::fuzz
