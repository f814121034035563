// Files that readers get wrong: classic Mac line ends, quotes left open, quoted line breaks in
// the records the options look at, inputs that are not UTF-8 under a UTF-8 mark. Each row is
// joined at every tuning (reads of 1, 2, 7 bytes and the defaults), and outputs that are CSV are
// read back with Python's csv module.
#include <gtest/gtest.h>
#include <zlib.h>

#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <filesystem>
#include <random>

#include "join/JoinFixture.h"
#include "join/TextFiles.h"
#include "join/UnionHeader.h"
#include "join/Utf8Check.h"

namespace calvenor {
namespace {

using testing::Fixture;
using testing::JoinFixture;
using testing::kTuningRows;
using testing::TuningRow;
using testing::With;

// Text as UTF-16LE with its mark; `text` is ASCII.
std::string Utf16(const std::string& text) {
  // The text starts with the bytes FF FE, the UTF-16LE mark, and each ASCII char is followed by a
  // zero byte. For example, "a\r" becomes FF FE 'a' 00 '\r' 00.
  std::string bytes = "\xFF\xFE";
  for (const char c : text) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

// Text as gzip data, as `gzip -c` writes it.
std::string Gzip(const std::string& text) {
  z_stream stream{};
  // A window value of 16 + MAX_WBITS makes zlib write a gzip header and trailer instead of a zlib
  // one.
  deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // The buffer is sized from deflateBound plus some room. A single deflate with Z_FINISH is
  // therefore meant to write everything, and total_out then trims the buffer to what was written.
  std::string out(deflateBound(&stream, static_cast<uLong>(text.size())) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

struct TrickyCase {
  const char* name;
  JoinDirection direction;
  const char* options;
  // Each file is written as in/<index>.csv, so the "source" rows expect names such as 0.csv.
  std::vector<std::string> files;  // contents, in list order; named 0.csv, 1.csv, ...
  std::string expected;
  // These are indices into files; the first note's unclosed-quote list must name exactly these
  // paths, in this order.
  std::vector<int> unclosed = {};  // the files named in the unclosed-quote note
  // This is false where Python's reader cannot compare the output, such as UTF-16 output or text
  // keeping a bare CR.
  bool csv = true;                 // the output is CSV that Python's reader can check
};

const JoinDirection kV = JoinDirection::kVertical;
const JoinDirection kH = JoinDirection::kHorizontal;

// Every output line ends with CR LF whatever the input used. In pad_short_and_blank_records the
// first file is three columns wide, so "1" becomes "1,,," and a blank record ",,," before the next
// file's field. In union_repeated_name_by_occurrence, "id,v,id" maps its first id to column 1, its
// second id to column 2 and v to column 3, giving "3,5,4". skip_lines_not_records skips only the
// physical line "\"a", leaving "b\"". In the two encoding rows the same byte 0x80 comes out
// differently under each declared encoding.
const TrickyCase kTrickyCases[] = {
    // Classic Mac files.
    {"mac_header_once_after_pc",
     kV,
     "header",
     {"a,b\n5,6\n", "a,b\r1,2\r3,4\r"},
     "a,b\r\n5,6\r\n1,2\r\n3,4\r\n"},
    {"mac_first_header_once",
     kV,
     "header",
     {"a,b\r1,2\r", "a,b\r\n3,4\r\n"},
     "a,b\r\n1,2\r\n3,4\r\n"},
    {"mac_plain", kV, "", {"a,b\r1,2\r"}, "a,b\r\n1,2\r\n"},
    {"mac_without_last_cr", kV, "", {"a\rb"}, "a\r\nb\r\n"},
    {"mac_blank_lines", kV, "", {"a\r\rb\r"}, "a\r\n\r\nb\r\n"},
    {"mac_only_cr", kV, "", {"\r"}, "\r\n"},
    {"mac_with_mark", kV, "", {"\xEF\xBB\xBFh\r1\r"}, "\xEF\xBB\xBFh\r\n1\r\n"},
    {"mac_utf16", kV, "", {Utf16("a\rb\r")}, "a\r\nb\r\n"},
    {"mac_utf16_header_once", kV, "header", {"h\n1\n", Utf16("h\r2\r")}, "h\r\n1\r\n2\r\n"},
    {"mac_source_column", kV, "source", {"h\r1\r", "x\n"}, "0.csv,h\r\n0.csv,1\r\n1.csv,x\r\n"},
    {"mac_records", kV, "records", {"a,\"x\ry\"\r2\r"}, "a,\"x\ny\"\r\n2\r\n"},
    {"mac_source_and_header",
     kV,
     "source header",
     {"h\r1\r", "h\r2\r"},
     "file,h\r\n0.csv,1\r\n1.csv,2\r\n"},
    {"crlf_file_keeps_stray_cr", kV, "", {"a\rb\r\nc\r\n"}, "a\rb\r\nc\r\n", {}, false},
    {"lf_file_keeps_stray_cr", kV, "", {"a\rb\nc"}, "a\rb\r\nc\r\n", {}, false},
    {"mac_horizontal", kH, "", {"a\rb\r", "1\n2\n"}, "a,1\r\nb,2\r\n"},
    {"mac_horizontal_pad", kH, "pad", {"a,b\r1,2\r3,4\r", "x\n"}, "a,b,x\r\n1,2,\r\n3,4,\r\n"},
    {"mac_horizontal_records",
     kH,
     "records",
     {"\"p\rq\",1\r2,3\r", "z\n"},
     "\"p\nq\",1,z\r\n2,3\r\n"},
    {"mac_horizontal_utf16",
     kH,
     "",
     {"1\r2\r", Utf16("a\rb\r")},
     Utf16("1,a\r\n2,b\r\n"),
     {},
     false},
    // A quote left open is closed at the end of its file.
    {"unclosed_then_next_file",
     kV,
     "records header",
     {"a,b\n\"x,1\n", "a,b\n2,3\n"},
     "a,b\r\n\"x,1\n\"\r\n2,3\r\n",
     {0}},
    {"unclosed_without_line_end", kV, "records", {"a,\"x", "b\n"}, "a,\"x\"\r\nb\r\n", {0}},
    {"unclosed_utf16", kV, "records", {Utf16("x,\"open"), "b\n"}, "x,\"open\"\r\nb\r\n", {0}},
    {"unclosed_horizontal", kH, "records", {"\"a\nb\n", "1\n2\n"}, "\"a\nb\n\",1\r\n2\r\n", {0}},
    {"unclosed_horizontal_middle",
     kH,
     "records",
     {"1\n2\n", "x,\"y", "p\nq\n"},
     "1,x,\"y\",p\r\n2,q\r\n",
     {1}},
    // The options find records by the record rules, with or without records asked for.
    {"source_column_over_quoted_break",
     kV,
     "source",
     {"\"x\r\ny\",1\nq,2\n"},
     "0.csv,\"x\r\ny\",1\r\n0.csv,q,2\r\n"},
    {"header_once_with_quoted_break",
     kV,
     "header",
     {"a,\"b\nc\"\n1,2\n", "a,\"b\nc\"\n3,4\n"},
     "a,\"b\nc\"\r\n1,2\r\n3,4\r\n"},
    {"header_once_quoted_break_utf16",
     kV,
     "header",
     {"a,\"b\nc\"\n1\n", Utf16("a,\"b\nc\"\n2\n")},
     "a,\"b\nc\"\r\n1\r\n2\r\n"},
    {"header_once_unclosed_header", kV, "header", {"h\n1\n", "\"h\n2\n"}, "h\r\n1\r\n"},
    // Lines skipped before anything else.
    {"skip_two_lines",
     kV,
     "skip=2",
     {"# one\n# two\na\n1\n", "x\r\ny\r\nb\r\n"},
     "a\r\n1\r\nb\r\n"},
    {"skip_then_header_once",
     kV,
     "skip=1 header",
     {"junk\nh\n1\n", "junk\r\nh\r\n2\r\n"},
     "h\r\n1\r\n2\r\n"},
    {"skip_more_than_the_file", kV, "skip=5 header", {"a\nb\n", "h\n1\n"}, ""},
    {"skip_records", kV, "skip=1 records", {"\"a\nb\"\nc\n"}, "c\r\n"},
    {"skip_lines_not_records", kV, "skip=1", {"\"a\nb\"\nc\n"}, "b\"\r\nc\r\n", {}, false},
    {"skip_utf16", kV, "skip=1 header", {"x\nh\n1\n", Utf16("x\r\nh\r\n2\r\n")}, "h\r\n1\r\n2\r\n"},
    {"skip_mac", kV, "skip=1", {"x\ra\rb\r"}, "a\r\nb\r\n"},
    {"skip_source_header",
     kV,
     "skip=1 header source source-header=from",
     {"x\nh\n1\n", "y\nh\n2\n"},
     "from,h\r\n0.csv,1\r\n1.csv,2\r\n"},
    {"skip_horizontal", kH, "skip=1", {"x\na\nb\n", "y\n1\n"}, "a,1\r\nb\r\n"},
    {"skip_horizontal_pad", kH, "skip=1 pad", {"x\na,b\nc,d\n", "y\n1\n"}, "a,b,1\r\nc,d,\r\n"},
    {"source_stem", kV, "source=stem", {"a\n"}, "0,a\r\n"},
    // Short records padded to their file's width.
    {"pad_short_and_blank_records",
     kH,
     "pad",
     {"a,b,c\n1\n\n4,5\n", "x\ny\nz\nw\n"},
     "a,b,c,x\r\n1,,,y\r\n,,,z\r\n4,5,,w\r\n"},
    {"pad_short_quoted_and_long",
     kH,
     "pad records",
     {"a,b\n\"1,\"\"2\"\n1,2,3\n\"p\nq\"\n", "x\ny\nz\nw\n"},
     "a,b,x\r\n\"1,\"\"2\",,y\r\n1,2,3,z\r\n\"p\nq\",,w\r\n"},
    {"pad_short_semicolons_utf16",
     kH,
     "pad",
     {"a;b\n1\n", Utf16("x\ny\n")},
     Utf16("a;b,x\r\n1;,y\r\n"),
     {},
     false},
    // A record longer than the read buffers, whose quoted delimiters span several reads.
    {"pad_short_long_quoted_record",
     kH,
     "pad",
     {"a,b,c\n\"" + std::string(40, 'p') + ",q;r,s" + std::string(40, 't') + "\"\n", "x\ny\n"},
     "a,b,c,x\r\n\"" + std::string(40, 'p') + ",q;r,s" + std::string(40, 't') + "\",,,y\r\n"},
    {"pad_short_tabs_after_ended_file",
     kH,
     "pad",
     {"h\n", "a\tb\tc\n1\n\n", "x\ny\nz\n"},
     "h,a\tb\tc,x\r\n,1\t\t,y\r\n,\t\t,z\r\n",
     {},
     false},
    {"pad_short_without_pad_stays", kH, "", {"a,b\n1\n", "x\ny\n"}, "a,b,x\r\n1,y\r\n", {}, false},
    // Files without a mark read in a declared encoding; a mark still decides for its file.
    {"latin1_to_utf8", kV, "encoding=latin1", {"caf\xe9\n\x80\n"}, "caf\xc3\xa9\r\n\xc2\x80\r\n"},
    {"windows1252_to_utf8",
     kV,
     "encoding=windows-1252",
     {"caf\xe9\n\x80\n"},
     "caf\xc3\xa9\r\n\xe2\x82\xac\r\n"},
    {"windows1252_with_bom_and_header",
     kV,
     "encoding=windows-1252 bom header",
     {"h\n\xe9\n", "\xEF\xBB\xBFh\n\xc3\xa9\n"},
     "\xEF\xBB\xBFh\r\n\xc3\xa9\r\n\xc3\xa9\r\n"},
    {"utf16le_without_mark",
     kV,
     "encoding=utf-16le",
     {std::string("a\0\r\0b\0\r\0", 8)},
     "a\r\nb\r\n"},
    {"utf16be_without_mark_skip",
     kV,
     "encoding=utf-16be skip=1",
     {std::string("\0x\0\n\0y\0\n", 8), "\xEF\xBB\xBFq\nz\n"},
     "y\r\nz\r\n"},
    {"latin1_horizontal_pad",
     kH,
     "encoding=latin1 pad",
     {"\xe9,b\n", "1\n2\n"},
     "\xc3\xa9,b,1\r\n,,2\r\n"},
    // Gzip files, whatever their name, read as the text they hold.
    {"gzip_header_once", kV, "header", {Gzip("a,b\n1,2\n"), "a,b\n3,4\n"}, "a,b\r\n1,2\r\n3,4\r\n"},
    {"gzip_members", kV, "", {Gzip("a\n") + Gzip("b\n")}, "a\r\nb\r\n"},
    {"gzip_horizontal_pad",
     kH,
     "pad",
     {Gzip("x,y\n1,2\n3,4\n"), "p\n"},
     "x,y,p\r\n1,2,\r\n3,4,\r\n"},
    {"gzip_utf16_mac", kV, "", {Gzip(Utf16("a\rb\r"))}, "a\r\nb\r\n"},
    {"gzip_union_skip",
     kV,
     "union skip=1",
     {Gzip("#\na,b\n1,2\n"), "#\nb\n3\n"},
     "a,b\r\n1,2\r\n,3\r\n"},
    {"gzip_empty", kV, "", {Gzip(""), "z\n"}, "z\r\n"},
    // Headers aligned by name.
    {"union_order_and_membership",
     kV,
     "union",
     {"id,name\n1,ann\n", "name,zip,id\r\nbob,75,2\r\n", "zip\n80\n"},
     "id,name,zip\r\n1,ann,\r\n2,bob,75\r\n,,80\r\n"},
    {"union_quoted_names_and_breaks",
     kV,
     "union",
     {"\"a,b\",c\n1,2\n", "c,\"a,b\"\n\"x\ny\",3\n"},
     "\"a,b\",c\r\n1,2\r\n3,\"x\ny\"\r\n"},
    {"union_repeated_name_by_occurrence",
     kV,
     "union",
     {"id,id\n1,2\n", "id,v,id\n3,4,5\n"},
     "id,id,v\r\n1,2,\r\n3,5,4\r\n"},
    {"union_short_long_and_blank_records",
     kV,
     "union",
     {"a,b\n1\n\n2,3,4\n"},
     "a,b\r\n1,\r\n2,3,4\r\n"},
    {"union_source_and_mark",
     kV,
     "union source bom",
     {"\xEF\xBB\xBF"
      "a\n1\n",
      Utf16("b\r\n2\r\n"), "", "a\n"},
     "\xEF\xBB\xBF"
     "file,a,b\r\n0.csv,1,\r\n1.csv,,2\r\n"},
    {"union_mac_and_skip",
     kV,
     "union skip=1",
     {"#\ra,b\r1,2\r", "#\nb\n3\n"},
     "a,b\r\n1,2\r\n,3\r\n"},
    {"union_unclosed_quote", kV, "union", {"a\n\"x\n", "a\n2\n"}, "a\r\n\"x\n\"\r\n2\r\n", {0}},
    // Empty and header-only files.
    {"empty_and_header_only",
     kV,
     "header source",
     {"", "h\n", "h\r\n1\r\n"},
     "file,h\r\n2.csv,1\r\n"},
};

class TrickyFilesTest : public JoinFixture,
                        public ::testing::WithParamInterface<std::tuple<TrickyCase, TuningRow>> {
 protected:
  // Reads the output with Python's csv module and compares it with the expected bytes read
  // the same way: both must parse, to the same records.
  void CheckWithPython(const std::string& expected) {
    const QString expected_path =
        fixture_.Write(QStringLiteral("expected.csv"), QByteArray::fromStdString(expected));
    // newline='' hands quoted line breaks to csv unchanged, utf-8-sig drops a leading UTF-8 mark,
    // and strict=True turns bad quoting into an exception. The exit code is 0 only when both files
    // parse to equal rows.
    const char* script =
        "import csv,sys\n"
        "def rows(p):\n"
        "  with open(p, newline='', encoding='utf-8-sig') as f:\n"
        "    return list(csv.reader(f, strict=True))\n"
        "a, b = rows(sys.argv[1]), rows(sys.argv[2])\n"
        "sys.exit(0 if a == b else 1)\n";
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"), QString::fromLatin1(script), Output(), expected_path});
    // This fails when python3 cannot be started or does not finish within 60 seconds.
    ASSERT_TRUE(python.waitForFinished(60000)) << "python3 is needed for this test";
    // A parse error's traceback appears on standard error and is shown with the failure.
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
  }
};

TEST_P(TrickyFilesTest, JoinsEveryRecordInItsPlace) {
  const auto& [c, row] = GetParam();
  // The tuning is set both on the fixture and on the command before the join starts.
  tuning_ = row.tuning;
  // With turns the option words of the row, such as "skip=1 header", into CsvOptions.
  const CsvOptions options = With(c.options);
  command_.SetTuning(tuning_);
  // Each parameter gets a new host, so earlier messages, reports and notes cannot leak into this
  // check.
  host_ = testing::FakeJoinHost();
  host_.direction = c.direction;
  // The separator is a comma, which is why horizontal rows put commas between the files' fields.
  host_.separator = SeparatorChoice{.mode = SeparatorMode::kComma};
  host_.csv = options;
  host_.folder = fixture_.MakeFolder(QStringLiteral("out"));
  for (std::size_t i = 0; i < c.files.size(); ++i) {
    host_.entries.append(
        fixture_.Write(QStringLiteral("in/%1.csv").arg(i), QByteArray::fromStdString(c.files[i])));
  }
  result_ = command_.StartJoining(host_, host_);
  const std::string output = Fixture::Read(Output()).toStdString();
  EXPECT_EQ(output, c.expected);
  // A single "Done." and no reports mean that no file was counted as unreadable.
  EXPECT_EQ(host_.messages, std::vector<QString>{QStringLiteral("Done.")});
  EXPECT_TRUE(host_.reports.empty());
  QStringList unclosed;
  for (const int i : c.unclosed) unclosed.append(host_.entries[i]);
  // Only the first note's unclosed-quote list is checked; with no notes the list is empty, which
  // matches rows whose unclosed list is empty.
  const QStringList noted = host_.notes.empty() ? QStringList() : host_.notes[0].unclosed_quote;
  EXPECT_EQ(noted, unclosed);
  // Python runs once per case, on the tuning row whose read_chunk is 0, rather than once for every
  // tuning.
  if (c.csv && row.tuning.read_chunk == 0) CheckWithPython(c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrickyFilesTest,
    ::testing::Combine(::testing::ValuesIn(kTrickyCases), ::testing::ValuesIn(kTuningRows)),
    [](const ::testing::TestParamInfo<std::tuple<TrickyCase, TuningRow>>& row_info) {
      std::string name =
          std::string(std::get<0>(row_info.param).name) + "_" + std::get<1>(row_info.param).name;
      // Test names may hold only letters, digits and underscores, so every other char becomes '_'.
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

// Files whose headers differ in order and membership, with quoted names, commas and breaks,
// against the union Python's csv module makes of them.
TEST_F(JoinFixture, UnionMatchesAnIndependentReader) {
  // The fixed seed makes the same six files on every run.
  std::mt19937 random(18);
  // "id" appears twice, so a repeated name must be matched by occurrence. "\"a,b\"" is a quoted
  // name holding a comma.
  const std::vector<std::string> names = {"id", "name", "\"a,b\"", "city", "zip", "id"};
  // The values cover an empty field, a quoted comma, a quoted line break, UTF-8 bytes and a
  // doubled quote.
  const std::vector<std::string> values = {"1",           "",         "\"x,y\"", "\"line\nbreak\"",
                                           "caf\xC3\xA9", "\"q\"\"\""};
  host_ = testing::FakeJoinHost();
  host_.csv.union_headers = true;
  host_.folder = fixture_.MakeFolder(QStringLiteral("out"));
  for (int f = 0; f < 6; ++f) {
    std::vector<std::string> header = names;
    std::shuffle(header.begin(), header.end(), random);
    // The shuffled names are cut to 1 + random() % 6 of them, so each file keeps between one and
    // all six.
    header.resize(1 + random() % header.size());
    std::string text;
    for (std::size_t i = 0; i < header.size(); ++i) text += (i > 0 ? "," : "") + header[i];
    text += "\r\n";
    for (int r = 0; r < 200; ++r) {
      for (std::size_t i = 0; i < header.size(); ++i) {
        text += (i > 0 ? "," : "") + values[random() % values.size()];
      }
      // Each record picks LF or CR LF by chance, so line ends are mixed within one file.
      text += random() % 2 == 0 ? "\n" : "\r\n";
    }
    host_.entries.append(
        fixture_.Write(QStringLiteral("in/%1.csv").arg(f), QByteArray::fromStdString(text)));
  }
  // The same inputs are joined again under every tuning, and each output is checked by the script.
  for (const TuningRow& row : kTuningRows) {
    SCOPED_TRACE(row.name);
    command_.SetTuning(row.tuning);
    command_.StartJoining(host_, host_);
    const std::filesystem::path script =
        std::filesystem::path(CALVENOR_TESTS_DIR) / "join" / "union_check.py";
    QProcess python;
    python.start(QStringLiteral("python3"),
                 QStringList{QString::fromStdString(script.string()), Output()} + host_.entries);
    ASSERT_TRUE(python.waitForFinished(60000)) << "python3 is needed for this test";
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardOutput().toStdString();
  }
}

TEST(HeaderDifferenceTest, NamesTheColumnsThatDiffer) {
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"id,name", "ID,Name", "extra: ID, Name; missing: id, name"},
      {"id,name", "id,name,zip", "extra: zip"},
      {"id,name,zip", "id,zip", "missing: name"},
      {"id,name", "name,id", "same columns in another order"},
      {"id,\"a,b\"", "\"a,b\",id", "same columns in another order"},
      {"id", "id,id", "extra: id"},
  };
  for (const auto& [first, header, text] : cases) {
    EXPECT_EQ(DescribeHeaderDifference(first, header), text) << first << " / " << header;
  }
}

// A damaged gzip file is reported like an unreadable one, and the join goes on.
TEST_F(JoinFixture, DamagedGzipIsReportedAndTheJoinGoesOn) {
  // Three broken forms of one gzip file are tried: only its first 10 bytes, its last 4 bytes
  // removed, and one byte in the middle with bits flipped by XOR.
  const std::string whole = Gzip(std::string(100000, 'x') + "\n");
  std::string damaged = whole;
  damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x55);
  for (const std::string& bad : {whole.substr(0, 10), whole.substr(0, whole.size() - 4), damaged}) {
    // The broken file sits between two good ones, so the records before it and after it must both
    // appear.
    const std::string output = Join({"a\n", bad, "b\n"}, JoinDirection::kVertical);
    EXPECT_EQ(host_.reports.size(), 1u);
    // The first good file's line opens the output and the last good file's line closes it, so
    // nothing from the broken file is placed around them.
    EXPECT_EQ(output.substr(0, 3), "a\r\n");
    EXPECT_EQ(output.substr(output.size() - 3), "b\r\n");
    EXPECT_EQ(host_.messages.back(), QStringLiteral("Done."));
  }
}

// A UTF-8 mark over bytes in another encoding is refused before anything is written.
class BomRefusalTest : public JoinFixture {};

TEST_F(BomRefusalTest, RefusesInputThatIsNotUtf8) {
  host_ = testing::FakeJoinHost();
  host_.csv = With("bom");
  host_.folder = fixture_.MakeFolder(QStringLiteral("out"));
  // l1.csv holds the byte 0xE9 on its own, which is not well-formed UTF-8.
  host_.entries = {fixture_.Write(QStringLiteral("ok.csv"), "a\n"),
                   fixture_.Write(QStringLiteral("l1.csv"), "a\ncaf\xe9\n")};
  result_ = command_.StartJoining(host_, host_);
  EXPECT_EQ(result_.outcome, JoinOutcome::kRefused);
  // The single message names the second file, the one that is not UTF-8.
  EXPECT_EQ(host_.messages, std::vector<QString>{NotUtf8Message(host_.entries[1])});
  // A refusal writes nothing, so no output file exists.
  EXPECT_FALSE(QFileInfo::exists(Output()));

  // UTF-8 text, with or without its mark, and UTF-16 are joined.
  host_.messages.clear();
  host_.entries = {
      fixture_.Write(QStringLiteral("u8.csv"), "caf\xc3\xa9\n"),
      fixture_.Write(QStringLiteral("m8.csv"), "\xEF\xBB\xBF\xe2\x82\xac\n"),
      fixture_.Write(QStringLiteral("u16.csv"), QByteArray::fromStdString(Utf16("z\n")))};
  result_ = command_.StartJoining(host_, host_);
  EXPECT_EQ(result_.outcome, JoinOutcome::kDone);
  // The output starts with one UTF-8 mark, from the "bom" option. The mark at the start of m8.csv
  // is not repeated, and the UTF-16 file comes out as UTF-8.
  EXPECT_EQ(Fixture::Read(Output()).toStdString(),
            "\xEF\xBB\xBF"
            "caf\xc3\xa9\r\n\xe2\x82\xac\r\nz\r\n");
}

struct Utf8Row {
  const char* name;
  std::string bytes;
  bool valid;
};

class Utf8CheckTest : public ::testing::TestWithParam<Utf8Row> {};

// Fed whole and a byte at a time, so that sequences cross the pieces.
TEST_P(Utf8CheckTest, TellsWellFormedText) {
  const Utf8Row& row = GetParam();
  Utf8Check whole;
  whole.Feed(reinterpret_cast<const unsigned char*>(row.bytes.data()), row.bytes.size());
  // Finish gives the verdict, so a sequence cut off at the end, as in "abc\xe2\x82", is only
  // refused there.
  EXPECT_EQ(whole.Finish(), row.valid);
  Utf8Check bytewise;
  for (const char c : row.bytes) {
    const auto b = static_cast<unsigned char>(c);
    // Feeding one byte at a time splits every multi-byte sequence across calls, so the check must
    // carry a partial sequence between them.
    bytewise.Feed(&b, 1);
  }
  EXPECT_EQ(bytewise.Finish(), row.valid);
}

INSTANTIATE_TEST_SUITE_P(Rows, Utf8CheckTest,
                         ::testing::Values(Utf8Row{"empty", "", true},
                                           Utf8Row{"ascii", "plain text, long enough", true},
                                           Utf8Row{"two_bytes", "caf\xc3\xa9", true},
                                           Utf8Row{"three_bytes", "\xe2\x82\xac", true},
                                           Utf8Row{"four_bytes", "\xf0\x9f\x98\x80", true},
                                           Utf8Row{"latin1", "caf\xe9", false},
                                           Utf8Row{"cut_at_the_end", "abc\xe2\x82", false},
                                           Utf8Row{"overlong", "\xc0\xaf", false},
                                           Utf8Row{"overlong_three", "\xe0\x80\xaf", false},
                                           Utf8Row{"surrogate", "\xed\xa0\x80", false},
                                           Utf8Row{"past_the_last", "\xf4\x90\x80\x80", false},
                                           Utf8Row{"stray_continuation", "abcdefgh\x80", false}),
                         [](const ::testing::TestParamInfo<Utf8Row>& row_info) {
                           return std::string(row_info.param.name);
                         });

struct MacRow {
  const char* name;
  std::string bytes;
  bool mac;
};

class ClassicMacTest : public ::testing::TestWithParam<MacRow> {};

TEST_P(ClassicMacTest, FirstLoneCrAndNoLineFeed) {
  Fixture fixture;
  const QString path =
      fixture.Write(QStringLiteral("f.csv"), QByteArray::fromStdString(GetParam().bytes));
  // cr_lines is true only when the first line end is a lone CR and no LF follows anywhere. So
  // "a\rb\n" and a lone CR before a CR LF are not Mac files, while a UTF-8 mark before the text
  // does not prevent detection.
  SniffedFile opened = OpenTextFile(path);
  EXPECT_EQ(opened.sniffed.cr_lines, GetParam().mac);
}

// An LF far past the look at the start still makes an ordinary file.
const std::string kLateLf = "a\r" + std::string(200000, 'x') + "\n";
// The same length ending in CR, with no LF at all, still counts as a Mac file.
const std::string kLongMac = "a\r" + std::string(200000, 'x') + "\r";
// The first line end at the edge of the first few kilobytes, which a short look settles alone:
// a CR as the look's last byte may be half of a CR LF; a first line longer than the look.
const std::string kCrAtLookEdge = std::string(4095, 'x') + "\r" + "y\r";
// Here the LF is byte 4097, just past the CR that ends the first 4096 bytes, so the two form one
// CR LF.
const std::string kCrLfAcrossLookEdge = std::string(4095, 'x') + "\r\n" + "y\r";
// The first line end comes after 5000 chars, past the first 4096 bytes.
const std::string kLongFirstLine = std::string(5000, 'x') + "\r" + "y\r";
// The same 5000-char first line ends with an LF, so the lone CR later on does not make it a Mac
// file.
const std::string kLongFirstLineLf = std::string(5000, 'x') + "\n" + "y\r";

INSTANTIATE_TEST_SUITE_P(
    Rows, ClassicMacTest,
    ::testing::Values(MacRow{"empty", "", false}, MacRow{"no_line_end", "abc", false},
                      MacRow{"lf", "a\nb\n", false}, MacRow{"crlf", "a\r\nb\r\n", false},
                      MacRow{"cr", "a\rb\r", true}, MacRow{"only_cr", "\r", true},
                      MacRow{"cr_then_lf", "a\rb\n", false},
                      MacRow{"crlf_then_cr", "a\r\nb\rc", false}, MacRow{"late_lf", kLateLf, false},
                      MacRow{"long_mac", kLongMac, true}, MacRow{"utf16_cr", Utf16("a\rb\r"), true},
                      MacRow{"cr_at_look_edge", kCrAtLookEdge, true},
                      MacRow{"crlf_across_look_edge", kCrLfAcrossLookEdge, false},
                      MacRow{"long_first_line", kLongFirstLine, true},
                      MacRow{"long_first_line_lf", kLongFirstLineLf, false},
                      MacRow{"utf16_long_first_line", Utf16(std::string(3000, 'x') + "\ry\r"),
                             true},
                      MacRow{"utf16_crlf", Utf16("a\r\nb"), false},
                      MacRow{"mark_then_cr",
                             "\xEF\xBB\xBF"
                             "a\rb",
                             true}),
    [](const ::testing::TestParamInfo<MacRow>& row_info) {
      return std::string(row_info.param.name);
    });

}  // namespace
}  // namespace calvenor
