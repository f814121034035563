#pragma once

#include <cstddef>
#include <cstdint>

#include "base/FileHandle.h"
#include "join/Encoding.h"

namespace calvenor {

// The byte offset just past the first `count` lines (records, with `records`) of `file` from
// byte `from` on, or the file's end when it holds fewer; the file's position is left where it
// was (a stream's bytes are peeked at, not taken). A decoded file's offset counts its code
// units in the file's own encoding. The file is read `read_size` bytes at a time.
inline constexpr std::size_t kSkipLinesReadSize = std::size_t{64} << 10;
std::int64_t OffsetAfterLines(FileHandle& file, const SniffedEncoding& sniffed, std::int64_t from,
                              std::int64_t count, bool records,
                              std::size_t read_size = kSkipLinesReadSize);

}  // namespace calvenor
