#include "join/LineScanner.h"

#include <algorithm>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace calvenor {

namespace {

// The searches are small and run once per line: inlined into their callers, they cost no call,
// and their constants stay in registers.
#if defined(__GNUC__)
#define CALVENOR_SCAN_INLINE [[gnu::always_inline]] inline
#else
#define CALVENOR_SCAN_INLINE inline
#endif

// The units a search looks for: one, or with kTwo either of two.
template <class Unit, bool kTwo>
class Wanted {
 public:
  Wanted(Unit first, Unit second) : first_(first), second_(second) {
#if defined(__SSE2__)
    first_block_ = Splat(first);
    second_block_ = Splat(second);
#endif
  }

  bool Is(Unit unit) const { return unit == first_ || (kTwo && unit == second_); }

#if defined(__SSE2__)
  // The units of the 16-byte block at `at` that are wanted, as the bit mask of their bytes.
  unsigned Match(const Unit* at) const {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    __m128i found = Equal(block, first_block_);
    if constexpr (kTwo) found = _mm_or_si128(found, Equal(block, second_block_));
    return static_cast<unsigned>(_mm_movemask_epi8(found));
  }

 private:
  static __m128i Splat(Unit unit) {
    if constexpr (sizeof(Unit) == 1) {
      return _mm_set1_epi8(static_cast<char>(unit));
    } else {
      return _mm_set1_epi16(static_cast<short>(unit));
    }
  }
  static __m128i Equal(__m128i block, __m128i unit) {
    if constexpr (sizeof(Unit) == 1) {
      return _mm_cmpeq_epi8(block, unit);
    } else {
      return _mm_cmpeq_epi16(block, unit);
    }
  }

  __m128i first_block_;
  __m128i second_block_;
#else
 private:
#endif
  Unit first_;
  Unit second_;
};

#if defined(__SSE2__)
// The index of the first unit found in a block at `at`, from its byte mask.
template <class Unit>
std::size_t FirstIn(std::size_t at, unsigned mask) {
  return at + static_cast<std::size_t>(__builtin_ctz(mask)) / sizeof(Unit);
}
#endif

// The first wanted unit of data[0, size), or `size`: 64 bytes a step, then 16, then the last
// block read so that it ends with the data (the units already searched masked off), so that
// nothing outside the data is read.
template <class Unit, bool kTwo>
CALVENOR_SCAN_INLINE std::size_t Search(const Unit* data, std::size_t size,
                                        const Wanted<Unit, kTwo>& wanted) {
  std::size_t i = 0;
#if defined(__SSE2__)
  constexpr std::size_t kBlock = 16 / sizeof(Unit);
  constexpr std::size_t kStep = 4 * kBlock;
  for (; size - i >= kStep; i += kStep) {
    const unsigned a = wanted.Match(data + i);
    const unsigned b = wanted.Match(data + i + kBlock);
    const unsigned c = wanted.Match(data + i + 2 * kBlock);
    const unsigned d = wanted.Match(data + i + 3 * kBlock);
    if ((a | b | c | d) == 0) continue;
    if (a != 0) return FirstIn<Unit>(i, a);
    if (b != 0) return FirstIn<Unit>(i + kBlock, b);
    if (c != 0) return FirstIn<Unit>(i + 2 * kBlock, c);
    return FirstIn<Unit>(i + 3 * kBlock, d);
  }
  for (; size - i >= kBlock; i += kBlock) {
    const unsigned mask = wanted.Match(data + i);
    if (mask != 0) return FirstIn<Unit>(i, mask);
  }
  if (i == size) return size;
  if (size >= kBlock) {
    const std::size_t last = size - kBlock;
    const unsigned mask = wanted.Match(data + last) >> ((i - last) * sizeof(Unit));
    return mask == 0 ? size : FirstIn<Unit>(i, mask);
  }
#endif
  while (i < size && !wanted.Is(data[i])) ++i;
  return i;
}

// The first of `first` or `second` in data[0, size), or `size`.
template <class Unit>
CALVENOR_SCAN_INLINE std::size_t FindEither(const Unit* data, std::size_t size, Unit first,
                                            Unit second) {
  return Search(data, size, Wanted<Unit, true>(first, second));
}

}  // namespace

template <class Unit>
std::size_t FindUnit(const Unit* data, std::size_t size, Unit unit) {
  return Search(data, size, Wanted<Unit, false>(unit, unit));
}

template std::size_t FindUnit(const char* data, std::size_t size, char unit);
template std::size_t FindUnit(const char16_t* data, std::size_t size, char16_t unit);

