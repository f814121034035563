/*
 * Runs queued jobs one at a time on a thread of its own. Everything the thread touches lives in a
 * shared State, so a thread left running still has valid data. Queue appends under the mutex and
 * wakes the thread. Work waits, pops the front job and runs it outside the lock. Stop marks the
 * state stopped, drops the queue, runs release once, shuts the bridge, and then joins the thread,
 * or detaches it when patience runs out.
 */
#include "app/WindowWorker.h"

namespace calvenor {

WindowWorker::WindowWorker(QObject* ui_context, std::function<void()> release)
    : bridge_(ui_context),
      release_(std::move(release)),
      thread_([state = state_] { Work(state); }) {}

WindowWorker::~WindowWorker() { Stop(); }

bool WindowWorker::Queue(Job job) {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->stopped) return false;
    state_->jobs.push_back(std::move(job));
  }
  state_->wake.notify_all();
  return true;
}

void WindowWorker::Stop(std::optional<std::chrono::milliseconds> patience) {
  std::deque<Job> dropped;
  bool first = false;
  {
    std::lock_guard lock(state_->mutex);
    // exchange reports whether this call is the one that set stopped.
    first = !state_->stopped.exchange(true);
    // The dropped jobs are destroyed after the lock is released, when dropped goes out of scope.
    dropped.swap(state_->jobs);
  }
  // Once: a later Stop (this object's destructor) may come after the owner's members are gone.
  if (first && release_) release_();
  bridge_.Shut();
  state_->wake.notify_all();
  if (!thread_.joinable()) return;
  if (patience) {
    std::unique_lock lock(state_->mutex);
    // Waits on ended. A timeout gives false, and the thread is then detached rather than joined.
    if (!state_->wake.wait_for(lock, *patience, [this] { return state_->ended; })) {
      lock.unlock();
      thread_.detach();
      return;
    }
  }
  thread_.join();
}

void WindowWorker::Work(const std::shared_ptr<State>& state) {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(state->mutex);
      state->wake.wait(lock, [&] { return state->stopped || !state->jobs.empty(); });
      // stopped is checked before the queue, so no queued job starts once Stop has begun.
      if (state->stopped) break;
      job = std::move(state->jobs.front());
      state->jobs.pop_front();
    }
    job();
  }
  {
    std::lock_guard lock(state->mutex);
    state->ended = true;
  }
  state->wake.notify_all();
}

WindowWorker::Ending WindowWorker::RunReported(TaskHost& host, const StepLocation& before_any_step,
                                               const std::function<void()>& body) {
  try {
    // true maps to kCompleted and false to kReported; a Stop passes through to the handler below.
    return RunWithBackstop(host, before_any_step, body) ? Ending::kCompleted : Ending::kReported;
  } catch (const calvenor::Stop& stop) {
    return stop.reason == calvenor::Stop::Reason::kOutputClosed ? Ending::kOutputClosed
                                                                : Ending::kCancelled;
  }
}

}  // namespace calvenor
