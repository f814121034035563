#pragma once

#include <QString>
#include <QStringList>

#include "base/TaskHost.h"
#include "join/CsvOptions.h"

namespace calvenor {

enum class JoinDirection { kNone, kVertical, kHorizontal };

// Which separator button is selected; none leaves the separator of the previous cell.
enum class SeparatorMode { kNone, kCommaSpace, kComma, kOther };

struct SeparatorChoice {
  SeparatorMode mode = SeparatorMode::kCommaSpace;
  QString other_text = {};  // the typed separator, used as it stands (empty allowed)
};

// Where a join puts its result. By default it replaces joined.csv in the output folder.
struct OutputChoice {
  // A file to replace instead, by the same rules as joined.csv: written whole under a
  // temporary name and renamed over it at the end; refused when its folder does not exist or
  // when it is also in the list. A relative path is taken from the current folder.
  QString file;
  // An open stream to write to as the join goes (standard output), when 0 or more. No
  // temporary file is made; when its reader goes away the join stops with no report
  // (JoinOutcome::kOutputClosed).
  int stream_fd = -1;
  QString stream_name = QStringLiteral("standard output");  // stands for the stream in messages
};

// What a join reads from its front end. The engine calls it from the thread that runs the join;
// the window answers from copies it keeps current, so a read never waits for the window. Reads
// are live: the list may grow and the separator may change while a join runs.
class JoinSource {
 public:
  virtual ~JoinSource() = default;
  virtual int EntryCount() = 0;
  // Entry `index`, 1 to EntryCount().
  virtual QString EntryText(int index) = 0;
  virtual JoinDirection Direction() = 0;
  virtual SeparatorChoice Separator() = 0;
  virtual QString OutputFolderText() = 0;
  // The CSV options, read once when the join starts. All off unless a front end offers them.
  virtual CsvOptions Csv() { return CsvOptions(); }
  // Where the result goes; the window keeps the default, joined.csv in OutputFolderText().
  virtual OutputChoice Output() { return OutputChoice(); }
};

// What "Done." can tell beside itself: where the output went, and the entries that could not
// be read, or not to their end (each was reported on the way), in list order.
struct JoinSummary {
  QString output_path;  // empty for a stream
  QStringList unread_inputs;
};

// What a join tells its front end, from the thread that runs the join: failures and
// checkpoints (as any task), the busy state, progress and messages.
class JoinSink : public TaskHost {
 public:
  // The busy state (the window's busy pointer) from the start of the work to its end.
  virtual void SetBusy(bool busy) = 0;
  // 0 to 100, not rounded.
  virtual void SetProgressValue(double value) = 0;
  virtual void SetProgressText(const QString& text) = 0;
  // A plain message with an OK button; returns once dismissed.
  virtual void ShowMessage(const QString& text) = 0;
  // What the join noticed and went on with (a differing header, an unclosed quote); called once,
  // before "Done.", when there is something to tell.
  virtual void ShowNotes(const JoinNotes& notes) { ShowMessage(JoinNotesMessage(notes)); }
  // "Done.": the output is whole. The plain message by default; a front end with room for more
  // tells the summary beside it.
  virtual void ShowDone(const JoinSummary& summary);
};

// A front end that is both the source and the sink of its joins.
class JoinHost : public JoinSource, public JoinSink {};

}  // namespace calvenor
