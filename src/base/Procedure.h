#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

#include "base/Failures.h"
#include "base/TaskHost.h"

namespace calvenor {

// A procedure's location tag and the number of one of its steps.
struct StepLocation {
  QString location_tag;
  int step = 0;
};

// Runs a procedure's numbered steps: a step that fails is reported with the procedure's tag and
// the step's number, and the procedure goes on with what follows. A Stop passes through.
class Procedure {
 public:
  Procedure(QString location_tag, TaskHost& host)
      : location_tag_(std::move(location_tag)), host_(host) {}
  ~Procedure();
  Procedure(const Procedure&) = delete;
  Procedure& operator=(const Procedure&) = delete;

  // Returns true when the action completed, false when it failed and was reported.
  template <class Action>
  bool Step(int number, Action&& action) {
    Begin(number);
    try {
      action();
    } catch (const Stop&) {
      throw;
    } catch (const std::exception& failure) {
      Begin(number);
      Report(QString::fromStdString(failure.what()));
      return false;
    }
    Begin(number);  // the step is over; the work is back in this procedure
    return true;
  }

  // Tells that the work of step `number` is under way without running it as a Step: a loop that
  // does one step's work many times marks it once per round, and a failure that reaches the
  // backstop still names that step.
  void Enter(int number) { Begin(number); }

  // Reports a failure at the current step without an exception.
  void Report(const QString& description);

  // Passes a checkpoint; throws Cancelled when the host asks the procedure to stop.
  void Checkpoint();

  int failures() const { return failures_; }

  // Where the calling thread's work is: the procedure whose step began or ended last and that
  // step (also when that procedure has ended since), or nothing when no step ran since
  // ForgetStepsOnThisThread.
  static std::optional<StepLocation> LastStepOnThisThread();
  static void ForgetStepsOnThisThread();

 private:
  void Begin(int number);

  QString location_tag_;
  TaskHost& host_;
  int step_ = 0;
  int failures_ = 0;
};

// Runs a worker's `work` behind a backstop: a failure that no step caught (std::bad_alloc
// between two steps, anything that is not a std::exception) is reported through `host` with
// the tag and number of the step the work was in (LastStepOnThisThread), or with `before_any_step`
// when none had begun, instead of ending the program. Returns false after such a report.
// A Stop passes through.
bool RunWithBackstop(TaskHost& host, const StepLocation& before_any_step,
                     const std::function<void()>& work);

inline constexpr char kUnknownFailure[] = "Unknown failure";

}  // namespace calvenor
