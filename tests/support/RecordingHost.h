#pragma once

#include <vector>

#include "base/TaskHost.h"

namespace calvenor::testing {

// A task host that records every report and can ask the task to stop after some checkpoints.
class RecordingHost : public TaskHost {
 public:
  void ReportError(const ErrorReport& report) override { reports.push_back(report); }
  bool Checkpoint() override {
    ++checkpoints;
    return stop_after < 0 || checkpoints <= stop_after;
  }
  std::vector<ErrorReport> reports;
  int checkpoints = 0;
  int stop_after = -1;  // checkpoints that pass before the host asks to stop; -1 never
};

}  // namespace calvenor::testing
