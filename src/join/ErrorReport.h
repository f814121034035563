#pragma once

#include <QString>
#include <stdexcept>

namespace calvenor {

// Where an unexpected failure happened: the reporting procedure's location tag (ending in one
// space) and the number of the step that failed, with the failure's own description.
struct ErrorReport {
  QString description;
  QString location_tag;
  int step = 0;
};

// The text of the "Application Error" box, laid out character for character.
QString ErrorReportText(const ErrorReport& report);

inline constexpr char kErrorReportTitle[] = "Application Error";

// Location tags of the procedures that report their failures.
namespace location {
inline constexpr char kFormLoad[] = "in Tabloom2021/08/31.Form1.Form_Load ";
inline constexpr char kAddFiles[] = "in Tabloom2021/08/31.Form1.PushButton1_Click ";
inline constexpr char kStartJoining[] = "in Tabloom2021/08/31.Form1.PushButton2_Click ";
inline constexpr char kHelp[] = "in Tabloom2021/08/31.Form1.PushButton3_Click ";
inline constexpr char kAddAll[] = "in Tabloom2021/08/31.Form1.PushButton4_Click ";
inline constexpr char kMoveUp[] = "in Tabloom2021/08/31.Form1.PushButton5_Click ";
inline constexpr char kClearList[] = "in Tabloom2021/08/31.Form1.PushButton6_Click ";
inline constexpr char kLoadSamples[] = "in Tabloom2021/08/31.Form1.PushButton7_Click ";
inline constexpr char kMoveDown[] = "in Tabloom2021/08/31.Form1.PushButton8_Click ";
inline constexpr char kOutputFolder[] = "in Tabloom2021/08/31.Form1.PushButton9_Click ";
inline constexpr char kJoinFilesFSO[] = "in Tabloom2021/08/31.Main.JoinFilesFSO ";
inline constexpr char kFolderWalk[] = "in DorrinTitle2021/08/31.AddFolder.GetSubDirectories2016 ";
}  // namespace location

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

// Thrown from a checkpoint when the user closed the window; it unwinds the command, closing
// its files on the way.
struct Cancelled {};

// Thrown when the reader of an output stream has gone (a pipe closed by `head`): the command
// stops at once and reports nothing, as other tools that write to a pipe do.
struct OutputClosed {};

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

  int step() const { return step_; }
  int failures() const { return failures_; }
  TaskHost& host() { return host_; }

 private:
  QString location_tag_;
  TaskHost& host_;
  int step_ = 0;
  int failures_ = 0;
};

}  // namespace calvenor
