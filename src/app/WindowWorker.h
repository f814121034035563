#pragma once

#include <QObject>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "app/UiBridge.h"
#include "base/Procedure.h"

namespace calvenor {

// The one shape of the window's workers (the join, the file adds, the file checks): a thread of
// its own that runs jobs one after another in the order they were queued, and a bridge to the
// user-interface thread for what the jobs show. Stop always returns: it refuses and drops the
// queued jobs, lets the owner release the running one (`release`: raise its cancel flag, wake its
// waits), releases a job that waits for the window, and waits for the thread.
class WindowWorker {
 public:
  using Job = std::function<void()>;

  // How a job's body ended under RunReported.
  enum class Ending { kCompleted, kReported, kCancelled, kOutputClosed };

  // `ui_context` lives on the user-interface thread and outlives this object. `release` runs on
  // the thread that calls Stop.
  explicit WindowWorker(QObject* ui_context, std::function<void()> release = {});
  ~WindowWorker();
  WindowWorker(const WindowWorker&) = delete;
  WindowWorker& operator=(const WindowWorker&) = delete;

  // Queues `job`; false once the worker was stopped (the job is dropped).
  bool Queue(Job job);
  // Runs `action` on the user-interface thread later, also after a Stop (a stopped join still
  // tells its outcome); it is dropped only with the user-interface context.
  void Post(std::function<void()> action) { bridge_.Post(std::move(action)); }
  UiBridge& bridge() { return bridge_; }
  // True from the start of Stop on (any thread).
  bool Stopped() const { return state_->stopped; }

  // Stops as said above; `release` runs at the first Stop only. With a `patience`, a job that
  // cannot be interrupted and is still running after it is left to finish on its own: such a job
  // must hold only what it shares with its owner through a shared pointer, and see that the worker
  // stopped before it touches that.
  void Stop(std::optional<std::chrono::milliseconds> patience = std::nullopt);

  // Runs a job's body for `host`: a failure that none of its steps caught is reported with the
  // step it was in (or `before_any_step`) instead of ending the program; a Stop ends it.
  static Ending RunReported(TaskHost& host, const StepLocation& before_any_step,
                            const std::function<void()>& body);

 private:
  // Everything the thread touches, so that a thread left to finish never reaches a freed object.
  struct State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    std::atomic<bool> stopped{false};
    bool ended = false;
  };

  static void Work(const std::shared_ptr<State>& state);

  UiBridge bridge_;
  std::function<void()> release_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
  std::thread thread_;  // last: it starts once everything it uses is built
};

}  // namespace calvenor
