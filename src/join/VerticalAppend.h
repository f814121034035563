#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "base/Procedure.h"
#include "fs/OutputTarget.h"
#include "join/CrLfPlanner.h"
#include "join/CsvOptions.h"
#include "join/FirstRecord.h"
#include "join/Join.h"
#include "join/JoinHost.h"
#include "join/JoinTuning.h"
#include "join/OutputWriter.h"
#include "join/Pacer.h"
#include "join/TextFiles.h"
#include "join/UnionHeader.h"
#include "join/WindowVerifier.h"

namespace calvenor {

// Appends input files one after another to the output, every line ended by CR LF. ANSI and
// UTF-8 files are copied byte for byte after their mark; UTF-16 and UTF-32 files are decoded and
// written as UTF-8. The output begins with a UTF-8 mark only when the list's first file has one
// (and text after it); no other mark is copied, so none lands inside a line. Spans that already
// end their lines with CR LF are copied in the kernel.
class VerticalAppend : public Join {
 public:
  explicit VerticalAppend(const JoinContext& context);

  // Appends every entry in list order; false when the output failed (reported).
  bool Run() override;

  // Appends `source`, entry `index` of the list; the first call creates the output. Failures
  // are reported inside: an unreadable source is skipped; a source that fails or is cut short
  // while it is copied keeps what was copied, ended by CR LF when it stopped inside a line; a
  // failed output ends the join.
  void JoinFilesFSO(const QString& source, int index);
  // With the union option: the header every file's records are aligned to. Set before the
  // first file.
  void SetUnion(UnionHeader header) { union_ = std::move(header); }
  // Closes the output; false when it failed (reported).
  bool Finish();
  void Abandon() noexcept override { output_.CloseQuietly(); }
  bool output_failed() const { return output_failed_; }
  // Failures reported so far, by the append's own procedure.
  int failures() const override { return procedure_.failures(); }
  // Files that could be opened and read from, so far.
  int files_read() const override { return files_read_; }
  const QStringList& unread_inputs() const override { return unread_inputs_; }

 private:
  // What the CSV options make of one file: where its copy starts, its prefixes, whether its
  // first record is left out. False when the file adds nothing.
  bool PlanOptions(const QString& source, SniffedFile& input, CrLfPlanner::Options& plan,
                   bool& skip_first);
  void NoteUnclosedQuote(bool unclosed, const QString& source);
  // `first` tells that `source` is the list's first file, at the start of the output.
  void CopyBytes(SniffedFile& source, Procedure& procedure, bool first,
                 CrLfPlanner::Options plan = {});
  // A file copied window by window, kernel copies running ahead of their verification.
  struct AheadCopy {
    const FileHandle* source;
    std::int64_t offset;      // the next byte to copy
    std::int64_t posted = 0;  // where the next window to be widened ahead starts
    char previous = 0;        // the byte before `offset`, once every window before it is settled
    bool kernel = true;       // the kernel copies from this source
    // Lone LFs are frequent: windows are widened through memory.
    bool widen = true;
  };
  // Copies a plain 8-bit file from `start`, every line ended by CR LF: the run's one verifier
  // reads windows ahead, checks them in place and widens those with lone LFs, while this thread
  // writes them. With `copy_in_kernel`, windows already in form are copied in the kernel and
  // checked behind the copy instead; a window found out of form is taken back and widened
  // through memory.
  void CopyAhead(const FileHandle& source, Procedure& procedure, std::int64_t start);
  // Copies the next window in the kernel and posts it to the verifier; false when the kernel
  // copied nothing, so that the window is to go through memory.
  bool CopyWindow(AheadCopy& copy);
  // Takes the verdicts on the windows copied until at most `keep` are in flight, then those
  // ready; false when one was out of form: the output is then taken back to its start.
  bool SettleVerdicts(AheadCopy& copy, std::size_t keep);
  // Reads the window at the copy's offset, widens its lone LFs and writes it; returns the bytes
  // read (0 at the end of the file).
  std::size_t WidenWindow(AheadCopy& copy);
  // Has windows read and widened ahead by the verifier's thread and writes the next; false at
  // the end of the file.
  bool WidenAhead(AheadCopy& copy);
  // Writes `bytes` from `start` on after the bytes the output holds, which go in front of them
  // (there is room before `start` for less than a page); the part of a page left at the end is
  // held for the next write.
  void WritePages(ByteBuffer& bytes, std::size_t start);
  // Writes one planned piece; false when the source ended early.
  bool WritePiece(const SniffedFile& source, const CopyPiece& piece);
  // Ends the line the output stopped in, if any, so that the next file starts a line.
  void EndOpenLine();
  void CopyDecoded(SniffedFile source, Procedure& procedure, const CrLfPlanner::Options& plan = {},
                   bool skip_first = false);
  // Copies a file's records under the union's columns, after the union's header if it is not
  // written yet.
  void CopyUnion(SniffedFile source, Procedure& procedure, const CrLfPlanner::Options& plan);
  // Counts lines and shows the line caption at every 10000th line of the file.
  void CountLines(std::int64_t added);

  JoinSource& source_;
  JoinSink& sink_;
  // The command's steps around each file (its progress and checkpoints).
  Procedure& command_procedure_;
  // Every step of the append reports with its own tag.
  Procedure procedure_;
  OutputTarget& target_;
  JoinTuning tuning_;
  OutputWriter output_;
  Pacer pacer_;
  bool output_failed_ = false;
  int files_read_ = 0;
  QStringList unread_inputs_;
  CsvOptions options_;
  bool by_option_ = false;  // an option changes what is copied
  JoinNotes* notes_;
  bool header_kept_ = false;  // the first file that is not empty has given its header
  FirstRecord header_;
  QString header_file_;
  ReadBuffer chunk_;  // read buffer, shared by the files of a run
  QString file_name_;
  std::int64_t lines_ = 0;
  std::int64_t file_start_ = 0;  // the output's size when the current file began
  UnionHeader union_;
  bool union_written_ = false;
  // Started by the first file copied ahead and kept for the rest of the run.
  std::unique_ptr<WindowVerifier> verifier_;
};

}  // namespace calvenor
