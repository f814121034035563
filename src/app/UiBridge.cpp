#include "app/UiBridge.h"

#include <QThread>
#include <memory>

namespace calvenor {

bool UiBridge::Call(std::function<void()> action) {
  if (QThread::currentThread() == context_->thread()) {
    if (IsShut()) return false;
    action();
    return true;
  }
  auto finished = std::make_shared<bool>(false);
  {
    std::lock_guard lock(mutex_);
    if (shut_) return false;
  }
  QMetaObject::invokeMethod(
      context_,
      [this, finished, action = std::move(action)] {
        if (IsShut()) return;
        action();
        {
          std::lock_guard lock(mutex_);
          *finished = true;
        }
        done_.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock lock(mutex_);
  done_.wait(lock, [&] { return *finished || shut_; });
  return *finished;
}

void UiBridge::Post(std::function<void()> action) {
  QMetaObject::invokeMethod(context_, std::move(action), Qt::QueuedConnection);
}

void UiBridge::Shut() {
  {
    std::lock_guard lock(mutex_);
    shut_ = true;
  }
  done_.notify_all();
}

bool UiBridge::IsShut() const {
  std::lock_guard lock(mutex_);
  return shut_;
}

}  // namespace calvenor
