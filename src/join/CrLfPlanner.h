#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/FileHandle.h"
#include "join/ByteBuffer.h"
#include "join/LineScanner.h"

namespace calvenor {

// One step of copying a file with every line ended by CR LF: bytes ready to write, with spans of
// the source that are already in that form, to be copied in the kernel at their places.
struct CopyPiece {
  // Bytes ready to write. The storage is kept when the piece is reused, and grows without being
  // cleared, since text widened as it is copied is written into it in place.
  using Bytes = ByteBuffer;

  struct Span {
    std::size_t at;  // where in `bytes` the span goes
    std::int64_t from;
    std::int64_t to;
  };
  Bytes bytes;
  std::vector<Span> spans;
  std::int64_t line_ends = 0;  // lines this piece completes
};

// Reads an 8-bit text file (ANSI or UTF-8) from a start offset a chunk at a time and plans its
// copy: runs of lines that already end in CR LF stay spans of the source; lone LFs become
// CR LF; a last line without terminator gets one. A file with nothing after its start gives
// nothing. Only a read of nothing ends the file: a short read is just a smaller chunk. A stream
// (a pipe) is planned wholly through memory, since it cannot be read again.
class CrLfPlanner {
 public:
  // Small enough that a chunk is read, scanned and copied while it stays in the core's cache.
  static constexpr std::size_t kChunkSize = std::size_t{1} << 18;

  // What the CSV options change in a copy; the defaults copy the whole file line by line.
  struct Options {
    std::int64_t start = 0;         // the first byte copied (past a mark or a left-out header)
    bool records = false;           // only line feeds outside quoted fields end records
    std::string first_prefix = {};  // written before the first record copied
    std::string prefix = {};        // written before every later record
    bool cr_lines = false;          // a classic Mac file: every CR is read as an LF
  };

  // `chunk` is the caller's read buffer, reused from file to file; its size is the read size.
  // Planning begins at byte `start` (past a mark that is not copied). Spans at least
  // `kernel_copy_min` long are copied in the kernel rather than through memory.
  CrLfPlanner(FileHandle& source, ReadBuffer& chunk, std::int64_t start,
              std::int64_t kernel_copy_min);
  CrLfPlanner(FileHandle& source, ReadBuffer& chunk, Options options, std::int64_t kernel_copy_min);

  // Fills `piece` with the next step; false once the whole file has been planned.
  bool Next(CopyPiece& piece);
  // After the last piece: the file ended inside a quoted field (records only).
  bool UnclosedQuote() const { return scanner_.InQuotes(); }
  // A file that is planned through memory only: a stream, or one whose bytes are changed on
  // the way (a classic Mac file), which the kernel could not copy as they are read.
  bool through_memory() const { return !source_.seekable() || options_.cr_lines; }

 private:
  // Plans the end of the file: what is left, and CR LF after a last line without one.
  void Finish(CopyPiece& piece, std::int64_t chunk_offset);
  // Plans a chunk of a file whose lines mostly end in a lone LF: it is copied through memory in
  // one pass, each lone LF widened as it goes, and nothing waits for the next chunk.
  void PlanWidened(CopyPiece& piece, std::size_t got, std::int64_t chunk_offset);
  // Plans a chunk of a file whose lines mostly end in CR LF: runs between lone LFs are copied
  // in the kernel.
  void PlanSpans(CopyPiece& piece, std::size_t got, std::int64_t chunk_offset);
  // Plans a chunk record by record, for the options that look at records.
  void PlanRecords(CopyPiece& piece, std::size_t got, std::int64_t chunk_offset);
  // Plans the source bytes [from, to), which need no change.
  void AddSpan(CopyPiece& piece, std::int64_t from, std::int64_t to, std::int64_t chunk_offset) {
    if (to <= from) return;
    // Bytes still in the chunk go through memory when they are few, when the source cannot be
    // read again or is changed on the way (a classic Mac file), or when the kernel has declined
    // to copy from it (they would be read twice).
    if (from >= chunk_offset &&
        (to - from < kernel_copy_min_ || through_memory() || !source_.kernel_copy())) {
      piece.bytes.append(chunk_.data() + (from - chunk_offset),
                         static_cast<std::size_t>(to - from));
    } else {
      piece.spans.push_back(CopyPiece::Span{piece.bytes.size(), from, to});
    }
  }

  FileHandle& source_;
  ReadBuffer& chunk_;
  std::int64_t kernel_copy_min_;
  std::vector<std::size_t> lone_lf_;
  Options options_;
  bool by_record_ = false;  // records or prefixes: the chunk is planned record by record
  LineScanner scanner_;     // where each line (or record) ends
  bool prefix_due_ = true;  // a record starts at the next byte, after its prefix
  const std::string* next_prefix_ = nullptr;
  std::int64_t offset_ = 0;      // where the next chunk starts
  std::int64_t span_start_ = 0;  // first byte not yet planned; from here on the bytes are in form
  char previous_ = 0;
  bool done_ = false;
  // Lone LFs were frequent in the last chunk (or, at the start, the first line ends in one).
  bool widen_ = false;
  bool first_chunk_ = true;
};

}  // namespace calvenor
