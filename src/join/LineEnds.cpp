#include "join/LineEnds.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace calvenor {

namespace {

// Bits set in a 16-bit mask, inline: the baseline instruction set has no popcount instruction,
// and the library call would cost more than the scan itself.
inline unsigned CountBits16(unsigned x) {
  x = x - ((x >> 1) & 0x5555u);
  x = (x & 0x3333u) + ((x >> 2) & 0x3333u);
  x = (x + (x >> 4)) & 0x0F0Fu;
  return (x + (x >> 8)) & 0x1Fu;
}

std::size_t ScanScalar(const char* data, std::size_t from, std::size_t size, char previous,
                       std::vector<std::size_t>& lone_lf) {
  std::size_t count = 0;
  for (std::size_t i = from; i < size; ++i) {
    if (data[i] != '\n') continue;
    ++count;
    const char before = i == 0 ? previous : data[i - 1];
    if (before != '\r') lone_lf.push_back(i);
  }
  return count;
}

char* WidenScalar(const char* in, std::size_t from, std::size_t size, char previous, char* out,
                  std::int64_t& lines) {
  for (std::size_t i = from; i < size; ++i) {
    if (in[i] == '\n') {
      ++lines;
      if ((i == 0 ? previous : in[i - 1]) != '\r') *out++ = '\r';
    }
    *out++ = in[i];
  }
  return out;
}

}  // namespace

std::size_t WidenLoneLineFeeds(const char* in, std::size_t size, char previous, char* out,
                               std::int64_t& lines) {
  char* const begin = out;
  if (size == 0) return 0;
#if defined(__SSE2__)
  // The first byte looks back at `previous`, so the first block goes the scalar way; so does the
  // tail, where a block would read past the end.
  const std::size_t head = size < 16 ? size : 16;
  out = WidenScalar(in, 0, head, previous, out, lines);
  const __m128i lf = _mm_set1_epi8('\n');
  const char* from = in + head;
  const char* const last_block = in + size - std::min<std::size_t>(size, 16);
  // Each block is stored whole and then searched; the bytes after an LF are stored again with
  // the next block, which starts just after that LF.
  while (from <= last_block) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lf)));
    if (mask == 0) {
      from += 16;
      out += 16;
      continue;
    }
    const std::size_t at = static_cast<std::size_t>(__builtin_ctz(mask));
    ++lines;
    if (from[at - 1] != '\r') {
      out[at] = '\r';
      out[at + 1] = '\n';
      out += 1;
    }
    from += at + 1;
    out += at + 1;
  }
  out = WidenScalar(in, static_cast<std::size_t>(from - in), size, previous, out, lines);
#else
  out = WidenScalar(in, 0, size, previous, out, lines);
#endif
  return static_cast<std::size_t>(out - begin);
}

std::size_t ScanLineEnds(const char* data, std::size_t size, char previous,
                         std::vector<std::size_t>& lone_lf) {
#if defined(__SSE2__)
  // The first block looks back at `previous`, so it goes the scalar way.
  std::size_t head = size < 16 ? size : 16;
  std::size_t count = ScanScalar(data, 0, head, previous, lone_lf);
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  std::size_t i = head;
  for (; i + 16 <= size; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    unsigned lf_mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lf)));
    if (lf_mask == 0) continue;
    count += CountBits16(lf_mask);
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i - 1));
    const unsigned cr_mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(before, cr)));
    unsigned lone = lf_mask & ~cr_mask;
    while (lone != 0) {
      lone_lf.push_back(i + static_cast<std::size_t>(__builtin_ctz(lone)));
      lone &= lone - 1;
    }
  }
  return count + ScanScalar(data, i, size, previous, lone_lf);
#else
  return ScanScalar(data, 0, size, previous, lone_lf);
#endif
}

}  // namespace calvenor
