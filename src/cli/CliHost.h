#pragma once

#include <QStringList>

#include "cli/Terminal.h"
#include "join/JoinHost.h"

namespace calvenor {

// The join's host for the command line: the list and options come from the arguments; messages,
// failures and progress go to the terminal.
class CliHost : public JoinHost {
 public:
  CliHost(QStringList entries, JoinDirection direction, SeparatorChoice separator,
          QString output_folder, Terminal& terminal);

  int EntryCount() override { return static_cast<int>(entries_.size()); }
  QString EntryText(int index) override { return entries_.at(index - 1); }
  JoinDirection Direction() override { return direction_; }
  SeparatorChoice Separator() override { return separator_; }
  QString OutputFolderText() override { return output_folder_; }
  OutputChoice Output() override { return output_; }
  void SetOutput(OutputChoice output) { output_ = std::move(output); }
  void SetCsv(const CsvOptions& options) { csv_ = options; }
  CsvOptions Csv() override { return csv_; }
  // One line on standard error per note.
  void ShowNotes(const JoinNotes& notes) override;
  void SetBusy(bool) override {}
  void SetProgressValue(double value) override { terminal_.SetProgressValue(value); }
  void SetProgressText(const QString& text) override { terminal_.SetProgressText(text); }
  void ShowMessage(const QString& text) override;
  void ReportError(const ErrorReport& report) override { terminal_.Fail(report); }
  bool Checkpoint() override;

  // Set from a signal handler: the join stops at its next checkpoint.
  static void RequestStop();
  static bool StopRequested();
  // Forgets a stop asked for during an earlier run.
  static void ResetStop();

 private:
  QStringList entries_;
  JoinDirection direction_;
  SeparatorChoice separator_;
  QString output_folder_;
  OutputChoice output_;
  CsvOptions csv_;
  Terminal& terminal_;
};

}  // namespace calvenor
