#include "join/JoinCommand.h"

#include <QFileInfo>
#include <optional>

#include "fs/Paths.h"
#include "join/OutputTarget.h"
#include "join/HorizontalJoin.h"
#include "join/VerticalAppend.h"

namespace calvenor {

namespace {

// Passes everything on to the join's host and counts the failures reported on the way.
class CountingHost : public JoinHost {
 public:
  explicit CountingHost(JoinHost& host) : host_(host) {}
  int failures() const { return failures_; }

  void ReportError(const ErrorReport& report) override {
    ++failures_;
    host_.ReportError(report);
  }
  bool Checkpoint() override { return host_.Checkpoint(); }
  int EntryCount() override { return host_.EntryCount(); }
  QString EntryText(int index) override { return host_.EntryText(index); }
  JoinDirection Direction() override { return host_.Direction(); }
  SeparatorChoice Separator() override { return host_.Separator(); }
  QString OutputFolderText() override { return host_.OutputFolderText(); }
  OutputChoice Output() override { return host_.Output(); }
  void SetBusy(bool busy) override { host_.SetBusy(busy); }
  void SetProgressValue(double value) override { host_.SetProgressValue(value); }
  void SetProgressText(const QString& text) override { host_.SetProgressText(text); }
  void ShowMessage(const QString& text) override { host_.ShowMessage(text); }

 private:
  JoinHost& host_;
  int failures_ = 0;
};

// Clears the JoinRunning guard however the run ends.
class RunningGuard {
 public:
  explicit RunningGuard(std::atomic<bool>& flag) : flag_(flag) {}
  ~RunningGuard() { flag_.store(false); }

 private:
  std::atomic<bool>& flag_;
};

// The first list entry that names the output file itself, however its folder is written, or
// the empty text. Only entries with the output's file name are looked up on disk, so a long list
// costs no time here; a link under another name is caught when the join opens it.
QString EntryThatIsOutput(JoinHost& host, const QString& output_path) {
  const SameFileTest is_output(output_path);
  const QString name = FileNameOfPath(output_path);
  const int n = host.EntryCount();
  for (int i = 1; i <= n; ++i) {
    const QString entry = host.EntryText(i);
    if (FileNameOfPath(entry) == name && is_output.Matches(entry)) return entry;
  }
  return QString();
}

int StandardInputEntries(JoinHost& host) {
  int count = 0;
  const int n = host.EntryCount();
  for (int i = 1; i <= n; ++i) {
    if (host.EntryText(i) == QLatin1String(kStandardInputEntry)) ++count;
  }
  return count;
}

}  // namespace

QString OutputListedMessage(const QString& output_path) {
  return QStringLiteral("The output file ") + output_path +
         QStringLiteral(
             " is in the list of files to join. Remove it from the list or choose another "
             "output folder.");
}

JoinResult JoinCommand::StartJoining(JoinHost& outer_host) {
  CountingHost host(outer_host);
  Procedure procedure(QString::fromLatin1(location::kStartJoining), host);
  JoinResult result;

  // Steps 100 to 104: a run that is already going keeps the command to itself.
  bool expected = false;
  if (!join_running_.compare_exchange_strong(expected, true)) {
    return JoinResult{JoinOutcome::kAlreadyRunning, 0};
  }
  RunningGuard guard(join_running_);

  auto refuse = [&](const QString& message) {
    host.ShowMessage(message);
    return JoinResult{JoinOutcome::kRefused, host.failures()};
  };

  int entries = 0;
  procedure.Step(106, [&] { entries = host.EntryCount(); });
  if (entries == 0) return refuse(QString::fromLatin1(kNoFilesMessage));
  if (StandardInputEntries(host) > 1) {
    return refuse(QString::fromLatin1(kStandardInputTwiceMessage));
  }
  const OutputChoice choice = host.Output();
  std::optional<OutputTarget> target;
  if (choice.stream_fd >= 0) {
    target.emplace(OutputTarget::Stream(choice.stream_fd, choice.stream_name));
  } else {
    QString output_path;
    if (choice.file.isEmpty()) {
      QString folder;
      procedure.Step(108, [&] { folder = host.OutputFolderText(); });
      if (!FolderExists(folder)) return refuse(QString::fromLatin1(kNoFolderMessage));
      // Steps 114 and 116: the output path, without a doubled separator before the name.
      output_path =
          CleanPath(folder + QLatin1Char(kSeparator) + QString::fromLatin1(kOutputFileName));
    } else {
      output_path = CleanPath(choice.file);
      if (!FolderExists(QFileInfo(output_path).path())) {
        return refuse(QString::fromLatin1(kNoFolderMessage));
      }
    }
    // The output itself may not be listed: joining it into itself would lose an input.
    const QString listed = EntryThatIsOutput(host, output_path);
    if (!listed.isEmpty()) return refuse(OutputListedMessage(output_path));
    target.emplace(OutputTarget::File(output_path));
  }

  bool output_ok = true;
  // A stream that keeps the join waiting for its next bytes still lets it be cancelled.
  const StreamWaitCheck wait_check([&] { procedure.Checkpoint(); });
  try {
    procedure.Checkpoint();  // 110
    procedure.Step(112, [&] { host.SetBusy(true); });
    // The old output stays as it is until the new one is complete (step 118, at the end).

    const JoinDirection direction = host.Direction();  // 120 and 142
    if (direction == JoinDirection::kVertical) {
      VerticalAppend append(host, *target, tuning_);
      try {
        const int n = host.EntryCount();
        for (int i = 1; i <= n && !append.output_failed(); ++i) {
          procedure.Checkpoint();  // 128
          QString path;
          procedure.Step(130, [&] { path = host.EntryText(i); });
          procedure.Step(132, [&] {
            host.SetProgressValue(static_cast<double>(i) / host.EntryCount() * 100.0);
          });
          procedure.Step(134, [&] {
            host.SetProgressText(QStringLiteral("Processing: ") + FileNameOfPath(path));
          });
          procedure.Checkpoint();  // 136
          append.JoinFilesFSO(path, i);
        }
        output_ok = append.Finish();
      } catch (const Cancelled&) {
        append.Abandon();
        throw;
      }
    } else if (direction == JoinDirection::kHorizontal) {
      HorizontalJoin join(host, procedure, text_files_, *target, tuning_);
      output_ok = join.Run();
    }
    // Step 118: the finished output takes the place of the old one, whole.
    if (output_ok) output_ok = procedure.Step(118, [&] { target->Commit(); });
  } catch (const Cancelled&) {
    result.outcome = JoinOutcome::kCancelled;
  } catch (const OutputClosed&) {
    result.outcome = JoinOutcome::kOutputClosed;
  }
  target.reset();  // a result not put in place is removed

  // Steps 210 to 216: back to idle; "Done." only for a run whose output is whole.
  procedure.Step(210, [&] { host.SetBusy(false); });
  procedure.Step(212, [&] { host.SetProgressValue(0.0); });
  procedure.Step(214, [&] { host.SetProgressText(QString::fromLatin1(kIdleProgressText)); });
  if (result.outcome != JoinOutcome::kCancelled && result.outcome != JoinOutcome::kOutputClosed) {
    if (output_ok) {
      procedure.Step(216, [&] { host.ShowMessage(QString::fromLatin1(kDoneMessage)); });
      result.outcome = JoinOutcome::kDone;
    } else {
      result.outcome = JoinOutcome::kStopped;
    }
  }
  result.failures = host.failures();
  return result;
}

}  // namespace calvenor
