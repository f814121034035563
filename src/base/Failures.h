#pragma once

#include <QString>
#include <stdexcept>

namespace calvenor {

// A failure with a description for the user; the description carries the path and the
// operating system's reason.
class StepFailure : public std::runtime_error {
 public:
  explicit StepFailure(const QString& description)
      : std::runtime_error(description.toStdString()) {}
};

// A failure to create or write an output file; it ends the command that writes it.
class OutputFailure : public StepFailure {
 public:
  using StepFailure::StepFailure;
};

// Thrown when the reader of an output stream has gone (a pipe closed by `head`): the command
// stops at once and reports nothing, as other tools that write to a pipe do.
struct OutputClosed {};

}  // namespace calvenor
