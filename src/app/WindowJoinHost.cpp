/*
 * Connects a join that runs on a worker thread to the window. The engine's reads are served from
 * copies guarded by mutex_, which the window keeps current through the setters. Everything the
 * engine shows travels to the user-interface thread through UiBridge. Progress setters only store
 * the latest value, and at most one drawing is queued at a time, limited to one every 40 ms.
 * ShowMessage, ShowDone and ReportError go through bridge_.Call, and each first flushes progress
 * so the window shows the latest value before the message.
 */
#include "app/WindowJoinHost.h"

#include "join/JoinCommand.h"

namespace calvenor {

WindowJoinHost::WindowJoinHost(FileList& list, UiBridge& bridge, Window window)
    : entries_(list),
      bridge_(bridge),
      window_(std::move(window)),
      progress_text_(QString::fromLatin1(kIdleProgressText)) {}

void WindowJoinHost::SetDirection(JoinDirection direction) {
  std::lock_guard lock(mutex_);
  direction_ = direction;
}

void WindowJoinHost::SetSeparator(const SeparatorChoice& separator) {
  std::lock_guard lock(mutex_);
  separator_ = separator;
}

void WindowJoinHost::SetOutputFolderText(const QString& text) {
  std::lock_guard lock(mutex_);
  output_folder_ = text;
}

void WindowJoinHost::SetCsv(const CsvOptions& options) {
  std::lock_guard lock(mutex_);
  csv_ = options;
}

CsvOptions WindowJoinHost::Csv() {
  std::lock_guard lock(mutex_);
  return csv_;
}

JoinDirection WindowJoinHost::Direction() {
  std::lock_guard lock(mutex_);
  return direction_;
}

SeparatorChoice WindowJoinHost::Separator() {
  std::lock_guard lock(mutex_);
  return separator_;
}

QString WindowJoinHost::OutputFolderText() {
  std::lock_guard lock(mutex_);
  return output_folder_;
}

void WindowJoinHost::SetBusy(bool busy) {
  // The flag is seen by the list commands at once; the pointer follows on the window's thread.
  busy_ = busy;
  // busy_ is atomic and is set before the post, so the list commands see it at once, ahead of the
  // pointer change.
  bridge_.Post([this, busy] { window_.show_busy(busy); });
}

void WindowJoinHost::SetProgressValue(double value) {
  {
    std::lock_guard lock(mutex_);
    progress_value_ = value;
  }
  ScheduleProgress();
}

void WindowJoinHost::SetProgressText(const QString& text) {
  {
    std::lock_guard lock(mutex_);
    progress_text_ = text;
  }
  ScheduleProgress();
}

// exchange returns the earlier flag. Only the setter that turns it from false to true posts a
// drawing; later setters just update the stored values under the mutex.
void WindowJoinHost::ScheduleProgress() {
  // One drawing is pending at most; it draws whatever is latest when it runs.
  if (!progress_pending_.exchange(true)) bridge_.Post([this] { DrawProgressWhenDue(); });
}

namespace {

// The shortest time between two progress drawings.
constexpr qint64 kProgressFrameMs = 40;  // 25 drawings a second

}  // namespace

void WindowJoinHost::DrawProgressWhenDue() {
  // FlushProgress clears the flag, so a drawing that was already queued finds nothing left to do.
  if (!progress_pending_) return;  // a message drew it meanwhile
  // A timer never started counts as a full frame, so the first drawing happens at once. If the
  // last drawing was 15 ms ago, the drawing is posted again after 25 ms.
  const qint64 since = last_drawing_.isValid() ? last_drawing_.elapsed() : kProgressFrameMs;
  if (since < kProgressFrameMs) {
    bridge_.PostAfter(static_cast<int>(kProgressFrameMs - since),
                      [this] { DrawProgressWhenDue(); });
    return;
  }
  FlushProgress();
}

void WindowJoinHost::FlushProgress() {
  // The flag is cleared before the values are read. A setter that stores a value after the read
  // then sees false and schedules a new drawing, so its value is not lost.
  progress_pending_ = false;
  last_drawing_.start();
  double value = 0;
  QString text;
  {
    std::lock_guard lock(mutex_);
    value = progress_value_;
    text = progress_text_;
  }
  window_.show_progress(value, text);
}

void WindowJoinHost::ShowMessage(const QString& text) {
  bridge_.Call([this, text] {
    FlushProgress();
    window_.show_message(text);
  });
}

void WindowJoinHost::ShowDone(const JoinSummary& summary) {
  // Without a show_done callback, the base class's ShowDone handles the summary.
  if (!window_.show_done) {
    JoinSink::ShowDone(summary);
    return;
  }
  bridge_.Call([this, summary] {
    FlushProgress();
    window_.show_done(summary);
  });
}

void WindowJoinHost::ReportError(const ErrorReport& report) {
  bridge_.Call([this, report] {
    FlushProgress();
    window_.show_error(report);
  });
}

}  // namespace calvenor
