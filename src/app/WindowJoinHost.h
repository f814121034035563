#pragma once

#include <QElapsedTimer>
#include <QString>
#include <atomic>
#include <functional>
#include <mutex>

#include "app/FileListSnapshot.h"
#include "app/UiBridge.h"
#include "join/JoinHost.h"

namespace calvenor {

// The window's side of a join that runs on a worker thread. The engine's reads are answered
// from values the window keeps current (the list, the options, the folder text), so they never
// wait for the window; progress is kept as the latest value and drawn when the window gets to
// it, however often the engine sets it; messages and error reports are shown by the window
// and hold the worker until they are dismissed.
class WindowJoinHost : public JoinHost {
 public:
  // What the host asks of the window; each runs on the user-interface thread.
  struct Window {
    std::function<void(bool busy)> show_busy;
    std::function<void(double value, const QString& text)> show_progress;
    std::function<void(const QString& text)> show_message;
    std::function<void(const ErrorReport& report)> show_error;
    // "Done." with its summary; without it, "Done." is a plain message.
    std::function<void(const JoinSummary& summary)> show_done;
  };

  WindowJoinHost(FileList& list, UiBridge& bridge, Window window);

  // Kept current by the window on every change.
  void SetDirection(JoinDirection direction);
  void SetSeparator(const SeparatorChoice& separator);
  void SetOutputFolderText(const QString& text);
  void SetCsv(const CsvOptions& options);

  // The window is closing: the next checkpoint stops the join.
  void Cancel() { cancelled_ = true; }
  bool busy() const { return busy_; }

  int EntryCount() override { return entries_.Count(); }
  QString EntryText(int index) override { return entries_.Text(index); }
  JoinDirection Direction() override;
  SeparatorChoice Separator() override;
  QString OutputFolderText() override;
  CsvOptions Csv() override;
  void SetBusy(bool busy) override;
  void SetProgressValue(double value) override;
  void SetProgressText(const QString& text) override;
  void ShowMessage(const QString& text) override;
  void ShowDone(const JoinSummary& summary) override;
  void ReportError(const ErrorReport& report) override;
  bool Checkpoint() override { return !cancelled_; }

  // Draws the latest progress now (user-interface thread).
  void FlushProgress();

 private:
  void ScheduleProgress();
  // Draws the pending progress, or once a frame's time has passed since the last drawing: a
  // join reports far more often than a screen can show, and every drawing is processor time
  // the join on the other threads would use.
  void DrawProgressWhenDue();

  FileListSnapshot entries_;
  UiBridge& bridge_;
  Window window_;
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> busy_{false};

  std::mutex mutex_;
  JoinDirection direction_ = JoinDirection::kVertical;
  SeparatorChoice separator_;
  QString output_folder_;
  CsvOptions csv_;
  double progress_value_ = 0;
  QString progress_text_;
  std::atomic<bool> progress_pending_{false};
  QElapsedTimer last_drawing_;  // user-interface thread
};

}  // namespace calvenor
