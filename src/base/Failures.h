#pragma once

#include <QString>
#include <stdexcept>
#include <system_error>

namespace calvenor {

// A failure with a description for the user; the description carries the path and the
// operating system's reason, which `code()` also keeps as a value (empty when the failure is
// none of the system's).
class StepFailure : public std::runtime_error {
 public:
  explicit StepFailure(const QString& description, std::error_code code = {})
      : std::runtime_error(description.toStdString()), code_(code) {}
  const std::error_code& code() const { return code_; }

 private:
  std::error_code code_;
};

// A failure to create or write an output file; it ends the command that writes it.
class OutputFailure : public StepFailure {
 public:
  using StepFailure::StepFailure;
};

// A command stopping early with nothing to report. It is no std::exception, so that no handler
// of failures takes it for one: a step and the worker's backstop let it through by name.
struct Stop {
  enum class Reason { kCancelled, kOutputClosed };
  Reason reason;
};

// Thrown from a checkpoint when the user closed the window; it unwinds the command, closing
// its files on the way.
struct Cancelled : Stop {
  Cancelled() : Stop{Reason::kCancelled} {}
};

// Thrown when the reader of an output stream has gone (a pipe closed by `head`): the command
// stops at once and reports nothing, as other tools that write to a pipe do.
struct OutputClosed : Stop {
  OutputClosed() : Stop{Reason::kOutputClosed} {}
};

}  // namespace calvenor