void LineEndTally::Feed(const char* data, std::size_t size) {
  std::size_t i = 0;
  for (;;) {
    if (pending_cr_) {
      if (i == size) return;
      if (data[i] == '\n') {
        ++crlf;
        ++i;
      } else {
        ++cr;
      }
      pending_cr_ = false;
      continue;
    }
    i += FindEither(data + i, size - i, '\n', '\r');
    if (i == size) return;
    if (data[i] == '\n') {
      ++lf;
    } else {
      pending_cr_ = true;
    }
    ++i;
  }
}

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
// field comes first. Returns that line feed, or the unit after that quote (the scanner then
// stands inside the quoted field), or `size`.
template <class Unit>
CALVENOR_SCAN_INLINE std::size_t RecordScanner::FindEndInPlainText(const Unit* data,
                                                                   std::size_t from,
                                                                   std::size_t size) {
  for (std::size_t at = from;;) {
    at += FindEither(data + at, size - at, Unit('\n'), Unit('"'));
    if (at == size) {
      state_ = IsDelimiter(data[size - 1]) ? State::kFieldStart : State::kUnquoted;
      return size;
    }
    if (data[at] == Unit('\n')) {
      state_ = State::kFieldStart;
      return at;
    }
    if (at > from && IsDelimiter(data[at - 1])) {
      state_ = State::kQuoted;
      return at + 1;
    }
    ++at;  // a quote inside a field is text
  }
}

template <class Unit>
std::size_t RecordScanner::FindEnd(const Unit* data, std::size_t size) {
  const Unit kQuote = '"';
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
    const std::size_t next = FindEndInPlainText(data, i, size);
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

#if defined(__x86_64__)

// Widens the whole 32-byte blocks of `in` from `from` on, with no branch on where the LFs are:
// each block is spread over 32 to 64 bytes of `out`, a CR put before each lone LF, by one expand
// of its bytes over the lanes that are not CRs. Those lanes are found with the bit tricks of
// BMI2: each input byte stands for two slots (a CR slot, present only before a lone LF, then
// the byte itself), and gathering the byte slots over the present slots gives the lanes. Stores
// 64 bytes a block, so `out` needs 32 bytes of room past the widened bytes, as the other loops.
// The byte before `from` must be readable. Returns where `out` and `from` stand afterwards.
__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi2,bmi2,popcnt"))) char* WidenBlocksVbmi2(
    const char* in, std::size_t& from, std::size_t size, char* out, std::int64_t& lines) {
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m512i crs = _mm512_set1_epi8('\r');
  constexpr std::uint64_t kCrSlots = 0x5555555555555555;
  constexpr std::uint64_t kByteSlots = 0xAAAAAAAAAAAAAAAA;
  std::size_t i = from;
  for (; size - i >= 32; i += 32) {
    const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
    const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i - 1));
    const std::uint32_t feeds = _mm256_cmpeq_epi8_mask(block, lf);
    const std::uint32_t lone = feeds & ~_mm256_cmpeq_epi8_mask(before, cr);
    const std::uint64_t present = _pdep_u64(lone, kCrSlots) | kByteSlots;
    const __mmask64 byte_lanes = _pext_u64(kByteSlots, present);
    _mm512_storeu_si512(out,
                        _mm512_mask_expand_epi8(crs, byte_lanes, _mm512_castsi256_si512(block)));
    out += 32 + _mm_popcnt_u32(lone);
    lines += _mm_popcnt_u32(feeds);
  }
  from = i;
  return out;
}

using WidenBlocks = char* (*)(const char* in, std::size_t& from, std::size_t size, char* out,
                              std::int64_t& lines);

// The expanding loop where the processor has it, else none (the 16-byte loop does the work).
WidenBlocks ChooseWidenBlocks() {
  __builtin_cpu_init();
  const bool expand = __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("avx512bw") &&
                      __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("bmi2");
  return expand ? WidenBlocksVbmi2 : nullptr;
}

#endif

}  // namespace

std::size_t WidenLoneLineFeeds(const char* in, std::size_t size, char previous, char* out,
                               std::int64_t& lines) {
  char* const begin = out;
  if (size == 0) return 0;
#if defined(__x86_64__)
  static const WidenBlocks widen_blocks = ChooseWidenBlocks();
  if (widen_blocks != nullptr && size > 32) {
    out = WidenScalar(in, 0, 1, previous, out, lines);
    std::size_t from = 1;
    out = widen_blocks(in, from, size, out, lines);
    out = WidenScalar(in, from, size, previous, out, lines);
    return static_cast<std::size_t>(out - begin);
  }
#endif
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
