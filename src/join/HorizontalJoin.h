#pragma once

#include <QString>
#include <string>
#include <vector>

#include "base/Procedure.h"
#include "join/CsvOptions.h"
#include "join/JoinHost.h"
#include "join/JoinTuning.h"
#include "join/RecordScanner.h"
#include "join/LineReader.h"
#include "join/OutputTarget.h"
#include "join/OutputWriter.h"
#include "join/Pacer.h"
#include "join/TextFiles.h"

namespace calvenor {

// Joins the listed files side by side: row j holds line j of every file that reaches it, joined
// by the separator, with nothing for the files that end earlier. The files are read together,
// a row at a time, so memory stays at one buffer per file. When there are more files than the
// process may hold open, groups of them are joined into temporary files first; joining those
// gives the same rows, because a group's partial row is itself a cell joined by the separator.
// The temporary files hold framed rows, so a row comes back whole whatever the separator holds
// (a line feed included). A file that fails while it is read adds nothing from that row on.
class HorizontalJoin {
 public:
  HorizontalJoin(JoinSource& source, JoinSink& sink, Procedure& procedure, TextFiles& text_files,
                 OutputTarget& target, const JoinTuning& tuning, CsvOptions options = {},
                 JoinNotes* notes = nullptr);

  // Reads every entry, then writes the rows in the class of the last file read. Returns false
  // when the output could not be written (reported).
  bool Run();

  // How many inputs may be open at once; tests lower it to exercise the grouped join.
  static std::size_t MaxOpenInputs();

  // The entries that could not be read, or not to their end (each reported), in the order the
  // failures came.
  const QStringList& unread_inputs() const { return unread_inputs_; }

 private:
  struct Input {
    QString path;
    SniffedEncoding sniffed;
    // Closed when too many are open and reopened when its group is joined; a stream stays open.
    FileHandle file;
    FieldLayout layout;  // of its first record, for padding
    std::string pad;     // the cell it gives a row it does not reach, with padding
    bool framed = false;  // a temporary file of a grouped join
    std::int64_t start = -1;  // the first byte read (past the lines skipped); -1: past the mark
  };

  // Joins `inputs` into `output` and returns the rows written, or -1 when the output failed
  // (reported). The result (`target` given) gets captions and CR LF rows; a temporary file
  // gets framed rows.
  std::int64_t Merge(std::vector<Input>& inputs, OutputWriter& output, OutputTarget* target);
  void RefreshSeparator();

  void NoteUnread(const QString& path);

  CsvOptions options_;
  JoinNotes* notes_;
  QStringList unread_inputs_;
  JoinSource& source_;
  JoinSink& sink_;
  Procedure& procedure_;
  TextFiles& text_files_;
  OutputTarget& target_;
  JoinTuning tuning_;
  OutputForm form_ = OutputForm::kUtf8;
  std::string separator_;
  std::string line_end_;
  Pacer pacer_;
};

// Raises the process's soft limit of open files to its hard limit, so that a wide join rarely
// needs temporary files. Called once at program start; failures change nothing.
void RaiseOpenFileLimit();

}  // namespace calvenor
