#pragma once

#include <QObject>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace calvenor {

// Lets a worker thread run an action on the user-interface thread and wait until it is done,
// for the modal boxes a long command shows (a message, an error report). Shutting the bridge
// (the window is closing) releases every waiting worker at once and refuses later calls, so a
// worker is never stuck waiting for a window that is going away.
class UiBridge {
 public:
  // `ui_context` lives on the user-interface thread and outlives every call.
  explicit UiBridge(QObject* ui_context) : context_(ui_context) {}

  // Runs `action` on the user-interface thread and returns once it has finished: true then;
  // false when the bridge was shut first. Called on the user-interface thread itself, it runs
  // the action directly. The action must own what it uses: after a shut the caller may be gone
  // while the action still runs.
  bool Call(std::function<void()> action);

  // Runs `action` on the user-interface thread later, without waiting.
  void Post(std::function<void()> action);
  // Runs `action` once `milliseconds` have passed; called on the user-interface thread. Dropped
  // when the context goes first.
  void PostAfter(int milliseconds, std::function<void()> action);

  void Shut();
  bool IsShut() const;

 private:
  // Shared with the actions in flight, so that one that runs after the bridge is gone touches
  // nothing that was freed.
  struct State {
    std::mutex mutex;
    std::condition_variable done;
    bool shut = false;
  };

  QObject* context_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace calvenor
