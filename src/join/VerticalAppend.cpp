#include "join/VerticalAppend.h"

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <stop_token>
#include <thread>

#include "base/Failures.h"
#include "fs/Paths.h"
#include "join/CrLfPlanner.h"
#include "join/JoinProgress.h"
#include "join/LineEnds.h"
#include "join/LineReader.h"
#include "join/SkipLines.h"
#include "join/UnionRecords.h"

namespace calvenor {

namespace {

constexpr std::size_t kDecodeChunkSize = std::size_t{1} << 20;
// Reads of a byte-for-byte copy: a widened LF file is written as it is read, and writes of a
// mebibyte or more keep the output's pages whole and its system calls few.
constexpr std::size_t kCopyChunkSize = std::size_t{1} << 20;
// Windows copied in the kernel ahead of their verification. Larger than a read: each window is
// one copy call, and on a free core the copies then run as fast as one copy of the whole file.
constexpr std::int64_t kKernelWindow = std::int64_t{4} << 20;
constexpr std::int64_t kCaptionEvery = 10000;
// Prepared bytes at least this long are written directly instead of through the buffer.
constexpr std::size_t kDirectWriteMin = std::size_t{64} << 10;
// Windows copied ahead of their verification: enough to keep both threads busy, few enough that
// a window found out of form takes back little and its bytes are still in the page cache.
constexpr std::size_t kWindowsAhead = 4;
// Writes of widened windows end on a page boundary of the output, so that no page is written
// by two of them.
constexpr std::size_t kPageSize = 4096;
// More than one lone LF in this many bytes sends the next window through memory.
constexpr std::size_t kWidenDensity = 1024;

}  // namespace

VerticalAppend::VerticalAppend(const JoinContext& context)
    : source_(context.source),
      sink_(context.sink),
      command_procedure_(context.procedure),
      procedure_(QString::fromLatin1(location::kJoinFilesFSO), context.sink),
      target_(context.target),
      tuning_(context.tuning),
      output_(context.tuning.flush_size),
      pacer_(context.tuning.checkpoint_interval),
      options_(context.csv),
      by_option_(options_.header_once || options_.records || options_.bom ||
                 options_.source_column || options_.skip_lines > 0 || options_.union_headers),
      notes_(&context.notes) {
  chunk_.resize(tuning_.read_chunk > 0 ? tuning_.read_chunk : kCopyChunkSize);
}

bool VerticalAppend::Run() {
  const int n = source_.EntryCount();
  for (int i = 1; i <= n && !output_failed_; ++i) {
    // Checkpoints 128 and 136 around steps 130 to 134.
    const QString path = ShowEntryProgress(i, 130, source_, sink_, command_procedure_);
    const int failures_before = failures();
    JoinFilesFSO(path, i);
    if (failures() > failures_before && !output_failed_) unread_inputs_.append(path);
  }
  return Finish();
}

bool VerticalAppend::PlanOptions(const QString& source, SniffedFile& input,
                                 CrLfPlanner::Options& plan, bool& skip_first) {
  // Marks of the inputs are never copied here: the output's one mark is written at its start.
  plan.start = input.sniffed.mark_size;
  if (options_.skip_lines > 0) {
    plan.start = OffsetAfterLines(input.file, input.sniffed, plan.start, options_.skip_lines,
                                  options_.records);
  }
  // The source column and the left-out header go by records whether or not records were asked
  // for: a line break inside a quoted field is not the start of a record.
  plan.records = options_.records || options_.source_column || options_.header_once;
  if (options_.source_column) {
    plan.prefix = SourceColumnCell(SourceColumnText(source, options_.source_name)) + ",";
    plan.first_prefix = plan.prefix;
  }
  if (!options_.header_once || options_.union_headers) return true;
  FirstRecord first = ReadFirstRecord(input.file, input.sniffed, plan.records, plan.start);
  if (first.empty_file) return false;
  if (!header_kept_) {
    header_kept_ = true;
    header_ = std::move(first);
    header_file_ = source;
    if (options_.source_column) plan.first_prefix = SourceColumnCell(options_.source_header) + ",";
    return true;
  }
  if (!first.SameText(header_) && notes_ != nullptr) {
    // Headers that differ only past what is kept of them, or in their quoting, are still told.
    std::string columns = DescribeHeaderDifference(header_.text, first.text);
    if (columns == "same columns in another order" && first.text == header_.text) columns.clear();
    notes_->header_differs.push_back(JoinNotes::HeaderDiffers{
        .file = source, .first = header_file_, .columns = QString::fromStdString(columns)});
  }
  if (first.end >= 0) {
    plan.start = first.end;
  } else {
    skip_first = true;
  }
  return true;
}

void VerticalAppend::NoteUnclosedQuote(bool unclosed, const QString& source) {
  if (unclosed && notes_ != nullptr) notes_->unclosed_quote.append(source);
}

void VerticalAppend::CountLines(std::int64_t added) {
  const std::int64_t before = lines_;
  lines_ += added;
  for (std::int64_t n = (before / kCaptionEvery + 1) * kCaptionEvery; n <= lines_;
       n += kCaptionEvery) {
    sink_.SetProgressText(ProcessingCaption(n, file_name_));
  }
}

void VerticalAppend::JoinFilesFSO(const QString& source, int index) {
  if (output_failed_) return;
  Procedure& procedure = procedure_;
  if (!output_.IsOpen()) {
    const bool opened = procedure.Step(index > 1 ? 108 : 110, [&] {
      output_.Open(target_);
      // What the CSV options and the decoders make is written on a second thread.
      output_.WriteBehind();
    });
    if (!opened) {
      output_failed_ = true;
      return;
    }
    if (options_.bom) output_.buffer().append("\xEF\xBB\xBF", 3);
  }
  SniffedFile input;
  const bool readable = procedure.Step(112, [&] {
    input = OpenTextFile(source, options_.input_encoding);
    if (input.file.SameFileAs(output_.file())) {
      throw StepFailure(QStringLiteral("Cannot append ") + source +
                        QStringLiteral(" to itself: it is the output file"));
    }
  });
  if (!readable) return;  // an unreadable file adds nothing; the join goes on
  ++files_read_;
  file_name_ = FileNameOfPath(source);
  lines_ = 0;
  file_start_ = output_.size();
  procedure.Step(130, [&] {
    try {
      CrLfPlanner::Options plan;
      bool skip_first = false;
      if (by_option_ && !PlanOptions(source, input, plan, skip_first)) return;
      try {
        if (options_.union_headers) {
          CopyUnion(std::move(input), procedure, plan);
        } else if (!IsRawEncoding(input.sniffed.encoding)) {
          CopyDecoded(std::move(input), procedure, plan, skip_first);
        } else {
          CopyBytes(input, procedure, index == 1, std::move(plan));
        }
      } catch (const OutputFailure&) {
        throw;
      } catch (const StepFailure&) {
        EndOpenLine();  // the source failed: what was copied stays, as whole lines
        throw;
      }
      // A failure to write the file's last bytes is this file's, at this step.
      output_.Flush();
      output_.Drain();
    } catch (const OutputFailure&) {
      output_failed_ = true;
      throw;
    }
  });
}

void VerticalAppend::EndOpenLine() {
  if (output_.size() > file_start_ && output_.EndsInsideLine()) {
    // A line cut just after its CR takes only the LF that completes its CR LF.
    if (output_.LastByte() == '\r') {
      output_.buffer().append("\n", 1);
    } else {
      output_.buffer().append("\r\n", 2);
    }
    CountLines(1);
  }
  output_.Flush();
}

namespace {

// Hands copy pieces from the thread that reads and scans a file to the thread that writes them.
class PieceQueue {
 public:
  // Waits for room; false once the reader should stop.
  bool Push(CopyPiece&& piece) {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [&] { return stopped_ || pieces_.size() < kCapacity; });
    if (stopped_) return false;
    pieces_.push_back(std::move(piece));
    ready_.notify_one();
    return true;
  }
  void Finish(std::exception_ptr failure) {
    std::lock_guard lock(mutex_);
    finished_ = true;
    failure_ = std::move(failure);
    ready_.notify_one();
  }
  // Waits for the next piece; false at the end (rethrowing the reader's failure, if any).
  bool Pop(CopyPiece& piece) {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return finished_ || !pieces_.empty(); });
    if (pieces_.empty()) {
      if (failure_) std::rethrow_exception(failure_);
      return false;
    }
    piece = std::move(pieces_.front());
    pieces_.pop_front();
    room_.notify_one();
    return true;
  }
  void Stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    room_.notify_all();
  }
  // Written pieces come back so that their buffers are reused rather than allocated anew.
  void Recycle(CopyPiece&& piece) {
    std::lock_guard lock(mutex_);
    spares_.push_back(std::move(piece));
  }
  CopyPiece Spare() {
    std::lock_guard lock(mutex_);
    if (spares_.empty()) return CopyPiece();
    CopyPiece piece = std::move(spares_.back());
    spares_.pop_back();
    return piece;
  }

 private:
  static constexpr std::size_t kCapacity = 3;
  std::mutex mutex_;
  std::condition_variable ready_, room_;
  std::deque<CopyPiece> pieces_;
  std::vector<CopyPiece> spares_;
  bool finished_ = false;
  bool stopped_ = false;
  std::exception_ptr failure_;
};

}  // namespace

