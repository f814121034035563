#include "join/LineScanner.h"

#include <algorithm>

namespace calvenor {

namespace {

#if defined(__SSE2__)
// The units of one 16-byte block equal to `unit`, as the bit mask of their bytes.
template <class Unit>
unsigned MatchBlock(const Unit* at, __m128i wanted) {
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  if constexpr (sizeof(Unit) == 1) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, wanted)));
  } else {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(block, wanted)));
  }
}

template <class Unit>
__m128i Splat(Unit unit) {
  if constexpr (sizeof(Unit) == 1) {
    return _mm_set1_epi8(static_cast<char>(unit));
  } else {
    return _mm_set1_epi16(static_cast<short>(unit));
  }
}

// The index of the first unit found in a block at `at`, from its byte mask.
template <class Unit>
std::size_t FirstIn(std::size_t at, unsigned mask) {
  return at + static_cast<std::size_t>(__builtin_ctz(mask)) / sizeof(Unit);
}
#endif

}  // namespace

template <class Unit>
std::size_t FindUnit(const Unit* data, std::size_t size, Unit unit) {
#if defined(__SSE2__)
  constexpr std::size_t kBlock = 16 / sizeof(Unit);
  constexpr std::size_t kStep = 4 * kBlock;
  const __m128i wanted = Splat(unit);
  std::size_t i = 0;
  for (; size - i >= kStep; i += kStep) {
    const unsigned a = MatchBlock(data + i, wanted);
    const unsigned b = MatchBlock(data + i + kBlock, wanted);
    const unsigned c = MatchBlock(data + i + 2 * kBlock, wanted);
    const unsigned d = MatchBlock(data + i + 3 * kBlock, wanted);
    if ((a | b | c | d) == 0) continue;
    if (a != 0) return FirstIn<Unit>(i, a);
    if (b != 0) return FirstIn<Unit>(i + kBlock, b);
    if (c != 0) return FirstIn<Unit>(i + 2 * kBlock, c);
    return FirstIn<Unit>(i + 3 * kBlock, d);
  }
  for (; size - i >= kBlock; i += kBlock) {
    const unsigned mask = MatchBlock(data + i, wanted);
    if (mask != 0) return FirstIn<Unit>(i, mask);
  }
  if (i == size) return size;
  if (size >= kBlock) {
    // The last block, read so that it ends with the data; the units already searched are
    // masked off.
    const std::size_t last = size - kBlock;
    const unsigned mask = MatchBlock(data + last, wanted) >> ((i - last) * sizeof(Unit));
    return mask == 0 ? size : FirstIn<Unit>(i, mask);
  }
#else
  std::size_t i = 0;
#endif
  return static_cast<std::size_t>(std::find(data + i, data + size, unit) - data);
}

template std::size_t FindUnit(const char* data, std::size_t size, char unit);
template std::size_t FindUnit(const char16_t* data, std::size_t size, char16_t unit);

template <class Unit>
FirstLineEnd FindFirstLineEnd(const Unit* units, std::size_t count, bool whole) {
  const std::size_t lf = FindUnit(units, count, Unit('\n'));
  const std::size_t cr = FindUnit(units, std::min(lf, count), Unit('\r'));
  if (cr < lf) {
    if (cr + 1 < count)
      return units[cr + 1] == Unit('\n') ? FirstLineEnd::kLineFeed : FirstLineEnd::kLoneCr;
    return whole ? FirstLineEnd::kLoneCr : FirstLineEnd::kNone;
  }
  return lf < count ? FirstLineEnd::kLineFeed : FirstLineEnd::kNone;
}

template FirstLineEnd FindFirstLineEnd(const char* units, std::size_t count, bool whole);
template FirstLineEnd FindFirstLineEnd(const char16_t* units, std::size_t count, bool whole);

// Plain text from `from`: the record ends at the next line feed unless a quote that starts a
// field comes first. `lf` is the first line feed at or after `from` once looked up (or none
// yet, when below `from`), kept for the next call within the same piece.
template <class Unit>
std::size_t RecordScanner::FindEndInPlainText(const Unit* data, std::size_t from, std::size_t size,
                                              std::size_t& lf) {
  if (lf < from || lf > size) lf = from + FindUnit(data + from, size - from, Unit('\n'));
  std::size_t quote = from;
  for (;;) {
    quote += FindUnit(data + quote, lf - quote, Unit('"'));
    if (quote == lf || (quote > from && IsDelimiter(data[quote - 1]))) break;
    ++quote;
  }
  if (quote < lf) {
    state_ = State::kQuoted;
    return quote + 1;  // plain text goes on inside the quoted field that starts here
  }
  if (lf < size) {
    state_ = State::kFieldStart;
    return lf;
  }
  state_ = IsDelimiter(data[size - 1]) ? State::kFieldStart : State::kUnquoted;
  return size;
}

template <class Unit>
std::size_t RecordScanner::FindEnd(const Unit* data, std::size_t size) {
  const Unit kQuote = '"';
  std::size_t lf = static_cast<std::size_t>(-1);  // not looked up yet
  std::size_t i = 0;
  while (i < size) {
    if (state_ == State::kQuoted) {
      const std::size_t quote = i + FindUnit(data + i, size - i, kQuote);
      if (quote == size) return size;
      state_ = State::kQuoteInQuoted;
      i = quote + 1;
      continue;
    }
    if (state_ == State::kQuoteInQuoted) {
      if (data[i] == kQuote) {  // a doubled quote: the field goes on
        state_ = State::kQuoted;
        ++i;
        continue;
      }
      state_ = State::kUnquoted;  // the field is closed; what follows is read as plain text
    } else if (state_ == State::kFieldStart && data[i] == kQuote) {
      state_ = State::kQuoted;
      ++i;
      continue;
    }
    const std::size_t next = FindEndInPlainText(data, i, size, lf);
    if (state_ != State::kQuoted) return next;
    i = next;
  }
  return size;
}

template std::size_t RecordScanner::FindEnd(const char* data, std::size_t size);
template std::size_t RecordScanner::FindEnd(const char16_t* data, std::size_t size);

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
