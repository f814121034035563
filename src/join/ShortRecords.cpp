#include "join/ShortRecords.h"

namespace calvenor {

void FieldCounter::Take(char16_t unit) {
  any_ = true;
  if (quote_pending_) {
    quote_pending_ = false;
    if (unit == u'"') return;  // a doubled quote stands for one; the field goes on
    quoted_ = false;
  } else if (quoted_) {
    if (unit == u'"') quote_pending_ = true;
    return;
  }
  if (unit == delimiter_) {
    ++fields_;
    at_start_ = true;
    return;
  }
  if (unit == u'"' && at_start_) quoted_ = true;
  at_start_ = false;
}

int CountDelimitersWithin(const char* text, std::size_t size, char delimiter) {
  const std::size_t whole = size & ~std::size_t{15};
  int count = whole == 0 ? 0 : CountPlainDelimiters(text, whole, delimiter);
  if (count < 0) return -1;
  for (std::size_t i = whole; i < size; ++i) {
    if (text[i] == '"') return -1;
    if (text[i] == delimiter) ++count;
  }
  return count;
}

void FieldCounter::Feed(const char* bytes, std::size_t count) {
  if (form_ == OutputForm::kUtf8) {
    // Outside quoted fields, a piece without a quote only adds its delimiters: counted a block
    // at a time rather than byte by byte.
    if (count != 0 && !quoted_ && !quote_pending_ && delimiter_ < 0x80) {
      const int delimiters = CountDelimitersWithin(bytes, count, static_cast<char>(delimiter_));
      if (delimiters >= 0) {
        any_ = true;
        fields_ += delimiters;
        at_start_ = static_cast<unsigned char>(bytes[count - 1]) == delimiter_;
        return;
      }
    }
    for (std::size_t i = 0; i < count; ++i) Take(static_cast<unsigned char>(bytes[i]));
    return;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (!odd_) {
      low_ = byte;
      odd_ = true;
    } else {
      odd_ = false;
      Take(static_cast<char16_t>(low_ | byte << 8));
    }
  }
}

void PadShortRecord(ByteBuffer& row, int counted, const FieldLayout& layout, OutputForm form) {
  // A blank record gives every field; a record of n fields needs the delimiters after them.
  const int missing = counted == 0 ? layout.fields - 1 : layout.fields - counted;
  for (int i = 0; i < missing; ++i) {
    row.append(1, layout.delimiter);
    if (form == OutputForm::kUtf16LE) row.append(1, '\0');
  }
}

int CountRecordFields(const char* text, std::size_t size, char delimiter) {
  FieldCounter counter(delimiter, OutputForm::kUtf8);
  counter.Feed(text, size);
  return counter.fields();
}

}  // namespace calvenor
