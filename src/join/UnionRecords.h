#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/FileHandle.h"
#include "join/ByteBuffer.h"
#include "join/Encoding.h"
#include "join/RecordScanner.h"
#include "join/Utf8Transcoder.h"

namespace calvenor {

// Reads the records of one file for the union as UTF-8, each handed out whole as a view into
// the reader's buffer. A record without quotes is found, and its commas counted, in one pass of
// 16-byte blocks; a record with a quote is found by the record rules (RecordScanner). The rules
// are the line reader's: a record ends at a line feed outside quoted fields (CR LF ends it too),
// a CR at the very end of the file is text, a quote left open at the end is closed there.
// Memory is one buffer, grown only for a record longer than it.
class UnionRecordReader {
 public:
  // Reads `file` from byte `start` (past its mark and skipped lines) as `encoding`; `cr_lines`
  // reads a classic Mac file's CRs as line feeds.
  UnionRecordReader(FileHandle file, Encoding encoding, std::int64_t start, bool cr_lines,
                    std::size_t read_size);

  // Takes the next record, without its terminator, valid until the next call; false after the
  // last. `commas` is its number of commas when it holds no quote (each one separates two
  // fields), npos when it holds one.
  bool Next(std::string_view& record, std::size_t& commas);
  // After the last record: the file ended inside a quoted field.
  bool UnclosedQuote() const { return unclosed_; }

 private:
  // Searches the record that starts at `start_` from where the last search stopped; true when
  // its end is in the buffer (at `found_end_`).
  bool FindEnd();
  // Moves the unfinished record to the front and reads more behind it; false at the end.
  bool ReadMore();

  FileHandle file_;
  std::optional<Utf8Transcoder> transcoder_;
  bool cr_lines_;
  ReadBuffer buffer_;      // the data, then room for one 16-byte block past it
  std::size_t start_ = 0;  // where the next record starts
  std::size_t end_ = 0;    // where the data ends
  bool eof_ = false;
  bool unclosed_ = false;
  // The search of the current record: how far it went, the commas so far, and whether a quote
  // sent it to the record rules.
  std::size_t scanned_ = 0;
  std::size_t commas_ = 0;
  bool quoted_ = false;
  RecordScanner scanner_;
  std::size_t found_end_ = 0;
};

}  // namespace calvenor
