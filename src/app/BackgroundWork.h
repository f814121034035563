#pragma once

#include <QStringList>
#include <functional>
#include <mutex>

#include "app/WindowWorker.h"
#include "base/TaskHost.h"

namespace calvenor {

// The window's file-adding work that may take long (walking folder trees), run on a window
// worker, one task after another in the order they were given, so that the rows of a drop or of
// two drops in a row appear in the order of the dropped paths. Tasks never touch the list: they
// hand each path to `add`, and the paths are appended on the user-interface thread in order,
// in batches. Stop always returns, also while a task waits for the window to dismiss an error
// report.
class BackgroundWork : public TaskHost {
 public:
  using Add = std::function<void(const QString& path)>;
  using Task = std::function<void(TaskHost& host, const Add& add)>;

  struct Window {
    // Each runs on the user-interface thread.
    std::function<void(const QStringList& paths)> append;
    std::function<void(const ErrorReport& report)> show_error;
  };

  // `ui_context` lives on the user-interface thread and outlives this object.
  BackgroundWork(QObject* ui_context, Window window);
  ~BackgroundWork() override;
  BackgroundWork(const BackgroundWork&) = delete;
  BackgroundWork& operator=(const BackgroundWork&) = delete;

  // Queues `task`; `done` runs on the user-interface thread once every path the task found is
  // in the list.
  void Run(Task task, std::function<void()> done = {});

  // True while a task is queued or running (user-interface thread).
  bool Active() const { return unfinished_ > 0; }

  // Stops at the running task's next checkpoint, drops the queued ones and waits for the worker
  // to end; a task waiting for the window is released at once. Later tasks are refused.
  void Stop();

  void ReportError(const ErrorReport& report) override;
  bool Checkpoint() override { return !worker_.Stopped(); }

 private:
  void RunTask(const Task& task, std::function<void()> done);
  void AddPath(const QString& path);
  void FlushPaths();

  Window window_;
  int unfinished_ = 0;  // user-interface thread only

  std::mutex mutex_;
  QStringList found_;
  bool flush_pending_ = false;
  WindowWorker worker_;  // last: its thread starts once everything it uses is built
};

}  // namespace calvenor
