/*
 * Checks how text files are split into lines. ReadLines and FirstLine both open a path with
 * OpenTextFile, hand the file and its sniffed encoding and mark size to a LineReader, then call
 * HasLine before each AppendLine. The same cases run at several buffer sizes and output forms. The
 * standalone ReadFirstRecord is compared with the reader's first line, and TextFiles is shown
 * taking its output class from the class set last.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/ErrorReport.h"
#include "base/Failures.h"
#include "join/FirstRecord.h"
#include "join/LineReader.h"
#include "join/TextFiles.h"
#include "support/TestSupport.h"

namespace calvenor {
namespace {

using testing::Fixture;

// Returns every line the reader gives, in order, decoded and re-encoded into `form`; `buffer` sets
// the reader's buffer size.
std::vector<std::string> ReadLines(const QString& path, OutputForm form, std::size_t buffer,
                                   bool empty_is_one_line = true) {
  SniffedFile opened = OpenTextFile(path);
  // The file is moved into the reader, so `opened` is not used for reading after this.
  LineReader reader(
      std::move(opened.file), opened.sniffed.encoding, opened.sniffed.mark_size, form,
      LineReader::Options{.empty_is_one_line = empty_is_one_line, .buffer_size = buffer});
  std::vector<std::string> lines;
  while (reader.HasLine()) {
    // A new string each round keeps one line per entry of `lines`.
    std::string line;
    reader.AppendLine(line);
    lines.push_back(line);
  }
  return lines;
}

struct LineCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;  // as UTF-8
};

// One line rule for every encoding: CR LF or lone LF ends a line, a lone CR is text.
const std::vector<LineCase> kLineCases = {
    {"crlf lines", "a\r\nb\r\n", {"a", "b"}},
    {"lf lines", "a\nb\n", {"a", "b"}},
    {"last line without terminator", "a\r\nb", {"a", "b"}},
    {"lone cr is text", "a\rb\r\nc", {"a\rb", "c"}},
    {"cr before crlf stays", "a\r\r\n", {"a\r"}},
    {"cr at the very end is text", "a\r", {"a\r"}},
    {"blank lines kept", "\r\n\r\nx\r\n\r\n", {"", "", "x", ""}},
    {"empty file is one empty line", "", {""}},
    {"long line",
     std::string(100, 'x') + "\r\n" + std::string(33, 'y'),
     {std::string(100, 'x'), std::string(33, 'y')}},
    {"utf8 mark with lf lines",
     "\xEF\xBB\xBF"
     "a\nb\n",
     {"a", "b"}},
    {"utf8 mark with crlf lines",
     "\xEF\xBB\xBF"
     "a\r\nb\r\n",
     {"a", "b"}},
    {"utf8 mark alone", "\xEF\xBB\xBF", {""}},
    {"utf16 mark alone", "\xFF\xFE", {""}},
    {"utf16le crlf",
     std::string("\xFF\xFE"
                 "a\0\r\0\n\0\xE9\0",
                 10),
     {"a", "\xC3\xA9"}},
    {"utf16be lf", std::string("\xFE\xFF\0a\0\n\0b", 8), {"a", "b"}},
    {"utf16le lone cr",
     std::string("\xFF\xFE"
                 "a\0\r\0b\0",
                 8),
     {"a\rb"}},
    {"utf32le",
     std::string("\xFF\xFE\0\0"
                 "a\0\0\0\n\0\0\0b\0\0\0",
                 16),
     {"a", "b"}},
};

TEST(LineReader, SplitsByOneRuleAtEveryBufferSize) {
  Fixture fixture;
  for (const LineCase& c : kLineCases) {
    const QString path =
        fixture.Write(QStringLiteral("in.txt"), QByteArray::fromStdString(c.bytes));
    // Buffers of 1, 2 and 7 bytes make reads end inside CR LF pairs, byte order marks and UTF-16
    // or UTF-32 units; 65536 bytes holds every case in one read.
    for (const std::size_t buffer :
         {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{1} << 16}) {
      SCOPED_TRACE(std::string(c.name) + ", buffer " + std::to_string(buffer));
      EXPECT_EQ(ReadLines(path, OutputForm::kUtf8, buffer), c.lines);
    }
  }
}

TEST(LineReader, WritesUtf16WhenAskedAndKeepsLegacyAnsiBytes) {
  Fixture fixture;
  const QString path = fixture.Write(QStringLiteral("a.txt"), "caf\xE9\r\nok");
  // With no mark, the file is read as legacy ANSI. Each byte becomes one UTF-16LE unit with a zero
  // high byte, so 0xE9 becomes E9 00, and a 3-byte buffer cuts the read just before it.
  EXPECT_EQ(
      ReadLines(path, OutputForm::kUtf16LE, 3),
      (std::vector<std::string>{std::string("c\0a\0f\0\xE9\0", 8), std::string("o\0k\0", 4)}));
  // Into UTF-8 the ANSI bytes pass unchanged.
  EXPECT_EQ(ReadLines(path, OutputForm::kUtf8, 3), (std::vector<std::string>{"caf\xE9", "ok"}));
}

// With empty_is_one_line off, a zero-byte file gives no line at all, instead of the single empty
// line of the kLineCases entry.
TEST(LineReader, EmptyFileGivesNoLineWhenTheCallerSaysSo) {
  Fixture fixture;
  EXPECT_TRUE(
      ReadLines(fixture.Write(QStringLiteral("e"), ""), OutputForm::kUtf8, 7, false).empty());
}

// The first line (or record) as the line reader gives it, into UTF-8.
std::string FirstLine(const QString& path, bool records) {
  // Unlike ReadLines, this also passes `records` and the sniffed cr_lines, matching what
  // ReadFirstRecord gets from `sniffed`.
  SniffedFile opened = OpenTextFile(path);
  LineReader reader(std::move(opened.file), opened.sniffed.encoding, opened.sniffed.mark_size,
                    OutputForm::kUtf8,
                    LineReader::Options{.empty_is_one_line = true,
                                        .buffer_size = 7,
                                        .records = records,
                                        .cr_lines = opened.sniffed.cr_lines});
  std::string line;
  if (reader.HasLine()) reader.AppendLine(line);
  return line;
}

// The header comparisons read a file's first record on their own; it is the line the reader
// gives, whatever the file's line ends, encoding and quoting, and wherever its reads are cut.
TEST(FirstRecord, IsTheFirstLineTheReaderGives) {
  Fixture fixture;
  std::vector<LineCase> cases = kLineCases;
  // 65536 bytes; substr(1) leaves 65535, so the CR that follows is the last byte of the first 64
  // KiB and its LF is the first byte after it.
  const std::string long_line(std::size_t{64} << 10, 'x');
  // The expected lines stay empty because these cases are only checked against FirstLine, not
  // against a fixed list.
  cases.push_back({"crlf across the first read", long_line.substr(1) + "\r\nb", {}});
  cases.push_back({"cr at the end of the first read", long_line.substr(1) + "\r", {}});
  cases.push_back({"classic mac", "a,b\rc\r", {}});
  cases.push_back({"quoted break", "\"a\nb\",c\r\nd", {}});
  cases.push_back({"utf16 unpaired surrogate before a final cr",
                   std::string("\xFF\xFE"
                               "a\0\x00\xD8\r\0",
                               8),
                   {}});
  for (const LineCase& c : cases) {
    const QString path =
        fixture.Write(QStringLiteral("in.txt"), QByteArray::fromStdString(c.bytes));
    // Each case runs with and without record parsing; "quoted break" is where the two differ.
    for (const bool records : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (records ? ", records" : ""));
      SniffedFile opened = OpenTextFile(path);
      // Only the record's text is compared with the reader's line.
      EXPECT_EQ(ReadFirstRecord(opened.file, opened.sniffed, records).text,
                FirstLine(path, records));
    }
  }
}

// Each SetFileClass call replaces the class before it: a UTF-16 file gives kUnicode, then a UTF-8
// file with a mark gives kAnsi.
TEST(TextFiles, TheLastFileOpenedDecidesTheOutputClass) {
  Fixture fixture;
  TextFiles files;
  const QString utf16 = fixture.Write(QStringLiteral("w.txt"), QByteArray("\xFF\xFEx\0\n\0y\0", 8));
  const QString utf8 = fixture.Write(QStringLiteral("u.txt"), "\xEF\xBB\xBFp\r\nq\r\n");
  files.SetFileClass(ClassOf(OpenTextFile(utf16).sniffed.encoding));
  EXPECT_EQ(files.OutputClass(), EncodingClass::kUnicode);
  files.SetFileClass(ClassOf(OpenTextFile(utf8).sniffed.encoding));
  EXPECT_EQ(files.OutputClass(), EncodingClass::kAnsi);
  // Opening a path that does not exist throws StepFailure instead of returning a file.
  EXPECT_THROW(OpenTextFile(fixture.Path(QStringLiteral("missing"))), StepFailure);
}

}  // namespace
}  // namespace calvenor
