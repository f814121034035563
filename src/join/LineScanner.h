#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace calvenor {

// The one place that knows where the lines of a text end. A line ends at CR LF or at a lone LF;
// the terminator is not part of the line and a lone CR is text. With records, a line feed inside
// a double-quoted field does not end the record. A classic Mac file (first line end a lone CR,
// no LF at all) has its CRs turned into LFs as it is read, and then follows the same rule. Text
// comes in code units: bytes of 8-bit text, or UTF-16 units of decoded text.

// The first `unit` of data[0, size), or `size` when there is none. Searched 64 bytes a step
// (four 16-byte compares) where SSE2 is there; never reads outside data[0, size).
template <class Unit>
std::size_t FindUnit(const Unit* data, std::size_t size, Unit unit);

// Bytes a buffer searched with FindLineFeed needs beyond its data: the sentinel LF and the rest
// of the last 16-byte block read.
inline constexpr std::size_t kLineFeedSearchPadding = 32;

// The first LF at or after `from`. The caller guarantees one: a sentinel LF stored just after
// its data, with kLineFeedSearchPadding bytes of buffer from the end of the data on. Inline and
// 16 bytes a step: a line handed out one at a time is most often shorter than a 64-byte step,
// and a short line costs less to search here than a library call costs.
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

// FindLineFeed that copies what it searches to `out` on the way; returns the LF found. `out`
// needs room for the bytes up to that LF and 16 more, as whole 16-byte blocks are moved.
inline const char* CopyToLineFeed(const char* from, char* out) {
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  for (std::size_t at = 0;; at += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), block);
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lf)));
    if (mask != 0) return from + at + static_cast<std::size_t>(__builtin_ctz(mask));
  }
#else
  for (;; ++from, ++out) {
    *out = *from;
    if (*from == '\n') return from;
  }
#endif
}

// The length of the line from `start` to its LF at `lf`: a CR just before the LF is part of
// the terminator.
inline std::size_t LineLength(const char* start, const char* lf) {
  auto size = static_cast<std::size_t>(lf - start);
  if (size != 0 && lf[-1] == '\r') --size;
  return size;
}

// True when the LF at data[lf] stands alone, with no CR before it; `previous` is the byte before
// `data`, or 0.
inline bool IsLoneLineFeed(const char* data, std::size_t lf, char previous) {
  return (lf == 0 ? previous : data[lf - 1]) != '\r';
}

// Counts the LF bytes of `data` and records the offsets of those not preceded by CR (the lines
// whose terminator must be widened to CR LF). `previous` is the byte before `data`, or 0.
std::size_t ScanLineEnds(const char* data, std::size_t size, char previous,
                         std::vector<std::size_t>& lone_lf);

// Copies `size` bytes from `in` to `out`, widening every LF that no CR precedes to CR LF, and adds
// the LFs met to `lines`. `previous` is the byte before `in`, or 0. Returns the bytes written:
// at most 2 * size; `out` needs 32 bytes more than that, as the copy moves whole blocks.
std::size_t WidenLoneLineFeeds(const char* in, std::size_t size, char previous, char* out,
                               std::int64_t& lines);

// Turns every CR of a classic Mac file's text into an LF, so that the line rule finds its lines.
template <class Unit>
void CrToLf(Unit* units, std::size_t count) {
  std::replace(units, units + count, Unit('\r'), Unit('\n'));
}

// The kind of the first line end of a text: none seen yet, a lone CR (the mark of a classic Mac
// file), or CR LF or LF. A CR that ends the text may be half of CR LF and tells nothing yet,
// unless `whole` says the text is complete, when it is a lone CR.
enum class FirstLineEnd { kNone, kLoneCr, kLineFeed };
template <class Unit>
FirstLineEnd FindFirstLineEnd(const Unit* units, std::size_t count, bool whole);

// Counts each kind of line end of a text that comes in pieces: CR LF, lone LF, and lone CR
// (a line end only in a classic Mac file, text elsewhere).
class LineEndTally {
 public:
  void Feed(const char* data, std::size_t size);
  // At the end of the text: a CR that ended it is a lone CR.
  void Finish() {
    if (pending_cr_) ++cr;
    pending_cr_ = false;
  }

