#include "join/CrLfPlanner.h"

#include "join/ClassicMac.h"
#include "join/LineEnds.h"

namespace calvenor {

CrLfPlanner::CrLfPlanner(FileHandle& source, ReadBuffer& chunk, std::int64_t start,
                         std::int64_t kernel_copy_min)
    : CrLfPlanner(source, chunk, Options{.start = start}, kernel_copy_min) {}

CrLfPlanner::CrLfPlanner(FileHandle& source, ReadBuffer& chunk, Options options,
                         std::int64_t kernel_copy_min)
    : source_(source),
      chunk_(chunk),
      kernel_copy_min_(kernel_copy_min),
      options_(std::move(options)),
      by_record_(options_.records || !options_.first_prefix.empty() || !options_.prefix.empty()),
      scanner_(options_.records),
      next_prefix_(&options_.first_prefix),
      offset_(options_.start),
      span_start_(options_.start) {
  if (chunk_.empty()) chunk_.resize(kChunkSize);
  if (!source_.seekable()) source_.SkipTo(options_.start);  // a stream moves on past its mark
}

void CrLfPlanner::PlanRecords(CopyPiece& piece, std::size_t got, std::int64_t chunk_offset) {
  std::size_t i = 0;
  while (i < got) {
    if (prefix_due_) {
      const std::int64_t at = chunk_offset + static_cast<std::int64_t>(i);
      AddSpan(piece, span_start_, at, chunk_offset);
      if (!next_prefix_->empty()) piece.bytes.append(next_prefix_->data(), next_prefix_->size());
      span_start_ = at;
      prefix_due_ = false;
      next_prefix_ = &options_.prefix;
    }
    const std::size_t end = i + scanner_.FindEnd(chunk_.data() + i, got - i);
    if (end == got) break;
    ++piece.line_ends;
    if (IsLoneLineFeed(chunk_.data(), end, previous_)) {  // a lone LF ends the record
      const std::int64_t lf = chunk_offset + static_cast<std::int64_t>(end);
      AddSpan(piece, span_start_, lf, chunk_offset);
      piece.bytes.append("\r\n", 2);
      span_start_ = lf + 1;
    }
    prefix_due_ = true;
    i = end + 1;
  }
}

namespace {

// More than one lone LF in this many bytes makes a file worth widening through memory.
constexpr std::size_t kWidenDensity = 1024;

}  // namespace

void CrLfPlanner::PlanWidened(CopyPiece& piece, std::size_t got, std::int64_t chunk_offset) {
  AddSpan(piece, span_start_, chunk_offset, chunk_offset);  // what waited in the last chunk
  char* out = piece.bytes.Room(2 * got + 32);
  const std::size_t written =
      WidenLoneLineFeeds(chunk_.data(), got, previous_, out, piece.line_ends);
  piece.bytes.Commit(written);
  span_start_ = chunk_offset + static_cast<std::int64_t>(got);
  widen_ = (written - got) * kWidenDensity > got;
}

void CrLfPlanner::PlanSpans(CopyPiece& piece, std::size_t got, std::int64_t chunk_offset) {
  lone_lf_.clear();
  piece.line_ends =
      static_cast<std::int64_t>(ScanLineEnds(chunk_.data(), got, previous_, lone_lf_));
  // Every byte of the chunk and a CR for each lone LF may go through memory.
  piece.bytes.reserve(got + lone_lf_.size() + 2);
  for (const std::size_t at : lone_lf_) {
    const std::int64_t lf = chunk_offset + static_cast<std::int64_t>(at);
    AddSpan(piece, span_start_, lf, chunk_offset);
    piece.bytes.append("\r\n", 2);
    span_start_ = lf + 1;
  }
  widen_ = lone_lf_.size() * kWidenDensity > got;
}

void CrLfPlanner::Finish(CopyPiece& piece, std::int64_t chunk_offset) {
  done_ = true;
  AddSpan(piece, span_start_, offset_, chunk_offset);
  const bool last_ended = by_record_ ? prefix_due_ : previous_ == '\n';
  // A quote left open at the end of the file is closed there, so that the file's last field
  // does not swallow what the next file brings.
  if (UnclosedQuote()) piece.bytes.append("\"", 1);
  if (offset_ > options_.start && !last_ended) {
    piece.bytes.append("\r\n", 2);  // a last line without terminator still gets one
    ++piece.line_ends;
  }
}

bool CrLfPlanner::Next(CopyPiece& piece) {
  piece.bytes.clear();
  piece.spans.clear();
  piece.line_ends = 0;
  if (done_) return false;

  const std::int64_t chunk_offset = offset_;
  const std::size_t got = source_.seekable() ? source_.ReadAt(chunk_.data(), chunk_.size(), offset_)
                                             : source_.Read(chunk_.data(), chunk_.size());
  if (got == 0) {
    Finish(piece, chunk_offset);
    return true;
  }
  if (options_.cr_lines) CrToLf(chunk_.data(), got);
  if (by_record_) {
    piece.bytes.reserve(got + 2);
    PlanRecords(piece, got, chunk_offset);
  } else {
    if (first_chunk_) {  // a file whose first line ends in a lone LF is widened from the start
      const std::size_t lf = scanner_.FindEnd(chunk_.data(), got);
      widen_ = lf < got && IsLoneLineFeed(chunk_.data(), lf, previous_);
    }
    if (widen_) {
      PlanWidened(piece, got, chunk_offset);
    } else {
      PlanSpans(piece, got, chunk_offset);
    }
  }
  first_chunk_ = false;
  previous_ = chunk_[got - 1];
  offset_ += static_cast<std::int64_t>(got);
  // A long run in form leaves as a kernel copy now; a short one waits to be copied with what
  // follows it. After a short read (most often the end of the file), from a stream or a file
  // changed on the way (a classic Mac file), or once the kernel declines to copy, what is still
  // in memory goes now, as the next read overwrites it and the file's own bytes differ from it.
  if (offset_ - span_start_ >= kernel_copy_min_ || got < chunk_.size() || through_memory() ||
      !source_.kernel_copy()) {
    AddSpan(piece, span_start_, offset_, chunk_offset);
    span_start_ = offset_;
  }
  return true;
}

}  // namespace calvenor
