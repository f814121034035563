/*
 * Checks the text built for a failed step and how a Procedure runs numbered steps against a
 * TaskHost. Each exception a step throws, whether a StepFailure or another std::exception, becomes
 * one ErrorReport handed to the host, and the following steps still run. Cancelled, thrown by a
 * checkpoint the host refuses, passes straight out without a report. RecordingHost keeps every
 * report and answers checkpoints from a flag the test sets before the run.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/Procedure.h"

namespace calvenor {
namespace {

// The description ends in CR LF and the support line follows two bare CRs, which PlainLineBreaks
// (below) turns into one blank line.
TEST(ErrorReportText, LaysOutDescriptionTagStepAndSupportLine) {
  const ErrorReport report{QStringLiteral("Type mismatch"),
                           QString::fromLatin1(location::kFormLoad), 142};
  EXPECT_EQ(ErrorReportText(report).toStdString(),
            "Type mismatch\r\nin Tabloom2021/08/31.Form1.Form_Load at line 142\r\r"
            "Please email screenshot of this message to support@velmora.example");
}

// Step 100 is printed as "100", with no padding, and the walk's location text appears exactly as
// it is.
TEST(ErrorReportText, WritesStepWithoutLeadingZerosAndKeepsWalkTag) {
  const ErrorReport report{QStringLiteral("x"), QString::fromLatin1(location::kFolderWalk), 100};
  EXPECT_TRUE(ErrorReportText(report).startsWith(QStringLiteral(
      "x\r\nin DorrinTitle2021/08/31.AddFolder.GetSubDirectories2016 at line 100\r\r")));
}

class RecordingHost : public TaskHost {
 public:
  void ReportError(const ErrorReport& report) override { reports.push_back(report); }
  // The answer is fixed before the run, so a test can make every checkpoint refuse.
  bool Checkpoint() override { return keep_going; }
  std::vector<ErrorReport> reports;
  bool keep_going = true;
};

// Steps 102 and 104 throw, so each returns false and is reported once, while 100 and 106 still
// run. That gives two reports and failures() of 2.
TEST(Procedure, ReportsEachFailingStepAndGoesOn) {
  RecordingHost host;
  Procedure procedure(QString::fromLatin1(location::kMoveUp), host);
  std::vector<int> ran;
  procedure.Step(100, [&] { ran.push_back(100); });
  EXPECT_FALSE(procedure.Step(102, [] { throw StepFailure(QStringLiteral("first")); }));
  EXPECT_FALSE(procedure.Step(104, [] { throw std::runtime_error("second"); }));
  EXPECT_TRUE(procedure.Step(106, [&] { ran.push_back(106); }));
  EXPECT_EQ(ran, (std::vector<int>{100, 106}));
  ASSERT_EQ(host.reports.size(), 2u);
  EXPECT_EQ(host.reports[0].step, 102);
  EXPECT_EQ(host.reports[0].description, QStringLiteral("first"));
  EXPECT_EQ(host.reports[1].step, 104);
  EXPECT_EQ(procedure.failures(), 2);
}

TEST(Procedure, CancellationPassesThroughSteps) {
  RecordingHost host;
  host.keep_going = false;
  Procedure procedure(QString::fromLatin1(location::kStartJoining), host);
  // The checkpoint inside the step throws Cancelled, which Step rethrows rather than turning into
  // a report.
  EXPECT_THROW(procedure.Step(110, [&] { procedure.Checkpoint(); }), Cancelled);
  EXPECT_TRUE(host.reports.empty());
}

TEST(PlainLineBreaks, TurnsCrLfAndLoneCrIntoLf) {
  // "\r\n" and each lone "\r" become "\n", so "\r\r" gives two breaks: "b\r\rc" turns into
  // "b\n\nc".
  EXPECT_EQ(PlainLineBreaks(QStringLiteral("a\r\nb\r\rc\nd")), QStringLiteral("a\nb\n\nc\nd"));
}

}  // namespace
}  // namespace calvenor
