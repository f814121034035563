#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace calvenor {

// Counts the LF bytes of `data` and records the offsets of those not preceded by CR (the lines
// whose terminator must be widened to CR LF). `previous` is the byte before `data`, or 0.
std::size_t ScanLineEnds(const char* data, std::size_t size, char previous,
                         std::vector<std::size_t>& lone_lf);

// Copies `size` bytes from `in` to `out`, widening every LF that no CR precedes to CR LF, and adds
// the LFs met to `lines`. `previous` is the byte before `in`, or 0. Returns the bytes written:
// at most 2 * size; `out` needs 32 bytes more than that, as the copy moves whole blocks.
std::size_t WidenLoneLineFeeds(const char* in, std::size_t size, char previous, char* out,
                               std::int64_t& lines);

// Bytes a buffer searched with FindLineFeed needs beyond its data: the sentinel LF and the rest
// of the last 16-byte block read.
inline constexpr std::size_t kLineFeedSearchPadding = 32;

// The first LF at or after `from`. The caller guarantees one: a sentinel LF stored just after
// its data, with kLineFeedSearchPadding bytes of buffer from the end of the data on. Inline and
// 16 bytes a step, since a short line costs less to search here than a library call costs.
inline const char* FindLineFeed(const char* from) {
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  for (;; from += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lf)));
    if (mask != 0) return from + __builtin_ctz(mask);
  }
#else
  while (*from != '\n') ++from;
  return from;
#endif
}

}  // namespace calvenor
