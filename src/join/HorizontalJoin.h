#pragma once

#include <QString>
#include <string>
#include <vector>

#include "base/Procedure.h"
#include "fs/OutputTarget.h"
#include "join/CsvOptions.h"
#include "join/JoinHost.h"
#include "join/JoinTuning.h"
#include "join/LineReader.h"
#include "join/OutputWriter.h"
#include "join/Pacer.h"
#include "join/RecordScanner.h"
#include "join/TextFiles.h"

namespace calvenor {

class TemporaryFiles;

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

  // Files that could be opened and read from.
  int files_read() const { return files_read_; }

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
    FieldLayout layout;   // of its first record, for padding
    std::string pad;      // the cell it gives a row it does not reach, with padding
    bool framed = false;  // a temporary file of a grouped join
    // What messages call it: the file itself, or the first and last file of a group.
    QString first_name, last_name;
    TemporaryFile* temporary = nullptr;  // a group's file, owned by the join
    std::int64_t start = -1;  // the first byte read (past the lines skipped); -1: past the mark
  };

  // What one Merge works with; defined beside it.
  struct Merger;

  // Joins `inputs` by groups of `max_open` into temporary files, which become the inputs; false
  // when a temporary file could not be written (reported).
  bool JoinGroups(std::vector<Input>& inputs, std::size_t max_open, TemporaryFiles& temporaries);

  // Opens an input that was closed to save descriptors: a file again by its name, a group's
  // temporary file from its start.
  static void OpenInput(Input& input);

  // Joins `inputs` into `output` and returns the rows written, or -1 when the output failed
  // (reported). The result (`target` given) gets captions and CR LF rows; a temporary file
  // gets framed rows.
  std::int64_t Merge(std::vector<Input>& inputs, OutputWriter& output, OutputTarget* target);
  // Opens a reader for every input (a failure is reported and the input left out).
  void OpenReaders(std::vector<Input>& inputs, Merger& m);
  // Sets how each reader writes a long cell away while it reads it.
  void SetSpills(Merger& m);
  // Writes rows straight from the readers' buffers into the output while every reader has its
  // next line there: completes at most `most` rows and then begins one more, which is left open
  // for the general way to finish, with the cells of its first `m.taken` readers in place.
  // Returns the rows completed.
  std::int64_t WriteFastRows(Merger& m, std::int64_t most);
  // The room WriteFastRows keeps free before each cell: any one cell with its separator.
  std::size_t CellRoom(const Merger& m) const;
  // Reader `r`'s cell where its buffer holds no whole line (or it has ended) and what has to be
  // done then: written at `out` with the separator, returning the new end; nothing when the
  // reader has ended or `slow` is set (the general way reads it).
  char* TakeCell(Merger& m, std::size_t r, char* out, bool& any_cell, bool& any_line, bool& slow);
  // Reads reader `r`'s cell the general way (decoded text, records, framed rows, a line longer
  // than the buffer) straight into the row; false when the output failed (reported).
  bool ReadCell(Merger& m, std::size_t r);
  // A reader that has no line for this row: padded (from now on) or left out after the row.
  void EndReader(Merger& m, std::size_t r);
  void AppendPad(Merger& m, std::size_t r);
  // Leaves out the readers that ended in this row.
  static void DropEndedReaders(Merger& m);
  // Everything after a row is complete: creating the result, captions, writing, checkpoints.
  // False when the output failed (reported).
  bool FinishRow(Merger& m, std::int64_t& rows);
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
  // The separator again, in a block that is copied whole (when it fits), as cells are.
  char separator_block_[16] = {};
  bool separator_in_block_ = true;
  std::string line_end_;
  char line_end_block_[16] = {};
  Pacer pacer_;
  int files_read_ = 0;
};

}  // namespace calvenor
