#include "join/JoinCommand.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <functional>
#include <optional>

#include "base/Failures.h"
#include "base/Procedure.h"
#include "fs/OutputTarget.h"
#include "fs/Paths.h"
#include "join/FirstRecord.h"
#include "join/HorizontalJoin.h"
#include "join/JoinProgress.h"
#include "join/SkipLines.h"
#include "join/TextFiles.h"
#include "join/Utf8Check.h"
#include "join/VerticalAppend.h"

namespace calvenor {

namespace {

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
QString EntryThatIsOutput(JoinSource& source, const QString& output_path) {
  const SameFileTest is_output(output_path);
  const QString name = FileNameOfPath(output_path);
  const int n = source.EntryCount();
  for (int i = 1; i <= n; ++i) {
    const QString entry = source.EntryText(i);
    if (FileNameOfPath(entry) == name && is_output.Matches(entry)) return entry;
  }
  return QString();
}

int StandardInputEntries(JoinSource& source) {
  int count = 0;
  const int n = source.EntryCount();
  for (int i = 1; i <= n; ++i) {
    if (source.EntryText(i) == QLatin1String(kStandardInputEntry)) ++count;
  }
  return count;
}

// The report of a run that read no file at all.
QString NothingWrittenMessage(const OutputTarget& target) {
  return QStringLiteral("Nothing was written to ") + target.path() +
         QStringLiteral(": none of the files could be read") + target.KeptNote();
}

// Opens every listed regular file in turn and hands it to `visit` until `visit` returns false.
// A file that cannot be opened or read is left for the join to report; a stream (standard
// input, a pipe) cannot be read twice and is not looked at here.
void ForEachListedFile(JoinSource& source, const CsvOptions& csv,
                       const std::function<bool(const QString&, SniffedFile&)>& visit) {
  const int n = source.EntryCount();
  for (int i = 1; i <= n; ++i) {
    const QString entry = source.EntryText(i);
    if (!QFileInfo(entry).isFile()) continue;
    try {
      SniffedFile input = OpenTextFile(entry, csv.input_encoding);
      if (!visit(entry, input)) return;
    } catch (const StepFailure&) {
    }
  }
}

// The first list entry whose bytes are not UTF-8 text though they would be written as such (no
// mark, or a UTF-8 mark), or the empty text.
QString EntryThatIsNotUtf8(JoinSource& source, const CsvOptions& csv) {
  QString found;
  ForEachListedFile(source, csv, [&](const QString& entry, SniffedFile& input) {
    // Text that is decoded into UTF-8 needs no look.
    if (IsRawEncoding(input.sniffed.encoding) && !FileIsUtf8(input.file, input.sniffed.mark_size)) {
      found = entry;
    }
    return found.isEmpty();
  });
  return found;
}

// The union of the headers of every listed file, each read after the lines skipped. A stream's
// columns are not in the union (its fields that fit no column go after the union's).
UnionHeader HeadersUnion(JoinSource& source, const CsvOptions& csv) {
  UnionHeader header;
  ForEachListedFile(source, csv, [&](const QString&, SniffedFile& input) {
    std::int64_t start = input.sniffed.mark_size;
    if (csv.skip_lines > 0) {
      start = OffsetAfterLines(input.file, input.sniffed, start, csv.skip_lines, true);
    }
    const FirstRecord first = ReadFirstRecord(input.file, input.sniffed, true, start);
    if (!first.empty_file) header.Add(first.text);
    return true;
  });
  return header;
}

}  // namespace

QString NotUtf8Message(const QString& path) {
  return path + QStringLiteral(
                    " is not UTF-8 text, so a UTF-8 mark would misname it. Convert it to UTF-8 "
                    "first, or join without the UTF-8 mark.");
}

void JoinSink::ShowDone(const JoinSummary&) { ShowMessage(QString::fromLatin1(kDoneMessage)); }

QString OutputListedMessage(const QString& output_path) {
  return QStringLiteral("The output file ") + output_path +
         QStringLiteral(
             " is in the list of files to join. Remove it from the list or choose another "
             "output folder.");
}

std::optional<OutputTarget> JoinCommand::ChooseTarget(JoinSource& source, Procedure& procedure,
                                                      QString& refusal) {
  const OutputChoice choice = source.Output();
  if (choice.stream_fd >= 0) return OutputTarget::Stream(choice.stream_fd, choice.stream_name);
  QString output_path;
  if (choice.file.isEmpty()) {
    QString folder;
    procedure.Step(108, [&] { folder = source.OutputFolderText(); });
    if (!FolderExists(folder)) {
      refusal = QString::fromLatin1(kNoFolderMessage);
      return std::nullopt;
    }
    // Steps 114 and 116: the output path, without a doubled separator before the name.
    output_path =
        CleanPath(folder + QLatin1Char(kSeparator) + QString::fromLatin1(kOutputFileName));
  } else {
    output_path = CleanPath(choice.file);
    if (!FolderExists(QFileInfo(output_path).path())) {
      refusal = QString::fromLatin1(kNoFolderMessage);
      return std::nullopt;
    }
  }
  // The output itself may not be listed: joining it into itself would lose an input.
  // A link as the output is followed, so the file it leads to may not be listed either.
  OutputTarget target = OutputTarget::File(output_path);
  const QString real_path = target.real_path();
  if (!EntryThatIsOutput(source, output_path).isEmpty() ||
      (real_path != output_path && !EntryThatIsOutput(source, real_path).isEmpty())) {
    refusal = OutputListedMessage(output_path);
    return std::nullopt;
  }
  return target;
}

bool JoinCommand::AppendVertically(JoinSource& source, JoinSink& sink, Procedure& procedure,
                                   OutputTarget& target, JoinNotes& notes, JoinSummary& summary,
                                   int& append_failures, int& files_read) {
  const CsvOptions csv = source.Csv();
  VerticalAppend append(sink, target, tuning_, csv, &notes);
  if (csv.union_headers) append.SetUnion(HeadersUnion(source, csv));
  // However the append ends, its own procedure's failures count with the command's.
  const auto count_failures = qScopeGuard([&] { append_failures = append.failures(); });
  try {
    const int n = source.EntryCount();
    for (int i = 1; i <= n && !append.output_failed(); ++i) {
      // Checkpoints 128 and 136 around steps 130 to 134.
      const QString path = ShowEntryProgress(i, 130, source, sink, procedure);
      const int failures_before = append.failures();
      append.JoinFilesFSO(path, i);
      if (append.failures() > failures_before && !append.output_failed()) {
        summary.unread_inputs.append(path);
      }
    }
    const bool finished = append.Finish();
    files_read = append.files_read();
    return finished;
  } catch (const Cancelled&) {
    append.Abandon();
    throw;
  }
}

bool JoinCommand::JoinAndCommit(JoinSource& source, JoinSink& sink, Procedure& procedure,
                                OutputTarget& target, JoinNotes& notes, JoinSummary& summary,
                                int& append_failures) {
  bool output_ok = true;
  int files_read = -1;  // -1: no join ran
  // The old output stays as it is until the new one is complete (step 118, at the end).
  switch (source.Direction()) {  // 120 and 142
    case JoinDirection::kVertical:
      output_ok = AppendVertically(source, sink, procedure, target, notes, summary, append_failures,
                                   files_read);
      break;
    case JoinDirection::kHorizontal: {
      HorizontalJoin join(source, sink, procedure, text_files_, target, tuning_, source.Csv(),
                          &notes);
      output_ok = join.Run();
      summary.unread_inputs = join.unread_inputs();
      files_read = join.files_read();
      break;
    }
    case JoinDirection::kNone:
      break;  // neither option chosen: nothing is joined
  }
  // When no file could be read there is nothing to put in place: the old output stays.
  if (output_ok && files_read == 0) {
    // A named pipe's reader still gets its end.
    if (target.is_stream()) procedure.Step(118, [&] { target.Commit(); });
    procedure.Step(118, [&] { throw OutputFailure(NothingWrittenMessage(target)); });
    return false;
  }
  // Step 118: the finished output takes the place of the old one, whole.
  if (output_ok) output_ok = procedure.Step(118, [&] { target.Commit(); });
  return output_ok;
}

JoinResult JoinCommand::StartJoining(JoinSource& source, JoinSink& sink) {
  Procedure procedure(QString::fromLatin1(location::kStartJoining), sink);
  // Failures reported by the vertical append's own procedure, counted there.
  int append_failures = 0;
  auto failures = [&] { return procedure.failures() + append_failures; };
  JoinResult result;

  // Steps 100 to 104: a run that is already going keeps the command to itself.
  bool expected = false;
  if (!join_running_.compare_exchange_strong(expected, true)) {
    return JoinResult{JoinOutcome::kAlreadyRunning, 0};
  }
  RunningGuard guard(join_running_);

  auto refuse = [&](const QString& message) {
    sink.ShowMessage(message);
    return JoinResult{JoinOutcome::kRefused, failures()};
  };

  int entries = 0;
  procedure.Step(106, [&] { entries = source.EntryCount(); });
  if (entries == 0) return refuse(QString::fromLatin1(kNoFilesMessage));
  if (StandardInputEntries(source) > 1) {
    return refuse(QString::fromLatin1(kStandardInputTwiceMessage));
  }
  // A UTF-8 mark before bytes in another encoding would make every reader misread them.
  if (source.Csv().bom) {
    const QString not_utf8 = EntryThatIsNotUtf8(source, source.Csv());
    if (!not_utf8.isEmpty()) return refuse(NotUtf8Message(not_utf8));
  }
  QString refusal;
  std::optional<OutputTarget> target = ChooseTarget(source, procedure, refusal);
  if (!target) return refuse(refusal);
  JoinSummary summary;
  if (!target->is_stream()) summary.output_path = target->path();

  bool output_ok = true;
  JoinNotes notes;
  // A stream that keeps the join waiting for its next bytes still lets it be cancelled.
  const StreamWaitCheck wait_check([&] { procedure.Checkpoint(); });
  try {
    procedure.Checkpoint();  // 110
    procedure.Step(112, [&] { sink.SetBusy(true); });
    output_ok = JoinAndCommit(source, sink, procedure, *target, notes, summary, append_failures);
  } catch (const Stop& stop) {
    result.outcome = stop.reason == Stop::Reason::kCancelled ? JoinOutcome::kCancelled
                                                             : JoinOutcome::kOutputClosed;
  }
  target.reset();  // a result not put in place is removed

  // Steps 210 to 216: back to idle; "Done." only for a run whose output is whole.
  procedure.Step(210, [&] { sink.SetBusy(false); });
  procedure.Step(212, [&] { sink.SetProgressValue(0.0); });
  procedure.Step(214, [&] { sink.SetProgressText(QString::fromLatin1(kIdleProgressText)); });
  if (result.outcome != JoinOutcome::kCancelled && result.outcome != JoinOutcome::kOutputClosed) {
    if (!notes.empty()) sink.ShowNotes(notes);
    if (output_ok) {
      procedure.Step(216, [&] { sink.ShowDone(summary); });
      result.outcome = JoinOutcome::kDone;
    } else {
      result.outcome = JoinOutcome::kStopped;
    }
  }
  result.failures = failures();
  return result;
}

}  // namespace calvenor