bool VerticalAppend::WritePiece(const SniffedFile& source, const CopyPiece& piece) {
  std::size_t written = 0;
  auto write_bytes = [&](std::size_t until) {
    const std::string_view part(piece.bytes.data() + written, until - written);
    if (part.size() >= kDirectWriteMin) {
      output_.Flush();
      output_.WriteDirect(part);
    } else {
      output_.buffer().append(part);
      output_.MaybeFlush();
    }
    written = until;
  };
  for (const CopyPiece::Span& span : piece.spans) {
    write_bytes(span.at);
    // A source that shrank under us ends at what could be copied.
    if (output_.CopyFrom(source.file, span.from, span.to - span.from) != span.to - span.from) {
      return false;
    }
  }
  write_bytes(piece.bytes.size());
  CountLines(piece.line_ends);
  return true;
}

void VerticalAppend::CopyBytes(SniffedFile& source, Procedure& procedure, bool first,
                               CrLfPlanner::Options plan) {
  // A file's own mark is never copied: in mid-output it would become part of a cell. A file
  // that holds only its mark adds nothing, like an empty file (a stream tells no size: its mark
  // is written when it is first). The CSV options' plan starts past the mark already.
  const std::int64_t mark =
      source.sniffed.encoding == Encoding::kUtf8Bom ? source.sniffed.mark_size : 0;
  if (!by_option_) plan.start = mark;
  plan.cr_lines = source.sniffed.cr_lines;
  // The first file's mark starts the output, unless --bom has put one there already.
  if (first && mark > 0 && !options_.bom &&
      (source.file.size_at_open() > mark || !source.file.seekable())) {
    output_.buffer().append("\xEF\xBB\xBF", 3);
  }
  // An output that is not a regular file (a pipe) takes no kernel copies.
  const std::int64_t kernel_copy_min =
      output_.file().seekable() ? tuning_.kernel_copy_min : INT64_MAX;
  // A large plain file is read ahead on the second thread (or copied in the kernel ahead of its
  // check).
  if (source.file.seekable() && output_.file().seekable() && !plan.records && !plan.cr_lines &&
      plan.prefix.empty() && plan.first_prefix.empty() &&
      source.file.size_at_open() >= tuning_.pipeline_min) {
    CopyAhead(source.file, procedure, plan.start);
    return;
  }
  CrLfPlanner planner(source.file, chunk_, std::move(plan), kernel_copy_min);
  CopyPiece piece;
  if (source.file.size_at_open() < tuning_.pipeline_min) {
    while (planner.Next(piece)) {
      if (!WritePiece(source, piece)) {
        EndOpenLine();  // the source shrank while it was copied
        return;
      }
      if (pacer_.Due()) procedure.Checkpoint();
    }
    NoteUnclosedQuote(planner.UnclosedQuote(), source.file.path());
    return;
  }
  // A large file is read and scanned on a second thread while this one writes, so that the
  // scan costs no time beside the copy. However this loop ends, the reader is stopped (released
  // from a wait for room) and joined before the queue and the planner go.
  PieceQueue queue;
  std::jthread reader([&queue, &planner](const std::stop_token& stop) {
    const std::stop_callback release(stop, [&queue] { queue.Stop(); });
    try {
      for (;;) {
        CopyPiece next = queue.Spare();
        if (!planner.Next(next) || !queue.Push(std::move(next))) break;
      }
      queue.Finish(nullptr);
    } catch (...) {
      queue.Finish(std::current_exception());
    }
  });
  while (queue.Pop(piece)) {
    if (!WritePiece(source, piece)) {
      EndOpenLine();  // the source shrank while it was copied
      return;
    }
    queue.Recycle(std::move(piece));
    if (pacer_.Due()) procedure.Checkpoint();
  }
  // The planner's last state is read once its thread has ended.
  reader.request_stop();
  reader.join();
  NoteUnclosedQuote(planner.UnclosedQuote(), source.file.path());
}

