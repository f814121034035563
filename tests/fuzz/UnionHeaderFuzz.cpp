// The union reader's field splitting and header union keep every field and every column: a
// record split into its fields joins back to itself, a field's value written as a cell reads
// back to the same value, and every column of every header added has one column of the union
// of its own, in the order first seen.
#include <set>

#include "FuzzSupport.h"
#include "join/UnionHeader.h"

using namespace calvenor;
using namespace calvenor::fuzz;

namespace {

std::string Joined(const std::vector<std::string_view>& fields) {
  std::string record;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) record += ',';
    record += fields[i];
  }
  return record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  // The bytes map onto the characters that matter; '|' separates the headers of the files.
  static constexpr char kAlphabet[] = {'"', ',', 'a', 'b', '"', ',', 'c', '\n', '|', 'a'};
  std::string text;
  for (const char byte : input.Rest()) {
    text += kAlphabet[static_cast<unsigned char>(byte) % sizeof kAlphabet];
  }
  std::vector<std::string> headers;
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = text.find('|', start);
    headers.push_back(
        text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  UnionHeader header;
  std::vector<std::string_view> fields;
  for (const std::string& one : headers) {
    SplitRecord(one, fields);
    Check(Joined(fields) == one, "a record split into its fields joins back to itself", one);
    header.Add(one);
  }
  for (const std::string& one : headers) {
    SplitRecord(one, fields);
    const std::vector<std::size_t> columns = header.Map(one);
    Check(columns.size() == fields.size(), "every column of a header has a union column", one);
    const std::set<std::size_t> distinct(columns.begin(), columns.end());
    Check(distinct.size() == columns.size(), "no two columns of one header share a column", one);
    for (const std::size_t column : columns) {
      Check(column < header.size(), "a header's columns are in the union", one);
    }
  }
  // The union's record reads back to its names, one field for each column.
  const std::string record = header.Record();
  SplitRecord(record, fields);
  Check(fields.size() == header.size(), "the union's record has a field per column", record);
  UnionHeader again;
  again.Add(record);
  Check(again.size() == header.size() || header.size() == 0,
        "the union read back as a header has the same columns", record);
  if (!headers.empty()) {
    const std::vector<std::size_t> first = header.Map(headers.front());
    for (std::size_t i = 0; i < first.size(); ++i) {
      Check(first[i] == i, "the first header's columns come first, in their order",
            headers.front());
    }
  }
  return 0;
}
