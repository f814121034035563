/*
 * Runs actions on the context object's thread. Call blocks until the queued lambda reports it is
 * done or the bridge is shut, and the shared State holds the flag, mutex and condition that both
 * sides use.
 */
#include "app/UiBridge.h"

#include <QThread>
#include <QTimer>

namespace calvenor {

bool UiBridge::Call(std::function<void()> action) {
  if (QThread::currentThread() == context_->thread()) {
    if (IsShut()) return false;
    action();
    return true;
  }
  auto finished = std::make_shared<bool>(false);
  {
    std::lock_guard lock(state_->mutex);
    if (state_->shut) return false;
  }
  QMetaObject::invokeMethod(
      context_,
      [state = state_, finished, action = std::move(action)] {
        {
          std::lock_guard lock(state->mutex);
          // Checked again on the user-interface thread: if a shut came after queuing, the action
          // is dropped, and the waiting worker has already been released.
          if (state->shut) return;
        }
        action();
        {
          std::lock_guard lock(state->mutex);
          *finished = true;
        }
        state->done.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock lock(state_->mutex);
  // The predicate also covers a wake-up that came before the wait began, because `finished` and
  // `shut` are only set under the mutex.
  state_->done.wait(lock, [&] { return *finished || state_->shut; });
  return *finished;
}

void UiBridge::Post(std::function<void()> action) {
  QMetaObject::invokeMethod(context_, std::move(action), Qt::QueuedConnection);
}

void UiBridge::PostAfter(int milliseconds, std::function<void()> action) {
  QTimer::singleShot(milliseconds, context_, std::move(action));
}

void UiBridge::Shut() {
  {
    std::lock_guard lock(state_->mutex);
    state_->shut = true;
  }
  state_->done.notify_all();
}

bool UiBridge::IsShut() const {
  std::lock_guard lock(state_->mutex);
  return state_->shut;
}

}  // namespace calvenor
