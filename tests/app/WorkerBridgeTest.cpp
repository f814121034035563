/*
 * Checks the pieces that carry work between a worker thread and the window's thread. UiBridge runs
 * an action on the thread of its context object and blocks the caller until it has run or the
 * bridge is shut; WindowWorker runs queued jobs in order on its own thread and posts callbacks
 * back; WindowJoinHost and JoinWorker let a join read the list and draw progress through them;
 * BackgroundWork runs add-file tasks and reports their failures. Tests start work on a second
 * thread and turn this thread's event loop through WaitUntil so posted calls can arrive, while the
 * Stop tests leave the loop unturned to show that Stop does not wait on it.
 */
#include <gtest/gtest.h>

#include <QObject>
#include <QThread>
#include <atomic>
#include <memory>
#include <new>

#include "app/AppFakes.h"
#include "app/BackgroundWork.h"
#include "app/JoinWorker.h"
#include "app/UiBridge.h"
#include "app/WindowJoinHost.h"
#include "app/WindowWorker.h"
#include "base/Procedure.h"
#include "support/RecordingHost.h"

namespace calvenor {
namespace {

using testing::RecordingHost;
using testing::WaitUntil;

// Runs `work` on a thread of its own; the test turns the event loop while it runs.
std::unique_ptr<QThread> Start(std::function<void()> work) {
  // QThread::create wraps the function in a thread that is not yet started; every test wait()s on
  // it before the unique_ptr destroys it.
  std::unique_ptr<QThread> thread(QThread::create(std::move(work)));
  thread->start();
  return thread;
}

// Call returns true only after its action has run, and the action must run on the context object's
// thread, here the test's own.
TEST(UiBridge, CallRunsOnTheWindowsThreadAndWaitsForIt) {
  QObject context;
  UiBridge bridge(&context);
  std::atomic<bool> returned{false};
  QThread* ran_on = nullptr;
  auto worker = Start([&] {
    EXPECT_TRUE(bridge.Call([&] { ran_on = QThread::currentThread(); }));
    returned = true;
  });
  // WaitUntil turns this thread's event loop, which is what lets the queued action run and the
  // worker's Call return.
  ASSERT_TRUE(WaitUntil([&] { return returned.load(); }));
  worker->wait();
  EXPECT_EQ(ran_on, context.thread());
}

// Shut makes a Call that is still waiting return false, and every later Call returns false as
// well.
TEST(UiBridge, ShutReleasesAWaitingWorkerAndRefusesLaterCalls) {
  QObject context;
  UiBridge bridge(&context);
  std::atomic<int> answer{-1};
  // answer starts at -1 so an unfinished call can be told from a refused one.
  auto worker = Start([&] { answer = bridge.Call([] {}) ? 1 : 0; });
  // The call waits: its action needs the event loop, which this thread does not turn.
  bridge.Shut();
  // This returns only because Shut released the blocked Call; nothing else would end it.
  worker->wait();
  EXPECT_EQ(answer, 0);
  EXPECT_FALSE(bridge.Call([] {}));
}

// Each of three jobs records its index and thread, then posts back a callback that records the
// thread it runs on.
TEST(WindowWorker, JobsRunInTheirOrderOnTheWorkersThreadAndPostsReachTheWindowsThread) {
  QObject context;
  std::vector<int> order;
  std::vector<QThread*> posted_on;
  QThread* ran_on = nullptr;
  WindowWorker worker(&context);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_TRUE(worker.Queue([&, i] {
      order.push_back(i);
      ran_on = QThread::currentThread();
      worker.Post([&] { posted_on.push_back(QThread::currentThread()); });
    }));
  }
  // Posted callbacks run only when this thread's event loop turns, so this waits for all three.
  ASSERT_TRUE(WaitUntil([&] { return posted_on.size() == 3; }));
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_NE(ran_on, QThread::currentThread());
  EXPECT_EQ(posted_on, (std::vector<QThread*>(3, QThread::currentThread())));
}

// Stop drops the queued second job, calls the release function given at construction so the first
// job's loop can end, and waits for it, which is why ran is exactly 1 once Stop returns.
TEST(WindowWorker, StopDropsQueuedJobsReleasesTheRunningOneAndRefusesLaterOnes) {
  QObject context;
  std::atomic<bool> released{false};
  std::atomic<bool> started{false};
  std::atomic<int> ran{0};
  WindowWorker worker(&context, [&] { released = true; });
  worker.Queue([&] {
    started = true;
    while (!released) QThread::msleep(1);
    ++ran;
  });
  worker.Queue([&] { ++ran; });
  while (!started) QThread::msleep(1);
  worker.Stop();
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(worker.Stopped());
  EXPECT_FALSE(worker.Queue([&] { ++ran; }));
}

// A job that cannot be interrupted (a read to the end of a file) is left to finish on its own;
// it holds only what it shares with its owner.
TEST(WindowWorker, StopWithPatienceLeavesAJobThatOutlastsIt) {
  QObject context;
  // The flags are shared pointers captured by value, so the job can go on touching them after the
  // worker and this block are gone.
  auto gate = std::make_shared<std::atomic<bool>>(false);
  auto started = std::make_shared<std::atomic<bool>>(false);
  auto finished = std::make_shared<std::atomic<bool>>(false);
  {
    WindowWorker worker(&context);
    worker.Queue([gate, started, finished] {
      *started = true;
      while (!*gate) QThread::msleep(1);
      *finished = true;
    });
    while (!*started) QThread::msleep(1);
    // With 20 ms of patience Stop returns though the job is still running, and the worker is then
    // destroyed around it.
    worker.Stop(std::chrono::milliseconds(20));
    EXPECT_FALSE(*finished);
  }
  *gate = true;
  // Opening the gate lets the left job finish on its own.
  ASSERT_TRUE(WaitUntil([&] { return finished->load(); }));
}

// body is what RunReported runs; reports is how many error reports it must leave on the host.
struct EndingCase {
  const char* name;
  std::function<void()> body;
  WindowWorker::Ending ending;
  int reports;
};

// Prints a row by name only, since gtest cannot print the std::function it holds.
void PrintTo(const EndingCase& row, std::ostream* out) { *out << row.name; }

class RunReportedTest : public ::testing::TestWithParam<EndingCase> {};

TEST_P(RunReportedTest, AFailureIsReportedOnceAndAStopEndsTheBodyQuietly) {
  RecordingHost host;
  // The StepLocation is what a failure reports when the body has passed no step of its own.
  const WindowWorker::Ending ending = WindowWorker::RunReported(
      host, StepLocation{.location_tag = QStringLiteral("tag "), .step = 100}, GetParam().body);
  EXPECT_EQ(ending, GetParam().ending);
  EXPECT_EQ(static_cast<int>(host.reports.size()), GetParam().reports);
}

// A standard exception becomes one report and kReported; Cancelled and OutputClosed each map to
// their own ending without a report.
const EndingCase kEndingCases[] = {
    {"Completed", [] {}, WindowWorker::Ending::kCompleted, 0},
    {"Failed", [] { throw std::bad_alloc(); }, WindowWorker::Ending::kReported, 1},
    {"Cancelled", [] { throw Cancelled(); }, WindowWorker::Ending::kCancelled, 0},
    {"OutputClosed", [] { throw OutputClosed(); }, WindowWorker::Ending::kOutputClosed, 0},
};

INSTANTIATE_TEST_SUITE_P(Bodies, RunReportedTest, ::testing::ValuesIn(kEndingCases),
                         [](const auto& row) { return std::string(row.param.name); });

// A window's side of a join without a window: what the host asks of it is recorded.
class HostTest : public ::testing::Test {
 protected:
  // The window's parts are lambdas that record into the fixture's vectors; the last part is left
  // empty.
  HostTest()
      : bridge_(&context_),
        host_(list_, bridge_,
              WindowJoinHost::Window{
                  [this](bool busy) { busy_shown_.push_back(busy); },
                  [this](double value, const QString& text) {
                    drawn_.emplace_back(value, text.toStdString());
                  },
                  [this](const QString& text) { messages_.push_back(text.toStdString()); },
                  [this](const ErrorReport& report) { reports_.push_back(report.step); },
                  {}}) {}

