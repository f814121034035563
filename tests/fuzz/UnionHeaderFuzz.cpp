// The union reader's field splitting and header union keep every field and every column: a
// record split into its fields joins back to itself, a field's value written as a cell reads
// back to the same value, and every column of every header added has one column of the union
// of its own, in the order first seen.
// The union reader itself: each file read by records at every buffer size the reading targets
// run at, its records laid out under the union's columns, gives what a plain model makes of the
// whole text (records found on the whole text, fields split a byte at a time, each field put
// under its column and the fields past the header after the union's).
#include <set>

#include "FuzzSupport.h"
#include "join/RecordScanner.h"
#include "join/UnionHeader.h"
#include "join/UnionRecords.h"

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

// Fields as the record rules split them, a byte at a time.
std::vector<std::string> ReferenceFields(std::string_view record) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  bool at_start = true;
  for (std::size_t i = 0; i < record.size(); ++i) {
    const char c = record[i];
    if (quoted) {
      fields.back() += c;
      if (c == '"' && i + 1 < record.size() && record[i + 1] == '"') {
        fields.back() += record[++i];
      } else if (c == '"') {
        quoted = false;
      }
      continue;
    }
    if (c == ',') {
      fields.emplace_back();
      at_start = true;
      continue;
    }
    quoted = c == '"' && at_start;
    at_start = false;
    fields.back() += c;
  }
  return fields;
}

// The records of a file's text: a record ends at a line feed outside quoted fields, CR LF ends
// one too; a quote still open at the end is closed there.
std::vector<std::string> ReferenceRecords(const std::string& text) {
  std::vector<std::string> records;
  RecordScanner scanner;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = at + scanner.FindEnd(text.data() + at, text.size() - at);
    if (end == text.size()) {
      records.push_back(text.substr(at) + (scanner.InQuotes() ? "\"" : ""));
      break;
    }
    std::string record = text.substr(at, end - at);
    if (!record.empty() && record.back() == '\r') record.pop_back();
    records.push_back(record);
    at = end + 1;
  }
  return records;
}

std::string ReferenceLayout(const std::vector<std::size_t>& columns, std::size_t union_size,
                            std::string_view record) {
  const std::vector<std::string> fields = ReferenceFields(record);
  std::vector<std::string> cells(union_size);
  std::string past_header;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i < columns.size() && columns[i] < union_size) {
      cells[columns[i]] = fields[i];
    } else {
      past_header += "," + fields[i];
    }
  }
  std::string out;
  for (std::size_t i = 0; i < cells.size(); ++i) out += (i > 0 ? "," : "") + cells[i];
  return out + past_header;
}

// Each file read by records as the union reader reads it, its records after the header laid out
// under the union; blank records are left out.
std::string ReadAndLayOut(const std::string& text, const UnionHeader& header, std::size_t buffer) {
  UnionRecordReader reader(MemoryFile(text), Encoding::kAnsi, 0, false, buffer);
  std::string_view record;
  std::size_t commas = 0;
  if (!reader.Next(record, commas)) return {};
  UnionLayout layout(header, record);
  ByteBuffer out;
  while (reader.Next(record, commas)) {
    if (record.empty()) continue;
    // The commas counted as the record was read, and counted afresh, give the same layout.
    ByteBuffer again;
    layout.Append(record, again);
    const std::size_t before = out.size();
    layout.Append(record, commas, out);
    Check(std::string_view(again) == std::string_view(out).substr(before),
          "a record laid out with its commas counted while read or afresh is the same",
          std::string(record));
    out.append("\n", 1);
  }
  return std::string(std::string_view(out));
}

void CheckFiles(const std::vector<std::string>& files, std::size_t buffer) {
  UnionHeader header;
  for (const std::string& file : files) {
    const std::vector<std::string> records = ReferenceRecords(file);
    if (!records.empty()) header.Add(records.front());
  }
  for (const std::string& file : files) {
    const std::vector<std::string> records = ReferenceRecords(file);
    std::string expected;
    for (std::size_t i = 1; i < records.size(); ++i) {
      if (records[i].empty()) continue;
      expected += ReferenceLayout(header.Map(records.front()), header.size(), records[i]) + "\n";
    }
    Check(ReadAndLayOut(file, header, buffer) == expected,
          "each record of a file goes under the union's columns, at every buffer size", file);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const std::size_t buffer = BufferSize(input.Byte(), std::size_t{1} << 16);
  // The bytes map onto the characters that matter; '|' separates the files.
  static constexpr char kAlphabet[] = {'"', ',', 'a', 'b', '"', ',', 'c', '\n', '|', 'a', '\r'};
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
    const std::vector<std::string> reference = ReferenceFields(one);
    Check(std::equal(fields.begin(), fields.end(), reference.begin(), reference.end()),
          "a record splits into the fields of the record rules", one);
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
  // The same pieces as files, each a header and records.
  CheckFiles(headers, buffer);
  return 0;
}
