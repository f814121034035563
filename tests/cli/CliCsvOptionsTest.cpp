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
    a_ = fixture_.Write(QStringLiteral("a.csv"), "id,name\r\n1,\"x\ny\"\r\n");
    b_ = fixture_.Write(QStringLiteral("b.csv"), "ID,Name\n2,z\n");
    c_ = fixture_.Write(QStringLiteral("c.csv"), "k\n");
    out_ = fixture_.MakeFolder(QStringLiteral("out"));
  }
  CliRun Run(QStringList options, const QStringList& files) {
    options << QStringLiteral("--output-folder") << out_;
    return RunTool(options + files);
  }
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
  const std::vector<Case> cases = {
      {"header once with a source column",
       {QStringLiteral("--header-once"), QStringLiteral("--source-column"),
        QStringLiteral("--records")},
       "file,id,name\r\na.csv,1,\"x\ny\"\r\nb.csv,2,z\r\n"},
      {"bom", {QStringLiteral("--bom")}, "\xEF\xBB\xBFid,name\r\n1,\"x\r\ny\"\r\nID,Name\r\n2,z\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CliRun run = Run(c.options, {a_, b_});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(Output(), c.expected);
  }
  const CliRun run = Run({QStringLiteral("--horizontal"), QStringLiteral("--comma"),
                          QStringLiteral("--pad"), QStringLiteral("--records")},
                         {c_, a_});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(Output(), "k,id,name\r\n,1,\"x\ny\"\r\n");
}

TEST_F(CliCsvOptionsTest, DifferingHeaderIsToldAndTheJoinGoesOn) {
  const CliRun run = Run({QStringLiteral("--header-once")}, {a_, b_});
  EXPECT_EQ(run.status, 0);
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
    EXPECT_EQ(Run(options, {a_}).status, 2);
    EXPECT_TRUE(Output().isNull() || Output().isEmpty());
  }
}

}  // namespace
}  // namespace calvenor
