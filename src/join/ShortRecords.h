#pragma once

#include <cstddef>
#include <string>

#include "join/ByteBuffer.h"
#include "join/Encoding.h"
#include "join/RecordScanner.h"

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

}  // namespace calvenor
