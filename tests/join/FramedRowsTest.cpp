#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Failures.h"
#include "join/FramedRows.h"
#include "join/LineReader.h"
#include "support/TestSupport.h"

namespace calvenor {
namespace {

using testing::Fixture;

// A row as the frames it is written in: a long row is written away in several.
using FramedRow = std::vector<std::string>;

std::string Frame(const std::vector<FramedRow>& rows) {
  ByteBuffer out;
  for (const FramedRow& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      const std::size_t at = OpenFrame(out);
      out.append(row[i]);
      CloseFrame(out, at, i + 1 == row.size());
    }
  }
  return std::string(std::string_view(out));
}

// Reads every row of the framed file `bytes` with reads of `buffer` bytes.
std::vector<std::string> ReadRows(const std::string& bytes, std::size_t buffer) {
  Fixture fixture;
  const QString path = fixture.Write(QStringLiteral("rows"), QByteArray::fromStdString(bytes));
  LineReader reader(FileHandle::Open(path, FileHandle::Mode::kRead), Encoding::kAnsi, 0,
                    OutputForm::kUtf8,
                    LineReader::Options{.empty_is_one_line = false,
                                        .buffer_size = buffer,
                                        .records = false,
                                        .framed = true,
                                        .cr_lines = false});
  std::vector<std::string> rows;
  while (reader.HasLine()) {
    std::string row;
    reader.AppendLine(row);
    rows.push_back(row);
  }
  return rows;
}

class FramedRowsTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(FramedRowsTest, RowsComeBackWholeWhateverTheyHold) {
  const std::vector<FramedRow> rows = {
      {"a,b"},
      {""},
      {"line\nfeed", ",\r\n,", "\r"},
      {std::string(300, 'x'), "", "tail"},
      {std::string("\0\x01\xFF\n", 4)},
      {"", ""},
  };
  std::vector<std::string> expected;
  for (const FramedRow& row : rows) {
    std::string whole;
    for (const std::string& piece : row) whole += piece;
    expected.push_back(whole);
  }
  EXPECT_EQ(ReadRows(Frame(rows), GetParam()), expected);
}

// A file that ends between rows has the rows before; one that ends inside a row (in a header,
// in a frame's bytes, or after a frame that is not the row's last) is a failure that says so.
TEST_P(FramedRowsTest, AFileCutInsideARowFails) {
  const std::string whole = Frame({{"ab"}, {"c", "de"}});
  const std::vector<std::string> first = {"ab"};
  for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    const std::string bytes = whole.substr(0, cut);
    if (cut == 0) {
      EXPECT_EQ(ReadRows(bytes, GetParam()), std::vector<std::string>());
    } else if (cut == kFrameHeaderSize + 2) {
      EXPECT_EQ(ReadRows(bytes, GetParam()), first);
    } else if (cut == whole.size()) {
      EXPECT_EQ(ReadRows(bytes, GetParam()), (std::vector<std::string>{"ab", "cde"}));
    } else {
      try {
        ReadRows(bytes, GetParam());
        ADD_FAILURE() << "no failure";
      } catch (const StepFailure& failure) {
        EXPECT_NE(std::string(failure.what()).find("the file ends inside a row"), std::string::npos)
            << failure.what();
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Reads, FramedRowsTest, ::testing::Values(1, 2, 7, 64, 65536),
                         [](const ::testing::TestParamInfo<std::size_t>& row) {
                           return "Buffer" + std::to_string(row.param);
                         });

// The length is little-endian over all eight bytes, so lengths past 4 GiB survive.
TEST(FrameHeaderTest, ReadsWhatIsWritten) {
  const unsigned char bytes[kFrameHeaderSize] = {1, 2, 3, 4, 5, 6, 7, 8, 1};
  const FrameHeader header = ParseFrameHeader(bytes);
  EXPECT_EQ(header.length, 0x0807060504030201u);
  EXPECT_TRUE(header.last_of_row);
  ByteBuffer out;
  const std::size_t at = OpenFrame(out);
  out.append(std::string(258, 'z'));
  CloseFrame(out, at, false);
  const FrameHeader written = ParseFrameHeader(reinterpret_cast<const unsigned char*>(out.data()));
  EXPECT_EQ(written.length, 258u);
  EXPECT_FALSE(written.last_of_row);
}

}  // namespace
}  // namespace calvenor
