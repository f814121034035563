/*
 * Tests of the CSV join options, comparing output bytes with expected ones. Each case writes its
 * files into a fixture, points a fake host at them with the chosen options and runs a join
 * command, then checks the joined file and the host's messages, reports and notes. Vertical cases
 * cover header once, byte order mark, source column and records with quoted line breaks;
 * horizontal cases cover padding to a file's sniffed field count and pairing records. Further
 * tests cover the notes message, source column quoting, delimiter sniffing, record reading across
 * buffer edges, agreement with Python's csv module, and padding against a byte-by-byte field
 * count.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include "join/FakeJoinHost.h"
#include "join/JoinCommand.h"
#include "join/JoinFixture.h"
#include "join/LineReader.h"
#include "join/RecordScanner.h"
#include "join/ShortRecords.h"
#include "support/TestSupport.h"

namespace calvenor {
namespace {

using testing::FakeJoinHost;
using testing::Fixture;
using testing::With;

// Text as UTF-16LE with its mark; `text` is ASCII.
std::string Utf16(const std::string& text) {
  // FF FE is the UTF-16 little-endian mark; each ASCII byte then gets a zero high byte, so "ab"
  // becomes FF FE 61 00 62 00.
  std::string bytes = "\xFF\xFE";
  for (const char c : text) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

struct OptionCase {
  const char* name;
  // Words such as "bom header" or "header source records", turned into CsvOptions by With.
  const char* options;
  std::vector<std::string> files;  // contents, in list order; named 0.csv, 1.csv, ...
  std::string expected;
};

// Each Join builds a new host, while the fixture and the command object last for the whole test,
// so a test may join several times in a row.
class CsvOptionsTest : public ::testing::Test {
 protected:
  // Writes the files, joins them with `options` and returns the output bytes.
  std::string Join(const std::vector<std::string>& files, JoinDirection direction,
                   const CsvOptions& options) {
    // Replacing the host drops the previous run's messages, reports and notes, so a test's checks
    // see only the latest join; the separator is fixed to comma, which is what sits between files
    // in the horizontal cases.
    host_ = FakeJoinHost();
    host_.direction = direction;
    host_.separator = SeparatorChoice{.mode = SeparatorMode::kComma};
    host_.csv = options;
    host_.folder = fixture_.MakeFolder(QStringLiteral("out"));
    // Files are named by list position, which is why expectations name them "0.csv", "2.csv" and
    // so on.
    for (std::size_t i = 0; i < files.size(); ++i) {
      host_.entries.append(
          fixture_.Write(QStringLiteral("in/%1.csv").arg(i), QByteArray::fromStdString(files[i])));
    }
    command_.StartJoining(host_, host_);
    // The output is read straight after StartJoining, so the join must have finished by the time
    // it returns.
    return Fixture::Read(Output()).toStdString();
  }
  QString Output() const { return host_.folder + QStringLiteral("/joined.csv"); }

  // A case passes only if the bytes match, the single message is "Done." and nothing was reported.
  void RunCases(const std::vector<OptionCase>& cases, JoinDirection direction) {
    for (const OptionCase& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(Join(c.files, direction, With(c.options)), c.expected);
      EXPECT_EQ(host_.messages, std::vector<QString>{QStringLiteral("Done.")});
      EXPECT_TRUE(host_.reports.empty());
    }
  }

  Fixture fixture_;
  JoinCommand command_;
  FakeJoinHost host_;
};

// Every output line ends in CR LF, including a last line that had none. A later file's byte order
// mark is dropped, and a UTF-16 input comes out as UTF-8 here. An empty file adds nothing, even
// with a source column. In records mode only the end of a record becomes CR LF; breaks inside
// quotes stay as they were.
TEST_F(CsvOptionsTest, VerticalOptions) {
  RunCases(
      {
          {"header once", "header", {"h\r\n1\r\n", "h\r\n2\r\n", "h\n3"}, "h\r\n1\r\n2\r\n3\r\n"},
          {"header once after an empty first file",
           "header",
           {"", "h\n1\n", "h\n2"},
           "h\r\n1\r\n2\r\n"},
          {"a file of only its header adds nothing",
           "header",
           {"h\n1\n", "h", "h\r\n"},
           "h\r\n1\r\n"},
          {"header once keeps the first mark only",
           "header",
           {"\xEF\xBB\xBFh\n1\n", "\xEF\xBB\xBFh\n2\n"},
           "\xEF\xBB\xBFh\r\n1\r\n2\r\n"},
          {"header once with a utf16 file",
           "header",
           {"h\r\n1\r\n", Utf16("h\r\n2\r\n")},
           "h\r\n1\r\n2\r\n"},
          {"bom",
           "bom",
           {"a\n",
            "\xEF\xBB\xBF"
            "b\n"},
           "\xEF\xBB\xBF"
           "a\r\nb\r\n"},
          {"bom over a utf16 file", "bom", {Utf16("z\n")}, "\xEF\xBB\xBFz\r\n"},
          {"bom and header once",
           "bom header",
           {"h\r\n1\r\n", "\xEF\xBB\xBFh\r\n2\r\n"},
           "\xEF\xBB\xBFh\r\n1\r\n2\r\n"},
          {"source column",
           "source",
           {"a\nb", "", "c\r\n\r\n"},
           "0.csv,a\r\n0.csv,b\r\n2.csv,c\r\n2.csv,\r\n"},
          {"source column and header once",
           "source header",
           {"h\n1\n", "h\n2\n"},
           "file,h\r\n0.csv,1\r\n1.csv,2\r\n"},
          {"source column with a utf16 file",
           "source",
           {Utf16("z\r\ny")},
           "0.csv,z\r\n0.csv,y\r\n"},
          {"records keep inner breaks as they are",
           "records",
           {"1,\"x\ny\"\n2,\"p\r\nq\"\r\n3,\"\"\"\"\n"},
           "1,\"x\ny\"\r\n2,\"p\r\nq\"\r\n3,\"\"\"\"\r\n"},
          {"a quote inside a plain field is text",
           "records",
           {"5\" screen,1\n2,3\n"},
           "5\" screen,1\r\n2,3\r\n"},
          {"records in a utf16 file", "records", {Utf16("1,\"x\ny\"\n2")}, "1,\"x\ny\"\r\n2\r\n"},
          {"header once, source column and records",
           "header source records",
           {"h,\"a\nb\"\n1,\"c\nd\"\n", "h,\"a\nb\"\r\n2,e\n", Utf16("h,\"a\nb\"\n3,\"f\r\ng\"")},
           "file,h,\"a\nb\"\r\n0.csv,1,\"c\nd\"\r\n1.csv,2,e\r\n2.csv,3,\"f\r\ng\"\r\n"},
      },
      JoinDirection::kVertical);
}

// Padding fills a missing row with that file's own delimiter, once fewer than its field count:
// "p;q;r" leaves ";;". In "a;b,c" semicolon and comma tie, comma wins and the row counts two
// fields. An empty file counts as one empty field, so its padding is nothing. Any UTF-16 input
// makes the output UTF-16, and then no UTF-8 mark is added.
TEST_F(CsvOptionsTest, HorizontalOptions) {
  RunCases(
      {
          {"pad keeps every column in place",
           "pad",
           {"A\na1\na2\n", "B\n", "C\nc1\nc2\n"},
           "A,B,C\r\na1,,c1\r\na2,,c2\r\n"},
          {"pad with the file's own delimiter",
           "pad",
           {"x,y\n1,2\n3,4\n", "p;q;r\n5;6;7\n"},
           "x,y,p;q;r\r\n1,2,5;6;7\r\n3,4,;;\r\n"},
          {"pad: a tie goes to comma", "pad", {"a;b,c\n", "z\nz\n"}, "a;b,c,z\r\n,,z\r\n"},
          {"pad: quoted delimiters do not count",
           "pad",
           {"\"a,b\",c\n", "z\nz\n"},
           "\"a,b\",c,z\r\n,,z\r\n"},
          {"pad with tabs", "pad", {"a\tb\tc\n", "1\n2\n"}, "a\tb\tc,1\r\n\t\t,2\r\n"},
          {"pad: an empty file is one empty field", "pad", {"", "1\n2\n"}, ",1\r\n,2\r\n"},
          {"pad into a utf16 output", "pad", {"a,b\n", Utf16("1\n2\n")}, Utf16("a,b,1\r\n,,2\r\n")},
          {"records pair record j of each file",
           "records",
           {"1,\"x\ny\"\n2,z\n", "p\nq\n"},
           "1,\"x\ny\",p\r\n2,z,q\r\n"},
          {"records with a utf16 file",
           "records",
           {Utf16("\"x\r\ny\"\nz"), "p\nq"},
           "\"x\r\ny\",p\r\nz,q\r\n"},
          {"pad and records",
           "pad records",
           {"\"a\nb\",c\n", "1\n2\n3\n"},
           "\"a\nb\",c,1\r\n,,2\r\n,,3\r\n"},
          {"bom",
           "bom",
           {"a\n", "b\n"},
           "\xEF\xBB\xBF"
           "a,b\r\n"},
          {"bom leaves a utf16 output alone", "bom", {"a\n", Utf16("b\n")}, Utf16("a,b\r\n")},
      },
      JoinDirection::kHorizontal);
}

// Header, source column and padding each belong to one direction; used with the other, they change
// nothing.
TEST_F(CsvOptionsTest, OptionsOfTheOtherDirectionChangeNothing) {
  EXPECT_EQ(Join({"h\n1\n", "h\n2\n"}, JoinDirection::kHorizontal, With("header source")),
            "h,h\r\n1,2\r\n");
  EXPECT_EQ(Join({"a\n", "b\nc\n"}, JoinDirection::kVertical, With("pad")), "a\r\nb\r\nc\r\n");
}

// "\xEF\xBB\xBFid,name" counts as the same header as "id,name", while "ID,Name" differs, so letter
// case counts. The last file holds only its header and adds nothing. The unclosed quote in the
// third file runs to its end and is closed in the output, giving 3,"c\nd" followed by CR LF.
TEST_F(CsvOptionsTest, DifferingHeadersAndUnclosedQuotesAreTold) {
  Join({"id,name\r\n1,a\r\n", "\xEF\xBB\xBFid,name\n2,b\n", "ID,Name\n3,\"c\nd", "id,name"},
       JoinDirection::kVertical, With("header records"));
  EXPECT_EQ(Fixture::Read(Output()).toStdString(), "id,name\r\n1,a\r\n2,b\r\n3,\"c\nd\"\r\n");
  const QString first = host_.entries[0];
  ASSERT_EQ(host_.notes.size(), 1u);
  ASSERT_EQ(host_.notes[0].header_differs.size(), 1u);
  EXPECT_EQ(host_.notes[0].header_differs[0].file, host_.entries[2]);
  EXPECT_EQ(host_.notes[0].header_differs[0].first, first);
  EXPECT_EQ(host_.notes[0].unclosed_quote, QStringList{host_.entries[2]});
  EXPECT_EQ(host_.messages, std::vector<QString>{QStringLiteral("Done.")});

  // Here the unclosed quote takes the whole first file as one record, so the second row has no
  // field from that file, not even an empty one, and is just "2".
  EXPECT_EQ(Join({"\"a\nb\n", "1\n2\n"}, JoinDirection::kHorizontal, With("records")),
            "\"a\nb\n\",1\r\n2\r\n");
  ASSERT_EQ(host_.notes.size(), 1u);
  EXPECT_EQ(host_.notes[0].unclosed_quote, QStringList{host_.entries[0]});

  // Matching headers and closed quotes leave no notes, which also shows that the previous run's
  // notes were dropped.
  Join({"h\n1\n", "h\n2\n"}, JoinDirection::kVertical, With("header"));
  EXPECT_TRUE(host_.notes.empty());
}

// With twelve differing files, only f1 to f10 are named, then "and 2 more."; the unclosed-quote
// list follows after a blank line.
TEST(JoinNotesMessageTest, NamesUpToTenFilesOfEachKind) {
  JoinNotes notes;
  for (int i = 1; i <= 12; ++i) {
    notes.header_differs.push_back({QStringLiteral("f%1.csv").arg(i), QStringLiteral("a.csv")});
  }
  notes.unclosed_quote = QStringList{QStringLiteral("q.csv")};
  const QString message = JoinNotesMessage(notes);
  EXPECT_TRUE(message.startsWith(QStringLiteral(
      "The header of these files differs from the header of a.csv; it was left out all the "
      "same:\nf1.csv\n")));
  EXPECT_TRUE(message.contains(QStringLiteral("\nf10.csv\nand 2 more.\n\nA quoted field")));
  EXPECT_FALSE(message.contains(QStringLiteral("f11.csv")));
  EXPECT_TRUE(message.endsWith(QStringLiteral("end of the file:\nq.csv")));
}

// A name holding a comma, a quote or a line break is wrapped in quotes, with inner quotes doubled;
// "é" comes out as the UTF-8 bytes C3 A9 and needs no quotes.
TEST(SourceColumnCellTest, QuotesNamesThatNeedIt) {
  const std::vector<std::pair<QString, std::string>> cases = {
      {QStringLiteral("sales.csv"), "sales.csv"},
      {QStringLiteral("a,b.csv"), "\"a,b.csv\""},
      {QStringLiteral("say \"hi\".csv"), "\"say \"\"hi\"\".csv\""},
      {QStringLiteral("two\nlines.csv"), "\"two\nlines.csv\""},
      {QStringLiteral("caf\u00e9.csv"), "caf\xC3\xA9.csv"},
  };
  for (const auto& [name, cell] : cases) EXPECT_EQ(SourceColumnCell(name), cell);
}

// The delimiter that occurs most often outside quotes wins: "a;b;c,d" gives ';' with 3 fields. An
// empty record is one field. In "\"a\"\"\";b" the doubled quote is text and the next quote closes
// the field, so ';' counts once. A quote that does not open a field, as in "5\" a;b", is plain
// text.
TEST(FieldLayoutTest, SniffsTheDelimiterOutsideQuotes) {
  struct Case {
    const char* record;
    char delimiter;
    int fields;
  };
  const std::vector<Case> cases = {
      {"", ',', 1},        {"a,b,c", ',', 3}, {"a;b;c,d", ';', 3},     {"a\tb", '\t', 2},
      {"a|b|c|d", '|', 4}, {"a;b,c", ',', 2}, {"\"a;b;c\",d", ',', 2}, {"\"a\"\"\";b", ';', 2},
      {"5\" a;b", ';', 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    const FieldLayout layout = SniffFieldLayout(c.record);
    EXPECT_EQ(layout.delimiter, c.delimiter);
    EXPECT_EQ(layout.fields, c.fields);
  }
}

// Records come out the same whatever piece of the text each read holds.
TEST(RecordReaderTest, RecordsCrossEveryBufferEdge) {
  Fixture fixture;
  const std::string text =
      "a,\"x\r\ny\",\"\"\"q\"\"\"\r\n\"\",\"p\nq\",\"r,s\"\n5\" x,\"t\"\"\nu\"\r\nlast,\"open\n";
  const QString path = fixture.Write(QStringLiteral("r.csv"), QByteArray::fromStdString(text));
  const std::vector<std::string> expected = {"a,\"x\r\ny\",\"\"\"q\"\"\"", "\"\",\"p\nq\",\"r,s\"",
                                             "5\" x,\"t\"\"\nu\"", "last,\"open\n\""};
  // Buffers of 1, 2 and 7 bytes make every CR LF, doubled quote and record end fall across two
  // reads.
  for (const std::size_t size :
       {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{65536}}) {
    SCOPED_TRACE(size);
    LineReader reader(
        FileHandle::Open(path, FileHandle::Mode::kRead), Encoding::kAnsi, 0, OutputForm::kUtf8,
        LineReader::Options{.empty_is_one_line = false, .buffer_size = size, .records = true});
    std::vector<std::string> records;
    // AppendLine appends to the string it is given, so each record gets a new empty string first.
    while (reader.HasLine()) {
      records.emplace_back();
      reader.AppendLine(records.back());
    }
    EXPECT_EQ(records, expected);
    EXPECT_TRUE(reader.UnclosedQuote());
  }
}

// Random CSV with quoted commas, escaped quotes, LF and CR LF breaks inside quotes, empty fields
// and UTF-8 text, large enough to cross the copy's read size, checked against Python's csv
// module as an independent reader.
class RecordsAgainstReferenceTest : public CsvOptionsTest {
 protected:
  // Each record is three fields drawn from ten fixed ones, ended at random by CR LF or LF; the
  // header is written as given, quoted break included.
  static std::string RandomCsv(std::mt19937& random, int records, const char* header) {
    static const std::vector<std::string> kFields = {"plain",
                                                     "",
                                                     "\"a,b\"",
                                                     "\"say \"\"hi\"\"\"",
                                                     "\"line one\nline two\"",
                                                     "\"crlf\r\ninside\"",
                                                     "caf\xC3\xA9",
                                                     "\"\"",
                                                     "\"\n\"",
                                                     "42"};
    std::string text = std::string(header) + "\r\n";
    for (int r = 0; r < records; ++r) {
      for (int f = 0; f < 3; ++f) {
        if (f > 0) text += ',';
        text += kFields[random() % kFields.size()];
      }
      text += random() % 2 == 0 ? "\r\n" : "\n";
    }
    return text;
  }

  // The script gets the flags, the output path, then the input paths in order; exit code 0 means
  // it agreed. If python3 cannot be started, waitForFinished fails and so does the test.
  void Check(const QStringList& flags) {
    const std::filesystem::path script =
        std::filesystem::path(CALVENOR_TESTS_DIR) / "join" / "rfc4180_check.py";
    QProcess python;
    QStringList args{QString::fromStdString(script.string())};
    args += flags;
    args += Output();
    args += host_.entries;
    python.start(QStringLiteral("python3"), args);
    ASSERT_TRUE(python.waitForFinished(60000)) << "python3 is needed for this test";
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardOutput().toStdString()
                                    << python.readAllStandardError().toStdString();
  }
};

TEST_F(RecordsAgainstReferenceTest, VerticalAndHorizontal) {
  // A fixed seed makes the four files the same on every run; a UTF-16 file sits between the UTF-8
  // ones.
  std::mt19937 random(10);
  const std::vector<std::string> files = {
      RandomCsv(random, 20000, "id,\"note\nmore\",city"), RandomCsv(random, 300, "id,note,city"),
      Utf16("u1,\"utf\n16\",x\r\nu2,y,z\r\n"), RandomCsv(random, 1000, "id,note,city")};
  // Check reads the latest join's output path and entries, so each check has to follow its own
  // join.
  Join(files, JoinDirection::kVertical, With("header source records"));
  Check({QStringLiteral("vertical"), QStringLiteral("--header-once"),
         QStringLiteral("--source-column")});
  Join(files, JoinDirection::kVertical, With("records"));
  Check({QStringLiteral("vertical")});
  Join(files, JoinDirection::kHorizontal, With("records"));
  Check({QStringLiteral("horizontal")});
  Join(files, JoinDirection::kHorizontal, With("records pad"));
  Check({QStringLiteral("horizontal"), QStringLiteral("--pad")});
}

}  // namespace
}  // namespace calvenor

namespace calvenor {
namespace {

// The fields of a record by the record rules, a byte at a time: a delimiter counts outside a
// quoted field, a field is quoted when it starts with a quote, two quotes inside it stand for one.
int ReferenceFields(const std::string& record, char delimiter) {
  // An empty record counts 0 fields here, unlike SniffFieldLayout, which counts 1.
  if (record.empty()) return 0;
  int fields = 1;
  bool quoted = false, at_start = true, pending = false;
  for (const char c : record) {
    // `pending` means the previous quoted byte was a quote. A second quote makes it an escaped
    // quote, so the field stays quoted. Any other byte means that quote closed the field, and the
    // byte is handled as unquoted. So "\"a,b\",c" counts 2 fields.
    if (pending) {
      pending = false;
      if (c == '"') continue;
      quoted = false;
    } else if (quoted) {
      pending = c == '"';
      continue;
    }
    if (c == delimiter) {
      ++fields;
      at_start = true;
      continue;
    }
    // A quote opens quoting only as a field's first byte, so "5\" x" stays plain text.
    quoted = c == '"' && at_start;
    at_start = false;
  }
  return fields;
}

// A short record copied whole is filled where it stands, its fields counted 16 bytes a step, and
// a record read in pieces is counted a block at a time between quotes; both must agree with the
// record rules byte by byte, at every length around the steps, past the point where the step's
// counters are summed, and wherever the pieces are cut.
TEST(PadCopiedRecord, AgreesWithTheRecordRules) {
  std::mt19937 random(7);
  // Commas appear three times to make delimiters common; the two bytes of "é", tabs and spaces
  // test that only the delimiter counts.
  const std::string alphabet = ",,,;ab\"\xc3\xa9 \t";
  for (const FieldLayout layout :
       {FieldLayout{.delimiter = ',', .fields = 6}, FieldLayout{.delimiter = ';', .fields = 3},
        FieldLayout{.delimiter = ',', .fields = 5000}}) {
    // Lengths sit on both sides of multiples of 16 and 64 and of 4080, and one lies well past
    // them.
    for (const std::size_t size :
         std::vector<std::size_t>{0, 1, 15, 16, 17, 31, 33, 63, 64, 65, 4079, 4080, 4081, 9000}) {
      for (int trial = 0; trial < 8; ++trial) {
        std::string record;
        // Every other trial without quotes, so that the block count decides alone.
        for (std::size_t i = 0; i < size; ++i) {
          char c = alphabet[random() % alphabet.size()];
          if (trial % 2 == 0 && c == '"') c = 'q';
          record += c;
        }
        const int fields = ReferenceFields(record, layout.delimiter);
        FieldCounter counter(layout.delimiter, OutputForm::kUtf8);
        // Pieces of 1 to 40 bytes let cuts fall anywhere, inside "é" and between two quotes
        // included.
        for (std::size_t at = 0; at < record.size();) {
          const std::size_t piece = std::min<std::size_t>(1 + random() % 40, record.size() - at);
          counter.Feed(record.data() + at, piece);
          at += piece;
        }
        EXPECT_EQ(counter.fields(), fields) << "size " << size << ", trial " << trial;
        ByteBuffer expected;
        expected.append(record.data(), record.size());
        // PadShortRecord on a ByteBuffer, given the field count from the reference, gives the
        // bytes PadCopiedRecord must also produce.
        PadShortRecord(expected, fields, layout, OutputForm::kUtf8);

        // Past the record there is one byte per field of the layout and 16 more, filled with 'x';
        // only the bytes before the returned end are compared.
        std::vector<char> room(record.size() + static_cast<std::size_t>(layout.fields) + 16, 'x');
        std::memcpy(room.data(), record.data(), record.size());
        char* const end = PadCopiedRecord(room.data(), room.data() + record.size(), layout);
        EXPECT_EQ(std::string(room.data(), end), std::string(expected.data(), expected.size()))
            << "size " << size << ", trial " << trial << ", delimiter " << layout.delimiter;
      }
    }
  }
}

}  // namespace
}  // namespace calvenor
