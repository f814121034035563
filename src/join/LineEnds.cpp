#include "join/LineEnds.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace calvenor {

namespace {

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
    if (from[static_cast<std::ptrdiff_t>(at) - 1] != '\r') {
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
  const std::size_t head = size < 16 ? size : 16;
  std::size_t count = ScanScalar(data, 0, head, previous, lone_lf);
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  auto load = [data](std::size_t at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
  };
  // 128 bytes a step. Each LF adds one to its byte's lane of `tally` (a compare gives 0xFF, that
  // is -1), summed into `count` before a lane can overflow; a lone LF is an LF whose byte before
  // is no CR, found by comparing the blocks one byte back. Their places are looked up only in a
  // step that has one.
  auto lone_in = [&](std::size_t at) {
    return _mm_andnot_si128(_mm_cmpeq_epi8(load(at - 1), cr), _mm_cmpeq_epi8(load(at), lf));
  };
  constexpr std::size_t kStep = 128;
  std::size_t i = head;
  while (size - i >= kStep) {
    // At most 31 steps of 8 blocks, so that no lane of `tally` passes 255.
    const std::size_t stop = i + kStep * std::min<std::size_t>((size - i) / kStep, 31);
    __m128i tally = _mm_setzero_si128();
    for (; i < stop; i += kStep) {
      __m128i any_lone = _mm_setzero_si128();
      for (std::size_t k = 0; k < kStep; k += 16) {
        const __m128i found = _mm_cmpeq_epi8(load(i + k), lf);
        tally = _mm_sub_epi8(tally, found);
        const __m128i after_cr = _mm_cmpeq_epi8(load(i + k - 1), cr);
        any_lone = _mm_or_si128(any_lone, _mm_andnot_si128(after_cr, found));
      }
      if (_mm_movemask_epi8(any_lone) == 0) continue;
      for (std::size_t k = 0; k < kStep; k += 16) {
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(lone_in(i + k)));
        while (mask != 0) {
          lone_lf.push_back(i + k + static_cast<std::size_t>(__builtin_ctz(mask)));
          mask &= mask - 1;
        }
      }
    }
    const __m128i sums = _mm_sad_epu8(tally, _mm_setzero_si128());
    count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
             static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
  }
  return count + ScanScalar(data, i, size, previous, lone_lf);
#else
  return ScanScalar(data, 0, size, previous, lone_lf);
#endif
}

}  // namespace calvenor
