/*
 * Runs one join at a time on a worker thread: Start queues the join, RunOne turns how the run
 * ended into a JoinResult, and the result is posted back to the user-interface context, where
 * active_ clears and the finished callback runs. Stopping the worker cancels the host.
 */
#include "app/JoinWorker.h"

namespace calvenor {

namespace {

// Where a failure that escaped every step is placed when no step had begun: the command's
// first step.
constexpr int kFirstJoinStep = 100;

}  // namespace

JoinWorker::JoinWorker(QObject* ui_context, FileList& list, WindowJoinHost::Window window,
                       Join join, std::function<void(const JoinResult& result)> finished)
    : worker_(ui_context, [this] { host_.Cancel(); }),
      host_(list, worker_.bridge(), std::move(window)),
      join_(std::move(join)),
      finished_(std::move(finished)) {}

JoinWorker::~JoinWorker() { Stop(); }

bool JoinWorker::Start() {
  // A second Start while one is active, or any Start after Stop, is refused.
  if (active_ || worker_.Stopped()) return false;
  active_ = true;
  running_ = true;
  worker_.Queue([this] {
    const JoinResult result = RunOne();
    worker_.Post([this, result] {
      active_ = false;
      finished_(result);
    });
    // running_ clears on the worker thread; active_ clears only when the posted result runs on the
    // user-interface context.
    running_ = false;
  });
  return true;
}

void JoinWorker::Stop() {
  worker_.Stop();
  running_ = false;
}

JoinResult JoinWorker::RunOne() {
  JoinResult result;
  switch (WindowWorker::RunReported(
      host_,
      StepLocation{.location_tag = QString::fromLatin1(location::kStartJoining),
                   .step = kFirstJoinStep},
      [&] { result = join_(host_); })) {
    case WindowWorker::Ending::kCompleted:
      break;
    case WindowWorker::Ending::kReported:
      // The command's own way back to idle was skipped.
      host_.SetBusy(false);
      host_.SetProgressValue(0.0);
      host_.SetProgressText(QString::fromLatin1(kIdleProgressText));
      // A failure that escaped the join stops it and counts as one failure.
      result = JoinResult{.outcome = JoinOutcome::kStopped, .failures = 1};
      break;
    case WindowWorker::Ending::kCancelled:
      result = JoinResult{.outcome = JoinOutcome::kCancelled, .failures = 0};
      break;
    case WindowWorker::Ending::kOutputClosed:
      result = JoinResult{.outcome = JoinOutcome::kOutputClosed, .failures = 0};
      break;
  }
  return result;
}

}  // namespace calvenor
