#include "app/JoinWorker.h"

#include "base/Procedure.h"

namespace calvenor {

namespace {

// Where a failure that escaped every step is placed when no step had begun: the command's
// first step.
constexpr int kFirstJoinStep = 100;

}  // namespace

JoinWorker::JoinWorker(QObject* ui_context, FileList& list, WindowJoinHost::Window window,
                       Join join, std::function<void(const JoinResult& result)> finished)
    : bridge_(ui_context),
      host_(list, bridge_, std::move(window)),
      join_(std::move(join)),
      finished_(std::move(finished)),
      thread_([this](const std::stop_token& stop) { Work(stop); }) {}

JoinWorker::~JoinWorker() { Stop(); }

bool JoinWorker::Start() {
  if (active_ || stopped_) return false;
  active_ = true;
  running_ = true;
  {
    std::lock_guard lock(mutex_);
    requested_ = true;
  }
  wake_.notify_all();
  return true;
}

void JoinWorker::Stop() {
  stopped_ = true;
  host_.Cancel();
  bridge_.Shut();
  thread_.request_stop();
  if (thread_.joinable()) thread_.join();
  running_ = false;
}

void JoinWorker::Work(const std::stop_token& stop) {
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      if (!wake_.wait(lock, stop, [this] { return requested_; })) return;
      requested_ = false;
    }
    const JoinResult result = RunOne();
    bridge_.Post([this, result] {
      active_ = false;
      finished_(result);
    });
    running_ = false;
  }
}

JoinResult JoinWorker::RunOne() {
  JoinResult result;
  try {
    const bool completed = RunWithBackstop(
        host_, StepLocation{QString::fromLatin1(location::kStartJoining), kFirstJoinStep},
        [&] { result = join_(host_); });
    if (!completed) {
      // The command's own way back to idle was skipped.
      host_.SetBusy(false);
      host_.SetProgressValue(0.0);
      host_.SetProgressText(QString::fromLatin1(kIdleProgressText));
      result = JoinResult{JoinOutcome::kStopped, 1};
    }
  } catch (const Cancelled&) {
    result = JoinResult{JoinOutcome::kCancelled, 0};
  }
  return result;
}

}  // namespace calvenor
