/*
 * Fills in and reads back the 9-byte frame header: the length least significant byte first, then
 * the last-of-row flag.
 */
#include "join/FramedRows.h"

namespace calvenor {

void CloseFrame(ByteBuffer& out, std::size_t at, bool last_of_row) {
  // The length is everything appended after the header.
  std::uint64_t length = out.size() - at - kFrameHeaderSize;
  for (std::size_t i = 0; i < 8; ++i, length >>= 8) out[at + i] = static_cast<char>(length & 0xFF);
  out[at + 8] = last_of_row ? 1 : 0;
}

FrameHeader ParseFrameHeader(const unsigned char* bytes) {
  FrameHeader header;
  for (std::size_t i = 8; i-- > 0;) header.length = (header.length << 8) | bytes[i];
  header.last_of_row = bytes[8] != 0;
  return header;
}

}  // namespace calvenor
