#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "join/ByteBuffer.h"

namespace calvenor {

// Splits one CSV record (UTF-8, comma-separated, without its terminator) into its fields as
// written, quotes kept. A quote opens a quoted field only at the start of a field, as the
// record rules say; inside one, two quotes stand for one.
void SplitRecord(std::string_view record, std::vector<std::string_view>& fields);

// A field's value: without its surrounding quotes, doubled quotes made single.
std::string FieldValue(std::string_view field);

// How the columns of `header` differ from those of `first` (both CSV records): the names only
// `header` has and those it lacks, or that it holds the same names in another order.
std::string DescribeHeaderDifference(std::string_view first, std::string_view header);

// The header of a join by header names: every column of every file's header, in the order they
// are first seen. A name that appears twice in one header is two columns, matched by occurrence:
// the second "id" of one file goes under the second "id" of the union.
class UnionHeader {
 public:
  // Adds the columns of `header` not seen before.
  void Add(std::string_view header);
  // For each column of `header`, the union column it goes under (every one has been added).
  std::vector<std::size_t> Map(std::string_view header) const;
  std::size_t size() const { return columns_.size(); }
  // The union as a CSV record, names quoted where they need it; no terminator.
  std::string Record() const;

 private:
  friend std::string DescribeHeaderDifference(std::string_view first, std::string_view header);
  using Key = std::pair<std::string, int>;  // a name and its occurrence within its header
  std::vector<Key> Keys(std::string_view header) const;

  std::vector<Key> columns_;
  std::map<Key, std::size_t> index_;
};

// How the records of one file go under the union's columns, worked out once from the file's
// header. A file whose header is the union's first columns in their order needs no field moved:
// each record is copied as it is, with empty fields for the union's columns it lacks (before
// the fields past the file's header, which go after the union's).
class UnionLayout {
 public:
  UnionLayout(const UnionHeader& header, std::string_view file_header);
  // Appends `record` (one record of the file, not empty, without terminator) to `out` under
  // the union's columns.
  void Append(std::string_view record, ByteBuffer& out);
  // The same, for a record whose commas were counted as it was read: `commas` is their number
  // when the record holds no quote, npos when it holds one.
  void Append(std::string_view record, std::size_t commas, ByteBuffer& out);

 private:
  void AppendMoved(std::string_view record, std::size_t commas, ByteBuffer& out);
  // AppendMoved for a record without quotes of at most 64 fields: no fields split into a list,
  // each copied straight to its place.
  void AppendMovedQuick(std::string_view record, ByteBuffer& out);

  std::vector<std::size_t> columns_;  // for each column of the file, its column in the union
  std::size_t union_size_;
  // The file's columns are the union's first columns, in their order.
  bool in_order_;
  // For each column of the union, the file's column that fills it (npos: none); the file's
  // columns that fill none, in order.
  std::vector<std::size_t> source_;
  std::vector<std::size_t> unplaced_;
  std::vector<std::string_view> fields_;
};

}  // namespace calvenor
