#pragma once

#include <cstddef>
#include <cstring>
#include <string>

#include "join/ByteBuffer.h"
#include "join/Encoding.h"
#include "join/RecordScanner.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace calvenor {

// Counts the fields of one record by the record rules as its bytes go by in pieces (a long
// record is written away while it is read): a delimiter inside a quoted field (one that starts
// with a quote) does not count, and a blank record has no field at all.
class FieldCounter {
 public:
  FieldCounter(char delimiter, OutputForm form)
      : delimiter_(static_cast<unsigned char>(delimiter)), form_(form) {}
  // The next bytes of the record, in output form.
  void Feed(const char* bytes, std::size_t count);
  int fields() const { return any_ ? fields_ : 0; }

 private:
  void Take(char16_t unit);

  char16_t delimiter_;
  OutputForm form_;
  int fields_ = 1;
  bool any_ = false;
  bool quoted_ = false;
  bool at_start_ = true;
  bool quote_pending_ = false;  // a quote inside a quoted field: it closes it or is doubled
  bool odd_ = false;            // half of a UTF-16 unit waits for its other byte
  unsigned char low_ = 0;
};

// Fills a record of `counted` fields (FieldCounter) that has fewer than its file's first record
// with empty fields, appending their delimiters to `row` in output form. Longer records stay as
// they are.
void PadShortRecord(ByteBuffer& row, int counted, const FieldLayout& layout, OutputForm form);

// The fields of a UTF-8 record by the record rules (FieldCounter), at once.
int CountRecordFields(const char* text, std::size_t size, char delimiter);

// The delimiters of text[0, size), or -1 when the text holds a quote (the record rules then
// decide what counts). Reads whole 16-byte blocks: the caller's buffer has room past the text.
inline int CountPlainDelimiters(const char* text, std::size_t size, char delimiter) {
#if defined(__SSE2__)
  // Bytes that match are counted in 8-bit lanes and summed before a lane could overflow.
  alignas(16) static constexpr signed char kKeep[32] = {-1, -1, -1, -1, -1, -1, -1, -1,
                                                        -1, -1, -1, -1, -1, -1, -1, -1};
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i wanted = _mm_set1_epi8(delimiter);
  const __m128i zero = _mm_setzero_si128();
  __m128i quotes = zero;
  __m128i lanes = zero;
  __m128i sums = zero;
  int blocks = 0;
  for (std::size_t i = 0; i < size; i += 16) {
    const std::size_t left = size - i;
    const __m128i keep = left >= 16 ? _mm_set1_epi8(-1)
                                    : _mm_loadu_si128(reinterpret_cast<const __m128i*>(
                                          kKeep + 16 - static_cast<std::ptrdiff_t>(left)));
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    quotes = _mm_or_si128(quotes, _mm_and_si128(_mm_cmpeq_epi8(block, quote), keep));
    lanes = _mm_sub_epi8(lanes, _mm_and_si128(_mm_cmpeq_epi8(block, wanted), keep));
    if (++blocks == 255) {
      sums = _mm_add_epi64(sums, _mm_sad_epu8(lanes, zero));
      lanes = zero;
      blocks = 0;
    }
  }
  if (_mm_movemask_epi8(quotes) != 0) return -1;
  sums = _mm_add_epi64(sums, _mm_sad_epu8(lanes, zero));
  return _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums));
#else
  int count = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (text[i] == '"') return -1;
    if (text[i] == delimiter) ++count;
  }
  return count;
#endif
}

// The same, reading nothing past the text.
int CountDelimitersWithin(const char* text, std::size_t size, char delimiter);

// PadShortRecord for a whole UTF-8 record just copied to [begin, end), one line: its fields counted
// at once (by the record rules only when it holds a quote) and the delimiters it lacks written
// at `end`, which has room for layout.fields bytes and 16 more. Returns the record's new end.
inline char* PadCopiedRecord(char* begin, char* end, const FieldLayout& layout) {
  const auto size = static_cast<std::size_t>(end - begin);
  int counted = 0;
  if (size != 0) {
    const int delimiters = CountPlainDelimiters(begin, size, layout.delimiter);
    if (delimiters >= 0) {
      counted = delimiters + 1;
    } else {
      counted = CountRecordFields(begin, size, layout.delimiter);
    }
  }
  const int missing = counted == 0 ? layout.fields - 1 : layout.fields - counted;
  if (missing <= 0) return end;
  std::memset(end, layout.delimiter, static_cast<std::size_t>(missing));
  return end + missing;
}

}  // namespace calvenor
