#pragma once

#include <cstddef>
#include <cstring>

namespace calvenor {

// Copies `count` bytes that do not overlap. Cells of a row are a few dozen bytes: fixed-size
// moves that overlap at the tail copy them in a handful of instructions, where a library call
// would cost more than the copy. Long runs go to memcpy.
inline void CopyBytes(char* to, const char* from, std::size_t count) {
  if (count >= 16) {
    if (count > 128) {
      std::memcpy(to, from, count);
      return;
    }
    char block[16];
    for (std::size_t i = 0; i + 16 < count; i += 16) {
      std::memcpy(block, from + i, 16);
      std::memcpy(to + i, block, 16);
    }
    std::memcpy(block, from + count - 16, 16);
    std::memcpy(to + count - 16, block, 16);
  } else if (count >= 8) {
    char head[8], tail[8];
    std::memcpy(head, from, 8);
    std::memcpy(tail, from + count - 8, 8);
    std::memcpy(to, head, 8);
    std::memcpy(to + count - 8, tail, 8);
  } else if (count >= 4) {
    char head[4], tail[4];
    std::memcpy(head, from, 4);
    std::memcpy(tail, from + count - 4, 4);
    std::memcpy(to, head, 4);
    std::memcpy(to + count - 4, tail, 4);
  } else if (count > 0) {
    const char first = from[0], middle = from[count / 2], last = from[count - 1];
    to[0] = first;
    to[count / 2] = middle;
    to[count - 1] = last;
  }
}

}  // namespace calvenor
