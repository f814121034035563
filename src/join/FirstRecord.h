#pragma once

#include <cstdint>
#include <string>

#include "base/FileHandle.h"
#include "join/Encoding.h"
#include "join/RecordScanner.h"

namespace calvenor {

// The first record of a text file, read without moving the file's position: what a header
// comparison and the padding of an ended file need to know about it.
struct FirstRecord {
  static constexpr std::size_t kKeep = std::size_t{1} << 20;

  // The record as UTF-8, without mark and terminator; only its first kKeep bytes are kept.
  std::string text;
  // The record's length in UTF-8 bytes, however much of it is kept.
  std::int64_t length = 0;
  // For 8-bit files: the offset just past the record and its terminator (the file's size when
  // the record ends with the file). -1 for decoded files.
  std::int64_t end = -1;
  // True when the file holds nothing after its mark.
  bool empty_file = true;
  // The delimiter and field count of the whole record, however long (asked for with `layout`).
  FieldLayout layout;

  // Equal as far as a header comparison can tell.
  bool SameText(const FirstRecord& other) const {
    return length == other.length && text == other.text;
  }
};

// Reads the first record of `file` (its encoding as sniffed): its first line, or with `records`
// its first record, whose quoted fields may hold line breaks. It starts at byte `start`, or past
// the mark when `start` is negative. With `layout` the whole record is read, to count its fields.
// A stream keeps what was read for its next reads, each byte read once.
FirstRecord ReadFirstRecord(FileHandle& file, const SniffedEncoding& sniffed, bool records,
                            std::int64_t start = -1, bool layout = false);

// Finds the field layout of a record fed to it piece by piece, by the rule of SniffFieldLayout.
class FieldLayoutCounter {
 public:
  void Feed(const char* data, std::size_t size);
  FieldLayout Layout() const;

 private:
  enum class State { kFieldStart, kUnquoted, kQuoted, kQuoteInQuoted };
  State state_ = State::kFieldStart;
  std::int64_t counts_[4] = {0, 0, 0, 0};
};

}  // namespace calvenor
