#include <gtest/gtest.h>

#include <QObject>
#include <QThread>
#include <atomic>
#include <memory>

#include "app/AppFakes.h"
#include "app/BackgroundWork.h"
#include "app/UiBridge.h"
#include "app/WindowJoinHost.h"
#include "base/Procedure.h"

namespace calvenor {
namespace {

using testing::WaitUntil;

// Runs `work` on a thread of its own; the test turns the event loop while it runs.
std::unique_ptr<QThread> Start(std::function<void()> work) {
  std::unique_ptr<QThread> thread(QThread::create(std::move(work)));
  thread->start();
  return thread;
}

TEST(UiBridge, CallRunsOnTheWindowsThreadAndWaitsForIt) {
  QObject context;
  UiBridge bridge(&context);
  std::atomic<bool> returned{false};
  QThread* ran_on = nullptr;
  auto worker = Start([&] {
    EXPECT_TRUE(bridge.Call([&] { ran_on = QThread::currentThread(); }));
    returned = true;
  });
  ASSERT_TRUE(WaitUntil([&] { return returned.load(); }));
  worker->wait();
  EXPECT_EQ(ran_on, context.thread());
}

TEST(UiBridge, ShutReleasesAWaitingWorkerAndRefusesLaterCalls) {
  QObject context;
  UiBridge bridge(&context);
  std::atomic<int> answer{-1};
  auto worker = Start([&] { answer = bridge.Call([] {}) ? 1 : 0; });
  // The call waits: its action needs the event loop, which this thread does not turn.
  bridge.Shut();
  worker->wait();
  EXPECT_EQ(answer, 0);
  EXPECT_FALSE(bridge.Call([] {}));
}

// A window's side of a join without a window: what the host asks of it is recorded.
class HostTest : public ::testing::Test {
 protected:
  HostTest()
      : bridge_(&context_),
        host_(list_, bridge_,
              WindowJoinHost::Window{
                  [this](bool busy) { busy_shown_.push_back(busy); },
                  [this](double value, const QString& text) {
                    drawn_.emplace_back(value, text.toStdString());
                  },
                  [this](const QString& text) { messages_.push_back(text.toStdString()); },
                  [this](const ErrorReport& report) { reports_.push_back(report.step); }}) {}

  QObject context_;
  FileList list_;
  UiBridge bridge_;
  WindowJoinHost host_;
  std::vector<bool> busy_shown_;
  std::vector<std::pair<double, std::string>> drawn_;
  std::vector<std::string> messages_;
  std::vector<int> reports_;
};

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
  ASSERT_TRUE(WaitUntil([&] { return done && busy_shown_.size() == 2; }));
  worker->wait();
  ASSERT_FALSE(drawn_.empty());
  EXPECT_EQ(drawn_.back(), std::make_pair(100.0, std::string("file 20000")));
  EXPECT_EQ(messages_, std::vector<std::string>{"Done."});
  EXPECT_EQ(busy_shown_, (std::vector<bool>{true, false}));
}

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
  list_.Remove(2);
  EXPECT_EQ(host_.EntryCount(), 2);
  list_.Clear();
  EXPECT_EQ(host_.EntryCount(), 0);
}

TEST_F(HostTest, CancelStopsAtTheNextCheckpointAndBusyIsSeenAtOnce) {
  EXPECT_TRUE(host_.Checkpoint());
  host_.SetBusy(true);
  EXPECT_TRUE(host_.busy());
  host_.Cancel();
  EXPECT_FALSE(host_.Checkpoint());
}

TEST(BackgroundWork, TasksRunInOrderAndTheirPathsArriveInOrder) {
  QObject context;
  UiBridge bridge(&context);
  QStringList appended;
  std::vector<int> reports;
  std::vector<std::string> done;
  {
    BackgroundWork work(
        bridge,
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
    EXPECT_TRUE(work.Active());
    ASSERT_TRUE(WaitUntil([&] { return !work.Active(); }));
    bridge.Shut();
  }
  ASSERT_EQ(appended.size(), 1001);
  EXPECT_EQ(appended.first().toStdString(), "first 0");
  EXPECT_EQ(appended.at(999).toStdString(), "first 999");
  EXPECT_EQ(appended.last().toStdString(), "second");
  EXPECT_EQ(reports, std::vector<int>{104});
  EXPECT_EQ(done, (std::vector<std::string>{"first", "second"}));
}

TEST(BackgroundWork, StopEndsARunningTaskAtItsCheckpoint) {
  QObject context;
  UiBridge bridge(&context);
  std::atomic<bool> started{false};
  std::atomic<bool> stopped_at_checkpoint{false};
  BackgroundWork work(bridge,
                      BackgroundWork::Window{[](const QStringList&) {}, [](const ErrorReport&) {}});
  work.Run([&](TaskHost& host, const BackgroundWork::Add&) {
    started = true;
    while (host.Checkpoint()) QThread::msleep(1);
    stopped_at_checkpoint = true;
  });
  while (!started) QThread::msleep(1);
  bridge.Shut();
  work.Stop();
  EXPECT_TRUE(stopped_at_checkpoint);
  EXPECT_FALSE(work.Active());
}

}  // namespace
}  // namespace calvenor
