#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace calvenor {

// Finds where the records of CSV text end: a line feed ends a record unless it stands inside a
// double-quoted field. A field is quoted when it starts with a double quote; inside it two quotes
// stand for one and a single quote closes it. A quote anywhere else (5" screen) is plain text. A
// field starts at the start of a record or after a comma, semicolon, tab or '|', so the rule
// holds whichever of these a file uses. The text is fed piece by piece in code units (bytes of
// 8-bit text, or UTF-16 units); the state carries over from one piece to the next.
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
  static std::size_t Find(const Unit* data, std::size_t from, std::size_t to, Unit unit) {
    if constexpr (sizeof(Unit) == 1) {
      const void* found = std::memchr(data + from, unit, to - from);
      return found == nullptr ? to
                              : static_cast<std::size_t>(static_cast<const Unit*>(found) - data);
    } else {
      return static_cast<std::size_t>(std::find(data + from, data + to, unit) - data);
    }
  }

  State state_ = State::kFieldStart;
};

template <class Unit>
std::size_t RecordScanner::FindEnd(const Unit* data, std::size_t size) {
  const Unit kQuote = '"';
  const Unit kLf = '\n';
  std::size_t lf = 0;  // the first line feed at or after i, once looked up
  bool lf_known = false;
  std::size_t i = 0;
  while (i < size) {
    if (state_ == State::kQuoted) {
      const std::size_t quote = Find(data, i, size, kQuote);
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
    // Plain text from i: the record ends at the next line feed unless a quote that starts a
    // field comes first.
    if (!lf_known || lf < i) {
      lf = Find(data, i, size, kLf);
      lf_known = true;
    }
    std::size_t quote = i;
    for (;;) {
      quote = Find(data, quote, lf, kQuote);
      if (quote == lf || (quote > i && IsDelimiter(data[quote - 1]))) break;
      ++quote;
    }
    if (quote < lf) {
      state_ = State::kQuoted;
      i = quote + 1;
      continue;
    }
    if (lf < size) {
      state_ = State::kFieldStart;
      return lf;
    }
    state_ = IsDelimiter(data[size - 1]) ? State::kFieldStart : State::kUnquoted;
    return size;
  }
  return size;
}

// The field delimiter of a record: the most frequent of comma, semicolon, tab and '|' outside
// quoted fields (comma on a tie or when there is none), and how many fields it makes.
struct FieldLayout {
  char delimiter = ',';
  int fields = 1;
};
FieldLayout SniffFieldLayout(std::string_view record);

}  // namespace calvenor
