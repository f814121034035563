#pragma once

#include "base/ErrorReport.h"
#include "base/Failures.h"

namespace calvenor {

// What a long command needs from whoever runs it: a place to report failures and a point at
// which progress may be published and cancellation is honoured.
class TaskHost {
 public:
  virtual ~TaskHost() = default;
  // Shows the report and returns once it has been dismissed.
  virtual void ReportError(const ErrorReport& report) = 0;
  // Returns false when the command is to stop.
  virtual bool Checkpoint() = 0;
};

}  // namespace calvenor
