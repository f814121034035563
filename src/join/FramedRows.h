#pragma once

#include <cstddef>
#include <cstdint>

#include "join/ByteBuffer.h"

namespace calvenor {

// The rows of a grouped join's temporary files. A row may hold any bytes (a separator may hold
// a line feed), so rows are framed rather than ended: a row is one or more frames, each an 8-byte
// little-endian length, one byte that is 1 on the row's last frame and 0 otherwise, then that
// many bytes of the row. A row longer than the output's buffer is written away frame by frame.
inline constexpr std::size_t kFrameHeaderSize = 9;

// Leaves room for a frame's header at the end of `out` and returns where the frame starts.
inline std::size_t OpenFrame(ByteBuffer& out) {
  const std::size_t at = out.size();
  out.append(kFrameHeaderSize, '\0');
  return at;
}

// Writes the header of the frame that starts at `at` in `out` and runs to its end.
void CloseFrame(ByteBuffer& out, std::size_t at, bool last_of_row);

struct FrameHeader {
  std::uint64_t length = 0;  // bytes of the row that follow the header
  bool last_of_row = false;
};

// The header held in the kFrameHeaderSize bytes at `bytes`.
FrameHeader ParseFrameHeader(const unsigned char* bytes);

}  // namespace calvenor