void VerticalAppend::CopyAhead(const FileHandle& source, Procedure& procedure, std::int64_t start) {
  if (!verifier_) verifier_ = std::make_unique<WindowVerifier>();
  // However the copy ends, the verifier lets go of the source before it closes.
  struct Release {
    WindowVerifier& verifier;
    ~Release() { verifier.Discard(); }
  } release{*verifier_};
  AheadCopy copy{&source, start};
  copy.kernel = tuning_.copy_in_kernel;
  // The first window is read at once: it tells whether the file's lines end in lone LFs.
  for (bool more = WidenWindow(copy) > 0; more;) {
    if (copy.widen || !copy.kernel) {
      more = WidenAhead(copy);
    } else {
      const bool in_kernel = verifier_->in_flight() >= kWindowsAhead || CopyWindow(copy);
      // A window goes through memory only once every copy before it is settled, so that what it
      // reads follows on from bytes known to be in form, and a failure leaves whole lines: the
      // window taken back, or one the kernel did not copy.
      if (!SettleVerdicts(copy, in_kernel ? kWindowsAhead - 1 : 0) || !in_kernel) {
        more = WidenWindow(copy) > 0;
      }
    }
    if (pacer_.Due()) procedure.Checkpoint();
  }
  if (copy.offset > start && copy.previous != '\n') {
    output_.buffer().append("\r\n", 2);  // a last line without terminator still gets one
    CountLines(1);
  }
}

