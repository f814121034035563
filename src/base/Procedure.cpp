#include "base/Procedure.h"

namespace calvenor {

namespace {

// The procedure whose step began or ended last on this thread, while it lives; when it ends, where
// it was is kept as a copy. A pointer keeps a step cheap.
thread_local const Procedure* last_procedure = nullptr;
thread_local std::optional<StepLocation> last_location;

}  // namespace

Procedure::~Procedure() {
  if (last_procedure == this) {
    last_location = StepLocation{.location_tag = location_tag_, .step = step_};
    last_procedure = nullptr;
  }
}

void Procedure::Begin(int number) {
  step_ = number;
  last_procedure = this;
}

void Procedure::Report(const QString& description) {
  ++failures_;
  host_.ReportError(ErrorReport{description, location_tag_, step_});
}

void Procedure::Checkpoint() {
  if (!host_.Checkpoint()) throw Cancelled{};
}

std::optional<StepLocation> Procedure::LastStepOnThisThread() {
  if (last_procedure != nullptr) {
    return StepLocation{.location_tag = last_procedure->location_tag_,
                        .step = last_procedure->step_};
  }
  return last_location;
}

void Procedure::ForgetStepsOnThisThread() {
  last_procedure = nullptr;
  last_location.reset();
}

bool RunWithBackstop(TaskHost& host, const StepLocation& before_any_step,
                     const std::function<void()>& work) {
  Procedure::ForgetStepsOnThisThread();
  QString description;
  try {
    work();
    return true;
  } catch (const Stop&) {
    throw;
  } catch (const std::exception& failure) {
    description = QString::fromStdString(failure.what());
  } catch (...) {
    description = QString::fromLatin1(kUnknownFailure);
  }
  const StepLocation where = Procedure::LastStepOnThisThread().value_or(before_any_step);
  try {
    host.ReportError(ErrorReport{description, where.location_tag, where.step});
  } catch (...) {
    // The report itself failed (no memory left to show it): the worker still ends cleanly.
  }
  return false;
}

}  // namespace calvenor
