#pragma once

#include <QStringList>
#include <functional>
#include <vector>

#include "join/JoinHost.h"

namespace calvenor::testing {

// A scripted join host that records everything the command shows.
class FakeJoinHost : public JoinHost {
 public:
  QStringList entries;
  JoinDirection direction = JoinDirection::kVertical;
  SeparatorChoice separator;
  CsvOptions csv;
  QString folder;
  // Checkpoints answered true before the host asks the command to stop (-1: never).
  int checkpoints_before_stop = -1;
  OutputChoice output;
  std::function<void(const QString&)> on_message;
  // Runs at every checkpoint with its number (from 1), before the answer is given.
  std::function<void(int)> on_checkpoint;

  std::vector<QString> messages;
  std::vector<JoinNotes> notes;
  std::vector<ErrorReport> reports;
  std::vector<QString> captions;
  std::vector<double> values;
  std::vector<bool> busy_changes;
  int checkpoints = 0;

  int EntryCount() override { return static_cast<int>(entries.size()); }
  QString EntryText(int index) override { return entries.at(index - 1); }
  JoinDirection Direction() override { return direction; }
  SeparatorChoice Separator() override { return separator; }
  QString OutputFolderText() override { return folder; }
  CsvOptions Csv() override { return csv; }
  void ShowNotes(const JoinNotes& shown) override { notes.push_back(shown); }
  OutputChoice Output() override { return output; }
  void SetBusy(bool busy) override { busy_changes.push_back(busy); }
  void SetProgressValue(double value) override { values.push_back(value); }
  void SetProgressText(const QString& text) override { captions.push_back(text); }
  void ShowMessage(const QString& text) override {
    messages.push_back(text);
    if (on_message) on_message(text);
  }
  void ReportError(const ErrorReport& report) override { reports.push_back(report); }
  bool Checkpoint() override {
    ++checkpoints;
    if (on_checkpoint) on_checkpoint(checkpoints);
    return checkpoints_before_stop < 0 || checkpoints <= checkpoints_before_stop;
  }
};

}  // namespace calvenor::testing
