/*
 * Picks a record's field delimiter by counting comma, semicolon, tab and '|' outside quoted
 * fields, and reports how many fields that delimiter makes.
 */
#include "join/RecordScanner.h"

#include <algorithm>
#include <array>

namespace calvenor {

FieldLayout SniffFieldLayout(std::string_view record) {
  static constexpr std::array<char, 4> kDelimiters = {',', ';', '\t', '|'};
  std::array<int, 4> counts{};
  bool field_start = true;
  bool quoted = false;
  for (std::size_t i = 0; i < record.size(); ++i) {
    const char c = record[i];
    if (quoted) {
      if (c != '"') continue;
      if (i + 1 < record.size() && record[i + 1] == '"') {
        ++i;  // a doubled quote inside the field
      } else {
        quoted = false;
      }
      continue;
    }
    // A quote opens a quoted field only at a field's start, so a delimiter inside one is not
    // counted.
    if (c == '"' && field_start) {
      quoted = true;
      field_start = false;
      continue;
    }
    field_start = false;
    for (std::size_t k = 0; k < kDelimiters.size(); ++k) {
      if (c == kDelimiters[k]) {
        ++counts[k];
        // Any of the four delimiters starts a field, whichever one wins in the end.
        field_start = true;
      }
    }
  }
  const auto most = std::max_element(counts.begin(), counts.end());
  // On a tie or with no delimiter, comma is used, and its own count sets the fields; "a;b,c;d"
  // gives ';' with 3 fields.
  if (*most == 0 || std::count(counts.begin(), counts.end(), *most) > 1) {
    return FieldLayout{.delimiter = ',', .fields = counts[0] + 1};
  }
  const std::size_t k = static_cast<std::size_t>(most - counts.begin());
  return FieldLayout{.delimiter = kDelimiters[k], .fields = counts[k] + 1};
}

}  // namespace calvenor
