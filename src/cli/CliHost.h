#pragma once

#include <QStringList>
#include <chrono>
#include <cstdio>

#include "join/JoinHost.h"

namespace calvenor {

// The join's host for the command line: the list and options come from the arguments, messages
// and error reports go to standard error as plain text, and progress is drawn as a bar when
// standard error is a terminal.
class CliHost : public JoinHost {
 public:
  CliHost(QStringList entries, JoinDirection direction, SeparatorChoice separator,
          QString output_folder, std::FILE* err);
  ~CliHost() override;

  int EntryCount() override { return static_cast<int>(entries_.size()); }
  QString EntryText(int index) override { return entries_.at(index - 1); }
  JoinDirection Direction() override { return direction_; }
  SeparatorChoice Separator() override { return separator_; }
  QString OutputFolderText() override { return output_folder_; }
  OutputChoice Output() override { return output_; }
  void SetOutput(OutputChoice output) { output_ = std::move(output); }
  void SetBusy(bool) override {}
  void SetProgressValue(double value) override;
  void SetProgressText(const QString& text) override;
  void ShowMessage(const QString& text) override;
  void ReportError(const ErrorReport& report) override;
  bool Checkpoint() override;

  // Set from a signal handler: the join stops at its next checkpoint.
  static void RequestStop();
  static bool StopRequested();
  // Forgets a stop asked for during an earlier run.
  static void ResetStop();

 private:
  void DrawBar(bool force);
  void ClearBar();

  QStringList entries_;
  JoinDirection direction_;
  SeparatorChoice separator_;
  QString output_folder_;
  OutputChoice output_;
  std::FILE* err_;
  bool bar_ = false;  // standard error is a terminal
  bool bar_shown_ = false;
  double value_ = 0;
  QString caption_;
  std::chrono::steady_clock::time_point next_draw_{};
};

}  // namespace calvenor
