/*
 * Runs the join tool in-process on three small CSV fixtures and compares the joined file it
 * writes. The first test checks that the vertical options (a header once, a source column, a
 * byte-order mark) and the side-by-side ones (comma, pad) each shape the output. The next checks
 * that a differing header is reported while the join goes on, and that options of the other
 * direction end with status 2 and write nothing. CliCheckTest checks the one tab-separated line
 * --check prints for each file, including when a file is missing.
 */
#include <gtest/gtest.h>

#include "cli/CliRun.h"
#include "support/TestSupport.h"

namespace calvenor {
namespace {

using testing::CliRun;
using testing::Fixture;
using testing::RunTool;

class CliCsvOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // a.csv has CR LF endings and a quoted field holding a bare LF. b.csv has LF endings and the
    // same column names in other case. c.csv is a header and nothing else.
    a_ = fixture_.Write(QStringLiteral("a.csv"), "id,name\r\n1,\"x\ny\"\r\n");
    b_ = fixture_.Write(QStringLiteral("b.csv"), "ID,Name\n2,z\n");
    c_ = fixture_.Write(QStringLiteral("c.csv"), "k\n");
    out_ = fixture_.MakeFolder(QStringLiteral("out"));
  }
  CliRun Run(QStringList options, const QStringList& files) {
    // Every run is sent to the same folder, so Output always reads out/joined.csv.
    options << QStringLiteral("--output-folder") << out_;
    return RunTool(options + files);
  }
  // The refusal cases accept either a null or an empty result here, because no file may have been
  // written.
  QByteArray Output() const { return Fixture::Read(out_ + QStringLiteral("/joined.csv")); }

  Fixture fixture_;
  QString a_, b_, c_, out_;
};

TEST_F(CliCsvOptionsTest, EveryOptionReachesTheJoin) {
  struct Case {
    const char* name;
    QStringList options;
    QByteArray expected;
  };
  // With --records the LF inside quotes is kept as it is. Without it, as in the bom case, that
  // break becomes CR LF like every other one, and b's header line is kept because --header-once is
  // not given.
  const std::vector<Case> cases = {
      {"header once with a source column",
       {QStringLiteral("--header-once"), QStringLiteral("--source-column"),
        QStringLiteral("--records")},
       "file,id,name\r\na.csv,1,\"x\ny\"\r\nb.csv,2,z\r\n"},
      {"bom",
       {QStringLiteral("--bom")},
       "\xEF\xBB\xBFid,name\r\n1,\"x\r\ny\"\r\nID,Name\r\n2,z\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CliRun run = Run(c.options, {a_, b_});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(Output(), c.expected);
  }
  // c.csv has only the header k, so with --pad its missing record becomes an empty field: the data
  // row starts with a comma, and the header row is "k,id,name".
  const CliRun run = Run({QStringLiteral("--horizontal"), QStringLiteral("--comma"),
                          QStringLiteral("--pad"), QStringLiteral("--records")},
                         {c_, a_});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(Output(), "k,id,name\r\n,1,\"x\ny\"\r\n");
}

// The headers differ only in case, yet the message lists both names as extra and missing. b's
// header line is still dropped, and the run ends with status 0.
TEST_F(CliCsvOptionsTest, DifferingHeaderIsToldAndTheJoinGoesOn) {
  const CliRun run = Run({QStringLiteral("--header-once")}, {a_, b_});
  EXPECT_EQ(run.status, 0);
  // The report goes to standard error together with the closing "Done." line.
  EXPECT_EQ(run.err, "calvenor-join: " + b_.toStdString() + ": header differs from " +
                         a_.toStdString() +
                         " (extra: ID, Name; missing: id, name); --union aligns columns by "
                         "name\nDone.\n");
  // The header is found by the record rules, so the break inside quotes stays as it is.
  EXPECT_EQ(Output(), "id,name\r\n1,\"x\ny\"\r\n2,z\r\n");
}

TEST_F(CliCsvOptionsTest, OptionsOfTheOtherDirectionAreArgumentErrors) {
  const std::vector<QStringList> cases = {
      {QStringLiteral("--horizontal"), QStringLiteral("--source-column")},
      {QStringLiteral("--horizontal"), QStringLiteral("--header-once")},
      {QStringLiteral("--pad")},
  };
  for (const QStringList& options : cases) {
    SCOPED_TRACE(options.join(QLatin1Char(' ')).toStdString());
    // Status 2 marks an argument error, and no joined file may appear.
    EXPECT_EQ(Run(options, {a_}).status, 2);
    EXPECT_TRUE(Output().isNull() || Output().isEmpty());
  }
}

// --check describes each file in one tab-separated line: the tricky files of a join.
TEST(CliCheckTest, DescribesEveryFile) {
  // The columns are encoding, line ends, lines, records, fields, delimiter, and how the header
  // compares with the first file's. In crlf.csv a quoted field spans a line break, which gives 3
  // lines but 2 records.
  Fixture fixture;
  struct Row {
    const char* name;
    QByteArray bytes;
    const char* line;  // all but the file's name
  };
  const Row rows[] = {
      {"pc.csv", "a,b\n5,6\n", "ASCII\tLF\t2\t2\t2\t,\tfirst"},
      {"mac.csv", "a,b\r1,2\r3,4\r", "ASCII\tCR\t3\t3\t2\t,\tsame"},
      {"crlf.csv",
       "\xEF\xBB\xBF"
       "a,b\r\n\"x\r\ny\",1\r\n",
       "UTF-8 (mark)\tCR LF\t3\t2\t2\t,\tsame"},
      {"mixed.csv", "a,b\r\n1,2\n3,4", "ASCII\tmixed\t3\t3\t2\t,\tsame"},
      {"latin1.csv", "a,caf\xe9\n",
       "8-bit, not UTF-8 (Windows-1252?)\tLF\t1\t1\t2\t,\t"
       "differs: extra: caf\xc3\xa9; missing: b"},
      {"utf8.csv", "b,a\n\xc3\xa9,1\n",
       "UTF-8\tLF\t2\t2\t2\t,\tdiffers: same columns in another order"},
      {"utf16.csv",
       QByteArray("\xFF\xFE"
                  "a\0;\0b\0\n\0",
                  10),
       "UTF-16LE (mark)\tLF\t1\t1\t2\t;\t"
       "differs: delimiter ;, not ,"},
      {"empty.csv", "", "none (empty)\tnone\t0\t0\t0\t\tnone (empty)"},
      {"tabs.csv", "a\tb\tc\n", "ASCII\tLF\t1\t1\t3\ttab\tdiffers: delimiter tab, not ,"},
      {"unclosed.csv", "a,b\n\"x,1\n", "ASCII\tLF\t2\t2\t2\t,\tsame"},
  };
  QStringList paths;
  // The expected text starts with the column header line, then one line per file, in the order
  // given.
  std::string expected = "file\tencoding\tline ends\tlines\trecords\tfields\tdelimiter\theader\n";
  for (const Row& row : rows) {
    paths.append(fixture.Write(QString::fromLatin1(row.name), row.bytes));
    expected += paths.back().toStdString() + "\t" + row.line + "\n";
  }
  CliRun run = RunTool(QStringList{QStringLiteral("--check")} + paths);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, expected);
  // The missing file gives status 1 and a message on standard error, but the readable file after
  // it is still described on standard output.
  run = RunTool({QStringLiteral("--check"), fixture.Path(QStringLiteral("missing.csv")), paths[0]});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("missing.csv: No such file or directory"), std::string::npos);
  EXPECT_NE(run.out.find("pc.csv\tASCII"), std::string::npos);
}

}  // namespace
}  // namespace calvenor
