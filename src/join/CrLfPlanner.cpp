#include "join/CrLfPlanner.h"

#include "join/LineEnds.h"

namespace calvenor {

CrLfPlanner::CrLfPlanner(const FileHandle& source, std::vector<char>& chunk)
    : CrLfPlanner(source, chunk, Options()) {}

CrLfPlanner::CrLfPlanner(const FileHandle& source, std::vector<char>& chunk, Options options)
    : source_(source),
      chunk_(chunk),
      options_(std::move(options)),
      by_record_(options_.records || !options_.first_prefix.empty() || !options_.prefix.empty()),
      next_prefix_(&options_.first_prefix),
      offset_(options_.start),
      span_start_(options_.start) {
  if (chunk_.size() < kChunkSize) chunk_.resize(kChunkSize);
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
    std::size_t end = got;
    if (options_.records) {
      end = i + scanner_.FindEnd(chunk_.data() + i, got - i);
    } else if (const void* lf = std::memchr(chunk_.data() + i, '\n', got - i)) {
      end = static_cast<std::size_t>(static_cast<const char*>(lf) - chunk_.data());
    }
    if (end == got) break;
    ++piece.line_ends;
    if ((end == 0 ? previous_ : chunk_[end - 1]) != '\r') {  // a lone LF ends the record
      const std::int64_t lf = chunk_offset + static_cast<std::int64_t>(end);
      AddSpan(piece, span_start_, lf, chunk_offset);
      piece.bytes.append("\r\n", 2);
      span_start_ = lf + 1;
    }
    prefix_due_ = true;
    i = end + 1;
  }
}

void CrLfPlanner::Finish(CopyPiece& piece, std::int64_t chunk_offset) {
  done_ = true;
  AddSpan(piece, span_start_, offset_, chunk_offset);
  const bool last_ended = by_record_ ? prefix_due_ : previous_ == '\n';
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
  const std::size_t got = source_.ReadAt(chunk_.data(), chunk_.size(), offset_);
  if (got == 0) {
    Finish(piece, chunk_offset);
    return true;
  }
  if (by_record_) {
    piece.bytes.reserve(got + 2);
    PlanRecords(piece, got, chunk_offset);
  } else {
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