bool VerticalAppend::CopyWindow(AheadCopy& copy) {
  const std::int64_t out_start = output_.size();
  const std::int64_t copied = output_.CopyInKernel(
      *copy.source, copy.offset,
      tuning_.read_chunk > 0 ? static_cast<std::int64_t>(tuning_.read_chunk) : kKernelWindow);
  if (copied <= 0) {
    // The window goes through memory: after a refusal so does the rest of the file; after a
    // failure the read and write of the window meet it again and tell a failed source from a
    // failed output.
    if (!copy.source->kernel_copy()) copy.kernel = false;
    return false;
  }
  WindowVerifier::Window window;
  window.source = copy.source;
  window.offset = copy.offset;
  window.length = copied;
  window.out_start = out_start;
  window.chained = verifier_->in_flight() > 0;
  window.previous = copy.previous;
  verifier_->Post(window);
  copy.offset += copied;
  return true;
}

bool VerticalAppend::SettleVerdicts(AheadCopy& copy, std::size_t keep) {
  WindowVerifier::Verdict verdict;
  while (verifier_->Take(verdict, verifier_->in_flight() > keep)) {
    if (verdict.in_form) {
      copy.previous = verdict.last;
      CountLines(verdict.lines);
      continue;
    }
    // The window and every copy after it are taken back; the window is read again.
    verifier_->Discard();
    if (!output_.TruncateTo(verdict.window.out_start, verdict.previous)) {
      output_.file().Fail("Cannot write to", errno);  // with the note on the old output
    }
    copy.offset = verdict.window.offset;
    copy.previous = verdict.previous;
    return false;
  }
  return true;
}

std::size_t VerticalAppend::WidenWindow(AheadCopy& copy) {
  const std::size_t got = copy.source->ReadAt(chunk_.data(), chunk_.size(), copy.offset);
  if (got == 0) return 0;
  ByteBuffer& out = output_.buffer();
  std::int64_t lines = 0;
  const std::size_t written =
      WidenLoneLineFeeds(chunk_.data(), got, copy.previous, out.Room(2 * got + 32), lines);
  out.Commit(written);
  copy.widen = (written - got) * kWidenDensity > got;
  copy.previous = chunk_[got - 1];
  copy.offset += static_cast<std::int64_t>(got);
  CountLines(lines);
  output_.MaybeFlush();
  return got;
}

bool VerticalAppend::WidenAhead(AheadCopy& copy) {
  const auto window_size = static_cast<std::int64_t>(chunk_.size());
  if (verifier_->in_flight() == 0) copy.posted = copy.offset;
  // Past the size the file had when it was opened, one window at a time: it most likely ends.
  const std::int64_t size = copy.source->size_at_open();
  while (verifier_->in_flight() < kWindowsAhead &&
         (copy.posted < size || verifier_->in_flight() == 0)) {
    WindowVerifier::Window window;
    window.source = copy.source;
    window.offset = copy.posted;
    window.length = window_size;
    window.chained = verifier_->in_flight() > 0;
    window.previous = copy.previous;
    window.widen = true;
    verifier_->Post(window);
    copy.posted += window_size;
  }
  WindowVerifier::Verdict verdict;
  verifier_->Take(verdict, true);
  WritePages(verdict.bytes, WindowVerifier::kHeadroom);
  CountLines(verdict.lines);
  const auto read = static_cast<std::size_t>(verdict.read);
  copy.offset += verdict.read;
  if (read > 0) copy.previous = verdict.last;
  copy.widen = (verdict.bytes.size() - WindowVerifier::kHeadroom - read) * kWidenDensity > read;
  verifier_->Recycle(std::move(verdict.bytes));
  if (verdict.failure) std::rethrow_exception(verdict.failure);
  // The windows read ahead are dropped when lone LFs have become rare, as the kernel copies
  // again, and past the end of the file, which is read once more there in case it has grown.
  if (verdict.read < window_size || (!copy.widen && copy.kernel)) verifier_->Discard();
  if (verdict.read < window_size) return read > 0 && WidenWindow(copy) > 0;
  return true;
}