  // Members are built in declaration order, so the context and list exist before the bridge and
  // host that take them in their constructors.
  QObject context_;
  FileList list_;
  UiBridge bridge_;
  WindowJoinHost host_;
  std::vector<bool> busy_shown_;
  std::vector<std::pair<double, std::string>> drawn_;
  std::vector<std::string> messages_;
  std::vector<int> reports_;
};

// The worker sets progress 20000 times; fewer may be drawn, but the last drawn pair must be 20000
// / 200.0 = 100.0 with "file 20000", and the message and both busy calls must each arrive once, in
// order.
TEST_F(HostTest, ProgressIsDrawnAsTheLatestValueHoweverOftenItIsSet) {
  std::atomic<bool> done{false};
  auto worker = Start([&] {
    host_.SetBusy(true);
    for (int i = 1; i <= 20000; ++i) {
      host_.SetProgressValue(i / 200.0);
      host_.SetProgressText(QStringLiteral("file %1").arg(i));
    }
    host_.ShowMessage(QStringLiteral("Done."));
    host_.SetBusy(false);
    done = true;
  });
  // The second busy call follows the last progress, so waiting for both means every update has
  // been sent.
  ASSERT_TRUE(WaitUntil([&] { return done && busy_shown_.size() == 2; }));
  worker->wait();
  ASSERT_FALSE(drawn_.empty());
  EXPECT_EQ(drawn_.back(), std::make_pair(100.0, std::string("file 20000")));
  EXPECT_EQ(messages_, std::vector<std::string>{"Done."});
  EXPECT_EQ(busy_shown_, (std::vector<bool>{true, false}));
}

// Add(2, "b") inserts between a and c and SetText(1) renames a, so entries 1 to 3 read A, b, c;
// entry 4, one past the end, reads empty. The entries are read from another thread while this one
// only waits.
TEST_F(HostTest, ReadsFollowTheListAndTheWindowsChoices) {
  list_.Add(QStringLiteral("a"));
  list_.Add(QStringLiteral("c"));
  list_.Add(2, QStringLiteral("b"));
  list_.SetText(1, QStringLiteral("A"));
  host_.SetDirection(JoinDirection::kHorizontal);
  host_.SetSeparator(SeparatorChoice{SeparatorMode::kOther, QStringLiteral(";")});
  host_.SetOutputFolderText(QStringLiteral("/out/"));
  std::vector<std::string> entries;
  auto worker = Start([&] {
    for (int i = 1; i <= host_.EntryCount() + 1; ++i) {
      entries.push_back(host_.EntryText(i).toStdString());
    }
  });
  worker->wait();
  EXPECT_EQ(entries, (std::vector<std::string>{"A", "b", "c", ""}));
  EXPECT_EQ(host_.Direction(), JoinDirection::kHorizontal);
  EXPECT_EQ(host_.Separator().other_text.toStdString(), ";");
  EXPECT_EQ(host_.OutputFolderText().toStdString(), "/out/");
  // EntryCount follows the list at once after Remove and Clear.
  list_.Remove(2);
  EXPECT_EQ(host_.EntryCount(), 2);
  list_.Clear();
  EXPECT_EQ(host_.EntryCount(), 0);
}

// Checkpoint is true until Cancel, and busy() reflects SetBusy without the event loop having
// turned.
TEST_F(HostTest, CancelStopsAtTheNextCheckpointAndBusyIsSeenAtOnce) {
  EXPECT_TRUE(host_.Checkpoint());
  host_.SetBusy(true);
  EXPECT_TRUE(host_.busy());
  host_.Cancel();
  EXPECT_FALSE(host_.Checkpoint());
}

// The first task adds 1000 paths, the second adds one and then fails in step 104: all 1001 paths
// arrive in order, one report carries step 104, and each task's done callback runs after it, in
// order.
TEST(BackgroundWork, TasksRunInOrderAndTheirPathsArriveInOrder) {
  QObject context;
  QStringList appended;
  std::vector<int> reports;
  std::vector<std::string> done;
  {
    BackgroundWork work(
        &context,
        BackgroundWork::Window{[&](const QStringList& paths) { appended += paths; },
                               [&](const ErrorReport& report) { reports.push_back(report.step); }});
    work.Run(
        [](TaskHost&, const BackgroundWork::Add& add) {
          for (int i = 0; i < 1000; ++i) add(QStringLiteral("first %1").arg(i));
        },
        [&] { done.push_back("first"); });
    work.Run(
        [](TaskHost& host, const BackgroundWork::Add& add) {
          add(QStringLiteral("second"));
          Procedure procedure(QStringLiteral("tag "), host);
          procedure.Step(104, [] { throw StepFailure(QStringLiteral("x")); });
        },
        [&] { done.push_back("second"); });
    // Active is true right after Run; the block ends, destroying the work, only once it has become
    // idle.
    EXPECT_TRUE(work.Active());
    ASSERT_TRUE(WaitUntil([&] { return !work.Active(); }));
  }
  ASSERT_EQ(appended.size(), 1001);
  EXPECT_EQ(appended.first().toStdString(), "first 0");
  EXPECT_EQ(appended.at(999).toStdString(), "first 999");
  EXPECT_EQ(appended.last().toStdString(), "second");
  EXPECT_EQ(reports, std::vector<int>{104});
  EXPECT_EQ(done, (std::vector<std::string>{"first", "second"}));
}

// Stop returns only after the task has seen Checkpoint turn false and left its loop.
TEST(BackgroundWork, StopEndsARunningTaskAtItsCheckpoint) {
  QObject context;
  std::atomic<bool> started{false};
  std::atomic<bool> stopped_at_checkpoint{false};
  BackgroundWork work(&context,
                      BackgroundWork::Window{[](const QStringList&) {}, [](const ErrorReport&) {}});
  work.Run([&](TaskHost& host, const BackgroundWork::Add&) {
    started = true;
    while (host.Checkpoint()) QThread::msleep(1);
    stopped_at_checkpoint = true;
  });
  while (!started) QThread::msleep(1);
  work.Stop();
  EXPECT_TRUE(stopped_at_checkpoint);
  EXPECT_FALSE(work.Active());
}

// The event loop is not turned: the report can never be shown, and Stop must not wait for it.
TEST(BackgroundWork, StopReturnsWhileATaskWaitsInAnErrorReport) {
  QObject context;
  std::atomic<bool> reporting{false};
  std::atomic<bool> shown{false};
  BackgroundWork work(&context, BackgroundWork::Window{[](const QStringList&) {},
                                                       [&](const ErrorReport&) { shown = true; }});
  work.Run([&](TaskHost& host, const BackgroundWork::Add&) {
    reporting = true;
    host.ReportError(ErrorReport{QStringLiteral("x"), QStringLiteral("tag "), 104});
    // Once released from the report, the task reaches a checkpoint, which fails after Stop.
    Procedure(QStringLiteral("tag "), host).Checkpoint();
  });
  while (!reporting) QThread::msleep(1);
  work.Stop();
  // The report never reached the window, since nothing turned the event loop.
  EXPECT_FALSE(shown);
  EXPECT_FALSE(work.Active());
}

// The exception is thrown after step 112 finished, outside any Step, yet it is reported with that
// step, the procedure's tag and the exception's text, and done still runs.
TEST(BackgroundWork, AFailureNoStepCaughtIsReportedWithItsStepAndTheTaskEnds) {
  QObject context;
  std::vector<ErrorReport> reports;
  bool done = false;
  BackgroundWork work(&context,
                      BackgroundWork::Window{[](const QStringList&) {},
                                             [&](const ErrorReport& r) { reports.push_back(r); }});
  work.Run(
      [](TaskHost& host, const BackgroundWork::Add&) {
        Procedure procedure(QString::fromLatin1(location::kAddAll), host);
        procedure.Step(112, [] {});
        throw std::bad_alloc();
      },
      [&] { done = true; });
  ASSERT_TRUE(WaitUntil([&] { return done; }));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].description.toStdString(), "std::bad_alloc");
  EXPECT_EQ(reports[0].location_tag, QString::fromLatin1(location::kAddAll));
  EXPECT_EQ(reports[0].step, 112);
}

