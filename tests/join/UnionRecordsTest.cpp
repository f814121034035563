/*
 * Tests the union join's record reading and field layout against tables of cases, each run at
 * several read sizes. The first suite reads a file through UnionRecordReader and checks three
 * things against the expected list: each record's text, its comma count, and whether a quote was
 * left open. The second suite takes the file's first record as its header and adds it to a
 * UnionHeader after the case's own names. It then builds a UnionLayout and appends each later
 * record twice: once with the reader's comma count and once with the overload that counts afresh.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "base/FileHandle.h"
#include "join/UnionHeader.h"
#include "join/UnionRecords.h"
#include "support/TestSupport.h"

namespace calvenor {
namespace {

using namespace std::string_literals;

// The count the reader is expected to give for any record holding a quote character. As "5\" tv,1"
// shows, a quote in the middle of a field still counts.
constexpr std::size_t kQuoted = std::string_view::npos;

struct Record {
  std::string text;
  std::size_t commas;
  bool operator==(const Record&) const = default;
};

// Lets gtest show a Record in failure messages, printing the quoted marker as "(quoted)" rather
// than as the npos value.
void PrintTo(const Record& record, std::ostream* out) {
  *out << ::testing::PrintToString(record.text) << " commas "
       << (record.commas == kQuoted ? "(quoted)" : std::to_string(record.commas));
}

// One row of the reader suite: bytes are written to the file, encoding and cr_lines go to the
// reader, and unclosed is what UnclosedQuote must return after the last record.
struct RecordsCase {
  const char* name;
  std::string bytes;
  Encoding encoding;
  bool cr_lines;
  std::vector<Record> expected;
  bool unclosed;
};

// A record of 100 commas is longer than the read sizes 1, 2, 7 and 64, so its count must survive
// being put together from many reads.
const std::string kLong(100, ',');

// Records are expected in UTF-8 whatever the file's encoding: windows-1252 0xE9 becomes C3 A9. A
// final CR without LF stays text unless cr_lines is set. An unclosed quote gets a closing quote
// appended to the last record.
const RecordsCase kCases[] = {
    {"lf_and_crlf",
     "a,b\nc\r\nd,e,f",
     Encoding::kAnsi,
     false,
     {{"a,b", 1}, {"c", 0}, {"d,e,f", 2}},
     false},
    {"blank_records",
     "\n\r\n\na",
     Encoding::kAnsi,
     false,
     {{"", 0}, {"", 0}, {"", 0}, {"a", 0}},
     false},
    {"cr_at_the_end_is_text", "a\r\nb\r", Encoding::kAnsi, false, {{"a", 0}, {"b\r", 0}}, false},
    {"quoted_break",
     "x,\"q\nr\",y\nz",
     Encoding::kAnsi,
     false,
     {{"x,\"q\nr\",y", kQuoted}, {"z", 0}},
     false},
    {"quote_inside_a_field_is_text",
     "5\" tv,1\n2",
     Encoding::kAnsi,
     false,
     {{"5\" tv,1", kQuoted}, {"2", 0}},
     false},
    {"unclosed_quote_closed_at_the_end",
     "a\n\"open\nend",
     Encoding::kAnsi,
     false,
     {{"a", 0}, {"\"open\nend\"", kQuoted}},
     true},
    {"empty_file", "", Encoding::kAnsi, false, {}, false},
    {"longer_than_every_buffer",
     kLong + "\n" + kLong,
     Encoding::kAnsi,
     false,
     {{kLong, 100}, {kLong, 100}},
     false},
    {"classic_mac", "a,b\r1,2\r", Encoding::kAnsi, true, {{"a,b", 1}, {"1,2", 1}}, false},
    {"windows_1252",
     "caf\xE9,\x80\n",
     Encoding::kWindows1252,
     false,
     {{"caf\xC3\xA9,\xE2\x82\xAC", 1}},
     false},
    {"utf16le",
     "a\0,\0b\0\n\0\"\0\n\0\"\0"s,
     Encoding::kUtf16LE,
     false,
     {{"a,b", 1}, {"\"\n\"", kQuoted}},
     false},
};

// Each case runs once per read size, which is passed as the reader's last constructor argument.
class UnionRecordsTest : public ::testing::TestWithParam<std::tuple<RecordsCase, std::size_t>> {
 protected:
  testing::Fixture fixture_;
};

// Every record whole, with its commas counted where it holds no quote, at read sizes that cut
// records, CR LF pairs and encoded characters everywhere.
TEST_P(UnionRecordsTest, HandsOutEveryRecordWhole) {
  const auto& [c, read_size] = GetParam();
  const QString path = fixture_.Write(QStringLiteral("in.csv"),
                                      QByteArray(c.bytes.data(), qsizetype(c.bytes.size())));
  UnionRecordReader reader(FileHandle::Open(path, FileHandle::Mode::kRead), c.encoding, 0,
                           c.cr_lines, read_size);
  std::vector<Record> records;
  std::string_view text;
  std::size_t commas = 0;
  while (reader.Next(text, commas)) records.push_back(Record{std::string(text), commas});
  EXPECT_EQ(records, c.expected);
  // Checked only after Next has returned false, once the whole file has been read.
  EXPECT_EQ(reader.UnclosedQuote(), c.unclosed);
}

// Names each run as case name plus read size, e.g. "classic_mac_read7".
std::string CaseName(const ::testing::TestParamInfo<std::tuple<RecordsCase, std::size_t>>& row) {
  return std::string(std::get<0>(row.param).name) + "_read" +
         std::to_string(std::get<1>(row.param));
}

// Sizes 1, 2 and 7 cut records at nearly every position, 64 is shorter than a kLong record, and 1
// << 20 holds every file in one read.
INSTANTIATE_TEST_SUITE_P(Cases, UnionRecordsTest,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values(std::size_t{1}, std::size_t{2},
                                                              std::size_t{7}, std::size_t{64},
                                                              std::size_t{1} << 20)),
                         CaseName);

// A header of `count` columns c0, c1, ..., in order or reversed, and a record of the same width
// whose fields are v0, v1, ... in the same order.
std::string Numbered(const char* prefix, std::size_t count, bool reversed) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) text += ',';
    // With reversed set, Numbered("c", 3, true) gives "c2,c1,c0", so a reversed header paired with
    // a reversed record still lines up column for column.
    text += prefix + std::to_string(reversed ? count - 1 - i : i);
  }
  return text;
}

struct LayoutCase {
  const char* name;
  std::vector<std::string> headers;  // added to the union before the file's own header
  std::string file;                  // the file: its header, then its records
  std::string expected;              // its records under the union, each ended by "\n"
};

void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

// Runs of 15, 16, 17 and 31 bytes sit on either side of the 16-byte block edges named in the case
// below.
const std::string kX15(15, 'x'), kX16(16, 'x'), kX31(31, 'x'), kY15(15, 'y'), kY16(16, 'y'),
    kZ17(17, 'z');

// Traced through other_order: the file's header c,b,a maps record 3,2,1 to c=3, b=2, a=1, giving
// "1,2,3" under the union a,b,c. In repeated_names, file columns x,id,id map X to x, the first id
// to the first id and the second to the second, giving "1,X,2".
const LayoutCase kLayoutCases[] = {
    {"other_order", {"a,b,c"}, "c,b,a\n3,2,1\n6,5,4", "1,2,3\n4,5,6\n"},
    {"absent_columns_left_empty", {"a,b,c,d"}, "d,b\n4,2\n", ",2,,4\n"},
    {"empty_fields", {"a,b,c"}, "c,b,a\n,,\n,x,\nz,,\n", ",,\n,x,\n,,z\n"},
    {"fewer_fields_than_the_header", {"a,b,c"}, "c,b,a\n3\n3,2\n", ",,3\n,2,3\n"},
    {"more_fields_than_the_header", {"a,b,c"}, "c,b,a\n3,2,1,x,y\n", "1,2,3,x,y\n"},
    {"crlf_records", {"a,b"}, "b,a\r\n2,1\r\n\r\n4,3\r\n", "1,2\n3,4\n"},
    {"repeated_names_matched_by_occurrence", {"id,x,id"}, "x,id,id\nX,1,2\n", "1,X,2\n"},
    // Commas at the last byte of a 16-byte block, the first of the next, both in one block, in
    // the last bytes of a record past its whole blocks, and a record shorter than a block.
    {"commas_at_block_edges",
     {"a,b,c"},
     "b,a,c\n" + kX15 + "," + kY16 + ",z\n" + kX16 + "," + kY15 + ",z\n" + kX15.substr(1) + ",," +
         kZ17 + "\n" + kX31 + ",y,z\nx,y,z\n",
     kY16 + "," + kX15 + ",z\n" + kY15 + "," + kX16 + ",z\n," + kX15.substr(1) + "," + kZ17 +
         "\ny," + kX31 + ",z\ny,x,z\n"},
    {"quoted_records", {"a,b"}, "b,a\n\"p,q\",1\n2,\"r\"\"s\"\n", "1,\"p,q\"\n\"r\"\"s\",2\n"},
    {"as_many_fields_as_the_quick_way_takes",
     {Numbered("c", 64, false)},
     Numbered("c", 64, true) + "\n" + Numbered("v", 64, true) + "\n",
     Numbered("v", 64, false) + "\n"},
    {"more_fields_than_the_quick_way_takes",
     {Numbered("c", 70, false)},
     Numbered("c", 70, true) + "\n" + Numbered("v", 70, true) + ",extra\n",
     Numbered("v", 70, false) + ",extra\n"},
};

// Only two read sizes here, since record splitting is covered by the suite above.
class UnionLayoutTest : public ::testing::TestWithParam<std::tuple<LayoutCase, std::size_t>> {
 protected:
  testing::Fixture fixture_;
};

// Each record read goes under the union's columns, the same whether its commas were counted as
// it was read or are counted afresh.
TEST_P(UnionLayoutTest, PutsEveryFieldUnderItsColumn) {
  const auto& [c, read_size] = GetParam();
  const QString path =
      fixture_.Write(QStringLiteral("in.csv"), QByteArray(c.file.data(), qsizetype(c.file.size())));
  UnionRecordReader reader(FileHandle::Open(path, FileHandle::Mode::kRead), Encoding::kAnsi, 0,
                           false, read_size);
  std::string_view record;
  std::size_t commas = 0;
  // The file's first record is its header; a file without one fails the test here.
  ASSERT_TRUE(reader.Next(record, commas));
  UnionHeader header;
  // The case's names are added before the file's own header so they fix the union's column order.
  for (const std::string& names : c.headers) header.Add(names);
  header.Add(record);
  // Built after the union holds every name, mapping this file's header onto the union's columns.
  UnionLayout layout(header, record);
  ByteBuffer out, afresh;
  while (reader.Next(record, commas)) {
    // Blank records, like the empty line in crlf_records, are skipped so they add no output line.
    if (record.empty()) continue;
    // This overload reuses the comma count from Next, which is npos for quoted records; the next
    // call counts commas itself.
    layout.Append(record, commas, out);
    out.append("\n", 1);
    layout.Append(record, afresh);
    afresh.append("\n", 1);
  }
  // Both buffers must equal the same text, so the counted and recounted paths agree on every case.
  EXPECT_EQ(std::string(std::string_view(out)), c.expected);
  EXPECT_EQ(std::string(std::string_view(afresh)), c.expected);
}

std::string LayoutCaseName(
    const ::testing::TestParamInfo<std::tuple<LayoutCase, std::size_t>>& row) {
  return std::string(std::get<0>(row.param).name) + "_read" +
         std::to_string(std::get<1>(row.param));
}

INSTANTIATE_TEST_SUITE_P(Cases, UnionLayoutTest,
                         ::testing::Combine(::testing::ValuesIn(kLayoutCases),
                                            ::testing::Values(std::size_t{7},
                                                              std::size_t{1} << 20)),
                         LayoutCaseName);

}  // namespace
}  // namespace calvenor