  std::int64_t crlf = 0;
  std::int64_t lf = 0;
  std::int64_t cr = 0;

 private:
  bool pending_cr_ = false;  // the last byte fed is a CR, which the next byte may pair with
};

// Finds where the records of CSV text end: a line feed ends a record unless it stands inside a
// double-quoted field. A field is quoted when it starts with a double quote; inside it two quotes
// stand for one and a single quote closes it. A quote anywhere else (5" screen) is plain text. A
// field starts at the start of a record or after a comma, semicolon, tab or '|', so the rule
// holds whichever of these a file uses. The text is fed piece by piece; the state carries over
// from one piece to the next.
class RecordScanner {
 public:
  template <class Unit>
  static bool IsDelimiter(Unit unit) {
    return unit == Unit(',') || unit == Unit(';') || unit == Unit('\t') || unit == Unit('|');
  }

  // The index of the first line feed of data[0, size) that ends a record, or `size` when none
  // does. After a found end the scanner stands at the start of the next record.
  template <class Unit>
  std::size_t FindEnd(const Unit* data, std::size_t size);

  // True when the text seen so far stops inside a quoted field (at the end of a file: a quote
  // that was never closed).
  bool InQuotes() const { return state_ == State::kQuoted; }

 private:
  enum class State { kFieldStart, kUnquoted, kQuoted, kQuoteInQuoted };

  template <class Unit>
  std::size_t FindEndInPlainText(const Unit* data, std::size_t from, std::size_t size);

  State state_ = State::kFieldStart;
};

// Splits text fed piece by piece into lines (or records): where each line's content ends in a
// piece, and whether its terminator was met. A CR at the end of a piece may be the first half of
// a CR LF split across two pieces: it is held back and handed out as text only once the next
// piece shows it is not.
class LineScanner {
 public:
  explicit LineScanner(bool records = false) : records_(records) {}

  // What Take found in one piece.
  struct Piece {
    bool held_cr = false;    // a CR held back from the last piece is text: it comes first
    std::size_t length = 0;  // units of line content at the piece's start, terminator excluded
    std::size_t used = 0;    // units taken: the content, and the terminator when it was met
    bool ended = false;      // the line ended in this piece
  };

  // The index of the LF that ends the current line in data[0, size), or `size`; it leaves the
  // terminator's CR and any held CR to the caller (for a count of lines, not their content).
  template <class Unit>
  std::size_t FindEnd(const Unit* data, std::size_t size) {
    return records_ ? records_scanner_.FindEnd(data, size) : FindUnit(data, size, Unit('\n'));
  }

  // Takes the current line's content from data[0, size), up to and past its terminator when
  // the terminator is in this piece. An empty piece changes nothing.
  template <class Unit>
  Piece Take(const Unit* data, std::size_t size);

  // At the end of the text: true when a CR is still held back; it ends the text, so it is text.
  bool TakeHeldCrAtEnd() {
    const bool held = held_cr_;
    held_cr_ = false;
    return held;
  }

  // With records: the text seen so far stops inside a quoted field.
  bool InQuotes() const { return records_ && records_scanner_.InQuotes(); }

 private:
  bool records_;
  bool held_cr_ = false;
  RecordScanner records_scanner_;
};

template <class Unit>
LineScanner::Piece LineScanner::Take(const Unit* data, std::size_t size) {
  Piece piece;
  if (size == 0) return piece;
  const std::size_t end = FindEnd(data, size);
  piece.ended = end < size;
  if (piece.ended && end == 0) {
    held_cr_ = false;  // the held CR and this LF make one terminator
    piece.used = 1;
    return piece;
  }
  piece.held_cr = held_cr_;
  piece.length = end;
  piece.used = piece.ended ? end + 1 : end;
  const bool ends_in_cr = data[end - 1] == Unit('\r');
  // A CR just before the LF is part of the terminator; one at the end of the piece may be.
  held_cr_ = !piece.ended && ends_in_cr;
  if (ends_in_cr) --piece.length;
  return piece;
}

}  // namespace calvenor
