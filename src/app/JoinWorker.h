#pragma once

#include <QObject>
#include <atomic>
#include <functional>

#include "app/WindowJoinHost.h"
#include "app/WindowWorker.h"
#include "join/JoinCommand.h"

namespace calvenor {

// Runs the window's joins on a window worker, one at a time, through a host whose reads the
// window keeps current. A failure that no step of the join caught is reported with the location
// of the step it was in, and the window is put back to idle; it never ends the program. Stop
// always returns, also while the join waits for the window to dismiss a message or a report.
class JoinWorker {
 public:
  using Join = std::function<JoinResult(JoinHost& host)>;

  // `ui_context` lives on the user-interface thread and outlives this object. `join` runs on the
  // worker; `finished` runs on the user-interface thread once a join has returned.
  JoinWorker(QObject* ui_context, FileList& list, WindowJoinHost::Window window, Join join,
             std::function<void(const JoinResult& result)> finished);
  ~JoinWorker();
  JoinWorker(const JoinWorker&) = delete;
  JoinWorker& operator=(const JoinWorker&) = delete;

  // Starts a join unless one is running or the worker was stopped (user-interface thread).
  bool Start();
  // From a Start until the worker has finished that join (any thread).
  bool Running() const { return running_; }
  // The host the join talks to; the window keeps its choices current through it.
  WindowJoinHost& host() { return host_; }
  const WindowJoinHost& host() const { return host_; }

  // Cancels the join at its next checkpoint, releases it from any wait for the window and waits
  // for the worker to end. Later starts are refused.
  void Stop();

 private:
  JoinResult RunOne();

  WindowWorker worker_;
  WindowJoinHost host_;
  Join join_;
  std::function<void(const JoinResult& result)> finished_;
  bool active_ = false;  // from a Start until its `finished` has run (user-interface thread)
  std::atomic<bool> running_{false};
};

}  // namespace calvenor
