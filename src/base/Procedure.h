#pragma once

#include <QString>
#include <exception>
#include <utility>

#include "base/Failures.h"
#include "base/TaskHost.h"

namespace calvenor {

// Runs a procedure's numbered steps: a step that fails is reported with the procedure's tag and
// the step's number, and the procedure goes on with what follows. Cancellation passes through.
class Procedure {
 public:
  Procedure(QString location_tag, TaskHost& host)
      : location_tag_(std::move(location_tag)), host_(host) {}

  // Returns true when the action completed, false when it failed and was reported.
  template <class Action>
  bool Step(int number, Action&& action) {
    step_ = number;
    try {
      action();
      return true;
    } catch (const Cancelled&) {
      throw;
    } catch (const std::exception& failure) {
      Report(QString::fromStdString(failure.what()));
      return false;
    }
  }

  // Reports a failure at the current step without an exception.
  void Report(const QString& description);

  // Passes a checkpoint; throws Cancelled when the host asks the procedure to stop.
  void Checkpoint();

  int failures() const { return failures_; }

 private:
  QString location_tag_;
  TaskHost& host_;
  int step_ = 0;
  int failures_ = 0;
};

}  // namespace calvenor
