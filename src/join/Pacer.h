#pragma once

#include <chrono>

namespace calvenor {

// Tells a long loop when to pass a checkpoint: often enough for a responsive window and a
// prompt cancel, rarely enough to cost nothing measurable.
class Pacer {
 public:
  using Clock = std::chrono::steady_clock;
  explicit Pacer(Clock::duration interval = std::chrono::milliseconds(20))
      : interval_(interval), next_(Clock::now() + interval) {}

  bool Due() {
    const Clock::time_point now = Clock::now();
    if (now < next_) return false;
    next_ = now + interval_;
    return true;
  }

 private:
  Clock::duration interval_;
  Clock::time_point next_;
};

}  // namespace calvenor
