#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "base/FileHandle.h"
#include "join/UnionRecords.h"
#include "support/TestSupport.h"

namespace calvenor {
namespace {

using namespace std::string_literals;

constexpr std::size_t kQuoted = std::string_view::npos;

struct Record {
  std::string text;
  std::size_t commas;
  bool operator==(const Record&) const = default;
};

void PrintTo(const Record& record, std::ostream* out) {
  *out << ::testing::PrintToString(record.text) << " commas "
       << (record.commas == kQuoted ? "(quoted)" : std::to_string(record.commas));
}

struct RecordsCase {
  const char* name;
  std::string bytes;
  Encoding encoding;
  bool cr_lines;
  std::vector<Record> expected;
  bool unclosed;
};

const std::string kLong(100, ',');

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
  EXPECT_EQ(reader.UnclosedQuote(), c.unclosed);
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<RecordsCase, std::size_t>>& row) {
  return std::string(std::get<0>(row.param).name) + "_read" +
         std::to_string(std::get<1>(row.param));
}

INSTANTIATE_TEST_SUITE_P(Cases, UnionRecordsTest,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values(std::size_t{1}, std::size_t{2},
                                                              std::size_t{7}, std::size_t{64},
                                                              std::size_t{1} << 20)),
                         CaseName);

}  // namespace
}  // namespace calvenor
