#include "join/CrLfPlanner.h"

#include "join/LineEnds.h"

namespace calvenor {

CrLfPlanner::CrLfPlanner(FileHandle& source, std::vector<char>& chunk,
                         std::int64_t kernel_copy_min)
    : source_(source), chunk_(chunk), kernel_copy_min_(kernel_copy_min) {
  if (chunk_.empty()) chunk_.resize(kChunkSize);
}

void CrLfPlanner::Finish(CopyPiece& piece, std::int64_t chunk_offset) {
  done_ = true;
  AddSpan(piece, span_start_, offset_, chunk_offset);
  if (offset_ > 0 && previous_ != '\n') {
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
  const std::size_t got = source_.seekable()
                              ? source_.ReadAt(chunk_.data(), chunk_.size(), offset_)
                              : source_.Read(chunk_.data(), chunk_.size());
  if (got == 0) {
    Finish(piece, chunk_offset);
    return true;
  }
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
  previous_ = chunk_[got - 1];
  offset_ += static_cast<std::int64_t>(got);
  // A long run in form leaves as a kernel copy now; a short one waits to be copied with what
  // follows it. After a short read (most often the end of the file) or from a stream, what is
  // still in memory goes now, as the next read overwrites it.
  if (offset_ - span_start_ >= kernel_copy_min_ || got < chunk_.size() || !source_.seekable()) {
    AddSpan(piece, span_start_, offset_, chunk_offset);
    span_start_ = offset_;
  }
  return true;
}

}  // namespace calvenor