// A join worker without a window: what it shows is recorded.
class JoinWorkerTest : public ::testing::Test {
 protected:
  // Builds a worker whose window parts record busy changes, progress values and reports; join is
  // the body each Start runs, and the last lambda collects every result.
  std::unique_ptr<JoinWorker> MakeWorker(JoinWorker::Join join) {
    return std::make_unique<JoinWorker>(
        &context_, list_,
        WindowJoinHost::Window{[this](bool busy) { busy_shown_.push_back(busy); },
                               [this](double value, const QString&) { values_.push_back(value); },
                               [](const QString&) {},
                               [this](const ErrorReport& report) { reports_.push_back(report); },
                               {}},
        std::move(join), [this](const JoinResult& result) { results_.push_back(result); });
  }

  QObject context_;
  FileList list_;
  std::vector<bool> busy_shown_;
  std::vector<double> values_;
  std::vector<ErrorReport> reports_;
  std::vector<JoinResult> results_;
};

TEST_F(JoinWorkerTest, AFailureNoStepCaughtIsReportedAndTheWindowGoesBackToIdle) {
  auto worker = MakeWorker([](JoinHost& host) -> JoinResult {
    Procedure procedure(QString::fromLatin1(location::kJoinFilesFSO), host);
    host.SetBusy(true);
    procedure.Step(130, [&] { host.SetProgressValue(50.0); });
    throw std::bad_alloc();
  });
  // While a join runs, a second Start is refused.
  EXPECT_TRUE(worker->Start());
  EXPECT_FALSE(worker->Start());  // one join at a time
  ASSERT_TRUE(WaitUntil([&] { return !results_.empty() && !worker->Running(); }));
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].location_tag, QString::fromLatin1(location::kJoinFilesFSO));
  EXPECT_EQ(reports_[0].step, 130);
  // Progress is drawn at most once a frame, so the idle bar may follow the pointer a little.
  ASSERT_TRUE(WaitUntil(
      [&] { return busy_shown_.size() == 2 && !values_.empty() && values_.back() == 0.0; }));
  EXPECT_EQ(busy_shown_, (std::vector<bool>{true, false}));
  EXPECT_FALSE(worker->host().busy());
  // A join ended by an uncaught failure gives the outcome kStopped.
  EXPECT_EQ(results_[0].outcome, JoinOutcome::kStopped);
  // The worker takes the next join.
  EXPECT_TRUE(worker->Start());
  ASSERT_TRUE(WaitUntil([&] { return results_.size() == 2; }));
}

// Stop ends a join blocked in ReportError: its next Checkpoint returns false, the report never
// reaches the window, and any later Start is refused.
TEST_F(JoinWorkerTest, StopReturnsWhileTheJoinWaitsInAnErrorReport) {
  std::atomic<bool> reporting{false};
  std::atomic<bool> cancelled{false};
  auto worker = MakeWorker([&](JoinHost& host) {
    reporting = true;
    host.ReportError(ErrorReport{QStringLiteral("x"), QStringLiteral("tag "), 104});
    cancelled = !host.Checkpoint();
    return JoinResult{.outcome = JoinOutcome::kCancelled, .failures = 1};
  });
  worker->Start();
  while (!reporting) QThread::msleep(1);
  worker->Stop();
  EXPECT_TRUE(cancelled);
  EXPECT_TRUE(reports_.empty());
  EXPECT_FALSE(worker->Running());
  EXPECT_FALSE(worker->Start());
}

}  // namespace
}  // namespace calvenor
