#include "join/LineEnds.h"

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
#if defined(__SSE2__)
  // The first byte looks back at `previous`, so the first block goes the scalar way; so does the
  // tail, where a block could read past the end.
  const std::size_t head = size < 16 ? size : 16;
  out = WidenScalar(in, 0, head, previous, out, lines);
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  auto load = [](const char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
  auto store = [](char* at, __m128i block) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), block);
  };
  std::size_t i = head;
  // 32 bytes a step; a block's segments are copied 32 bytes at a time, so reads stay within
  // `size` while 64 bytes remain.
  for (; i + 64 <= size; i += 32) {
    const __m128i low = load(in + i);
    const __m128i high = load(in + i + 16);
    const __m128i low_lf = _mm_cmpeq_epi8(low, lf);
    const __m128i high_lf = _mm_cmpeq_epi8(high, lf);
    if (_mm_movemask_epi8(_mm_or_si128(low_lf, high_lf)) == 0) {
      store(out, low);
      store(out + 16, high);
      out += 32;
      continue;
    }
    const unsigned lf_mask = static_cast<unsigned>(_mm_movemask_epi8(low_lf)) |
                             (static_cast<unsigned>(_mm_movemask_epi8(high_lf)) << 16);
    const unsigned cr_mask =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(load(in + i - 1), cr))) |
        (static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(load(in + i + 15), cr))) << 16);
    const unsigned after_cr = lf_mask & cr_mask;
    if (after_cr != 0) {
      lines += CountBits16(after_cr & 0xFFFFu) + CountBits16(after_cr >> 16);
    }
    unsigned lone = lf_mask & ~cr_mask;
    std::size_t start = 0;  // the first byte of the block not yet copied
    while (lone != 0) {
      const std::size_t at = static_cast<std::size_t>(__builtin_ctz(lone));
      lone &= lone - 1;
      ++lines;
      store(out, load(in + i + start));
      store(out + 16, load(in + i + start + 16));
      out += at - start;
      *out++ = '\r';
      start = at;  // the LF itself goes with the next segment
    }
    store(out, load(in + i + start));
    store(out + 16, load(in + i + start + 16));
    out += 32 - start;
  }
  out = WidenScalar(in, i, size, previous, out, lines);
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
