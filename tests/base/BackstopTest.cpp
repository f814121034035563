/*
 * Checks RunWithBackstop, which runs work for a TaskHost and turns an exception escaping it into
 * one error report naming the tag and step the work was last in, or the given fallback location
 * when no step was passed. Procedure objects record their tag and each Step number as the work
 * passes them; once a nested procedure ends, the outer one is where a failure counts, and each new
 * run starts from the fallback again. Cancelled and OutputClosed, both kinds of Stop, pass through
 * Step and the backstop without a report. StepFailure keeps the system's error code beside its
 * text when a file cannot be opened.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <new>

#include "base/FileHandle.h"
#include "base/Procedure.h"
#include "support/RecordingHost.h"

namespace calvenor {
namespace {

using testing::RecordingHost;

// The location reported when the work fails before passing any Procedure step.
const StepLocation kBeforeAnyStep{QStringLiteral("in Worker.Start "), 100};

struct BackstopCase {
  const char* name;
  std::function<void(TaskHost& host)> work;
  const char* description;
  const char* tag;
  int step;
};

// Each row escapes the steps in its own way; the report says where the work was.
const BackstopCase kBackstopCases[] = {
    {"BadAllocBetweenTwoSteps",
     [](TaskHost& host) {
       Procedure procedure(QStringLiteral("in Main.Join "), host);
       procedure.Step(104, [] {});
       throw std::bad_alloc();
     },
     "std::bad_alloc", "in Main.Join ", 104},
    {"NonStandardExceptionInsideAStep",
     [](TaskHost& host) {
       Procedure procedure(QStringLiteral("in Main.Join "), host);
       procedure.Step(104, [] {});
       // 42 is not a std::exception, so the description falls back to kUnknownFailure.
       procedure.Step(106, [] { throw 42; });
     },
     kUnknownFailure, "in Main.Join ", 106},
    {"OuterProcedureAfterAnInnerOne",
     [](TaskHost& host) {
       Procedure outer(QStringLiteral("in Main.Outer "), host);
       outer.Step(120, [&] {
         Procedure inner(QStringLiteral("in Main.Inner "), host);
         inner.Step(7, [] {});
         throw std::bad_alloc();  // reported by the outer step itself
       });
       throw std::bad_alloc();  // after the outer step: the outer procedure is where it failed
     },
     "std::bad_alloc", "in Main.Outer ", 120},
    {"BeforeAnyStep", [](TaskHost&) { throw std::bad_alloc(); }, "std::bad_alloc",
     "in Worker.Start ", 100},
};

class BackstopTest : public ::testing::TestWithParam<BackstopCase> {};

TEST_P(BackstopTest, ReportsTheTagAndTheStepTheWorkWasIn) {
  const BackstopCase& c = GetParam();
  RecordingHost host;
  EXPECT_FALSE(RunWithBackstop(host, kBeforeAnyStep, [&] { c.work(host); }));
  ASSERT_FALSE(host.reports.empty());
  const ErrorReport& report = host.reports.back();
  EXPECT_EQ(report.description.toStdString(), c.description);
  EXPECT_EQ(report.location_tag.toStdString(), c.tag);
  EXPECT_EQ(report.step, c.step);
  // Step 0 is never reported: a passed step or the fallback always fills it.
  EXPECT_NE(report.step, 0);
}

INSTANTIATE_TEST_SUITE_P(Escapes, BackstopTest, ::testing::ValuesIn(kBackstopCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(Backstop, CompletedWorkReportsNothingAndCancelledPassesThrough) {
  RecordingHost host;
  EXPECT_TRUE(RunWithBackstop(host, kBeforeAnyStep, [&] {
    Procedure procedure(QStringLiteral("in Main.Join "), host);
    procedure.Step(104, [] {});
  }));
  // Cancelled is thrown on to the caller rather than reported, which is what EXPECT_THROW sees.
  EXPECT_THROW(RunWithBackstop(host, kBeforeAnyStep, [] { throw Cancelled{}; }), Cancelled);
  EXPECT_TRUE(host.reports.empty());
}

// Every way of stopping early passes a step and the backstop alike, reporting nothing.
TEST(Backstop, EveryStopPassesStepsAndTheBackstop) {
  RecordingHost host;
  // Both reasons are caught through their common base Stop, whose reason tells them apart.
  for (const Stop::Reason reason : {Stop::Reason::kCancelled, Stop::Reason::kOutputClosed}) {
    try {
      RunWithBackstop(host, kBeforeAnyStep, [&] {
        Procedure procedure(QStringLiteral("in Main.Join "), host);
        procedure.Step(104, [&] {
          if (reason == Stop::Reason::kCancelled) throw Cancelled{};
          throw OutputClosed{};
        });
      });
      // Reached only if RunWithBackstop returned instead of throwing the stop on.
      ADD_FAILURE() << "the stop was kept back";
    } catch (const Stop& stop) {
      EXPECT_EQ(stop.reason, reason);
    }
  }
  EXPECT_TRUE(host.reports.empty());
}

// A file that cannot be opened fails with the system's reason as a value beside its text.
TEST(StepFailure, KeepsTheSystemsReasonAsAnErrorCode) {
  // The folder does not exist under the temporary folder, so opening fails with
  // no_such_file_or_directory.
  const QString missing = QDir::temp().filePath(QStringLiteral("calvenor-no-such-file/none.csv"));
  try {
    FileHandle::Open(missing, FileHandle::Mode::kRead);
    ADD_FAILURE() << "a missing file was opened";
  } catch (const StepFailure& failure) {
    EXPECT_EQ(failure.code(), std::errc::no_such_file_or_directory);
  }
  // A StepFailure made from text alone has an empty code, which tests false.
  EXPECT_FALSE(StepFailure(QStringLiteral("not the system's")).code());
}

// The first run ends after step 104; the second fails before any step and must report the fallback
// step 100, not the 104 left from before.
TEST(Backstop, StepsOfAnEarlierRunAreForgotten) {
  RecordingHost host;
  RunWithBackstop(host, kBeforeAnyStep, [&] {
    Procedure procedure(QStringLiteral("in Main.Join "), host);
    procedure.Step(104, [] {});
  });
  RunWithBackstop(host, kBeforeAnyStep, [] { throw std::bad_alloc(); });
  ASSERT_EQ(host.reports.size(), 1u);
  EXPECT_EQ(host.reports[0].location_tag.toStdString(), "in Worker.Start ");
  EXPECT_EQ(host.reports[0].step, 100);
}

}  // namespace
}  // namespace calvenor
