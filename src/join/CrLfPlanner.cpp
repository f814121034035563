#include "join/CrLfPlanner.h"

#include "join/LineEnds.h"

namespace calvenor {

CrLfPlanner::CrLfPlanner(const FileHandle& source, std::vector<char>& chunk, std::int64_t start)
    : source_(source), chunk_(chunk), start_(start), offset_(start), span_start_(start) {
  if (chunk_.size() < kChunkSize) chunk_.resize(kChunkSize);
}

void CrLfPlanner::Finish(CopyPiece& piece, std::int64_t chunk_offset) {
  done_ = true;
  AddSpan(piece, span_start_, offset_, chunk_offset);
  if (offset_ > start_ && previous_ != '\n') {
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
  const std::size_t got = source_.ReadAt(chunk_.data(), chunk_.size(), offset_);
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
  // A short read of a regular file is its end: the tail is still in memory.
  if (got < chunk_.size()) {
    Finish(piece, chunk_offset);
    return true;
  }
  // A long run in form leaves as a kernel copy now; a short one waits to be copied with what
  // follows it.
  if (offset_ - span_start_ >= kKernelCopyMin) {
    AddSpan(piece, span_start_, offset_, chunk_offset);
    span_start_ = offset_;
  }
  return true;
}

}  // namespace calvenor