void VerticalAppend::WritePages(ByteBuffer& bytes, std::size_t start) {
  ByteBuffer& held = output_.buffer();
  if (held.size() <= start) {
    start -= held.size();
    if (!held.empty()) std::memcpy(bytes.data() + start, held.data(), held.size());
    held.clear();
  } else {
    output_.Flush();
  }
  const std::size_t size = bytes.size() - start;
  const auto tail = static_cast<std::size_t>((output_.size() + static_cast<std::int64_t>(size)) %
                                             static_cast<std::int64_t>(kPageSize));
  if (size > tail) output_.WriteDirect(std::string_view(bytes.data() + start, size - tail));
  held.append(bytes.data() + bytes.size() - std::min(tail, size), std::min(tail, size));
}

void VerticalAppend::CopyDecoded(SniffedFile source, Procedure& procedure,
                                 const CrLfPlanner::Options& plan, bool skip_first) {
  const QString path = source.file.path();
  const std::int64_t start = by_option_ ? plan.start : source.sniffed.mark_size;
  LineReader reader(std::move(source.file), source.sniffed.encoding, start, OutputForm::kUtf8,
                    LineReader::Options{.empty_is_one_line = false,
                                        .buffer_size = tuning_.read_chunk > 0 ? tuning_.read_chunk
                                                                              : kDecodeChunkSize,
                                        .records = plan.records,
                                        .cr_lines = source.sniffed.cr_lines});
  if (skip_first && reader.HasLine()) {
    std::string left_out;
    reader.SetSpill(output_.flush_size(), [&left_out] { left_out.clear(); });
    reader.AppendLine(left_out);
  }
  // A long line passes checkpoints while it is copied.
  reader.SetSpill(output_.flush_size(), [this, &procedure] {
    output_.Flush();
    if (pacer_.Due()) procedure.Checkpoint();
  });
  const std::string* prefix = &plan.first_prefix;
  while (reader.HasLine()) {
    output_.buffer() += *prefix;
    prefix = &plan.prefix;
    reader.AppendLine(output_.buffer());
    output_.buffer().append("\r\n", 2);
    output_.MaybeFlush();
    CountLines(1);
    if ((lines_ & 1023) == 0 && pacer_.Due()) procedure.Checkpoint();
  }
  NoteUnclosedQuote(reader.UnclosedQuote(), path);
}

void VerticalAppend::CopyUnion(SniffedFile source, Procedure& procedure,
                               const CrLfPlanner::Options& plan) {
  const QString path = source.file.path();
  const SniffedEncoding sniffed = source.sniffed;
  UnionRecordReader reader(std::move(source.file), sniffed.encoding, plan.start, sniffed.cr_lines,
                           tuning_.read_chunk > 0 ? tuning_.read_chunk : kDecodeChunkSize);
  std::string_view record;
  std::size_t commas = 0;
  if (!reader.Next(record, commas)) return;  // an empty file adds nothing, not even to the header
  UnionLayout layout(union_, record);
  ByteBuffer& out = output_.buffer();
  if (!union_written_) {
    union_written_ = true;
    if (options_.source_column) out += SourceColumnCell(options_.source_header) + ",";
    out += union_.Record();
    out.append("\r\n", 2);
    CountLines(1);
  }
  while (reader.Next(record, commas)) {
    if (record.empty()) continue;  // a blank line is no record
    out += plan.prefix;
    layout.Append(record, commas, out);
    out.append("\r\n", 2);
    output_.MaybeFlush();
    CountLines(1);
    if ((lines_ & 1023) == 0 && pacer_.Due()) procedure.Checkpoint();
  }
  NoteUnclosedQuote(reader.UnclosedQuote(), path);
}

bool VerticalAppend::Finish() {
  if (output_failed_ || !output_.IsOpen()) return !output_failed_;
  output_failed_ = !procedure_.Step(134, [&] { output_.Close(); });
  return !output_failed_;
}

}  // namespace calvenor
