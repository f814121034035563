#pragma once

#include <algorithm>
#include <memory>
#include <string>

#include "base/FileHandle.h"
#include "fs/OutputTarget.h"
#include "join/ByteBuffer.h"

namespace calvenor {

// The output file of a join: text gathers in a buffer that is written in large blocks, and
// spans of an input that are already in the output's form can be copied in the kernel.
// Every failure throws OutputFailure (OutputClosed for a stream whose reader has gone).
class OutputWriter {
 public:
  static constexpr std::size_t kDefaultFlushSize = std::size_t{1} << 20;

  explicit OutputWriter(std::size_t flush_size = kDefaultFlushSize);
  ~OutputWriter();
  OutputWriter(const OutputWriter&) = delete;
  OutputWriter& operator=(const OutputWriter&) = delete;

  // Opens the target's file. Text already in the buffer stays there and is written with the
  // next flush.
  void Open(OutputTarget& target);
  // Writes to a file the join has opened itself (a temporary file of a grouped join).
  void Open(FileHandle file);
  // From now on full buffers are written on a thread of their own while the next one fills, when
  // the output is a regular file (a stream is written as it goes). A failure of such a write is
  // thrown by the next call that writes, truncates or closes.
  void WriteBehind();
  bool IsOpen() const { return file_.IsOpen(); }
  const FileHandle& file() const { return file_; }
  std::size_t flush_size() const { return flush_size_; }
  // Bytes written so far, the buffer included.
  std::int64_t size() const { return written_ + static_cast<std::int64_t>(buffer_.size()); }

  ByteBuffer& buffer() { return buffer_; }
  void MaybeFlush() {
    if (buffer_.size() >= flush_size_) Flush();
  }
  void Flush();
  // Waits until the buffer handed to the writing thread is written; throws its failure.
  void Drain();
  // Writes `bytes` at once; the buffer must have been flushed.
  void WriteDirect(std::string_view bytes);
  // Appends `length` bytes of `source` from `offset`; returns the bytes copied.
  std::int64_t CopyFrom(const FileHandle& source, std::int64_t offset, std::int64_t length);
  // Appends up to `length` bytes of `source` from `offset` in the kernel only, never reading
  // them into memory; returns the bytes copied, 0 when the kernel copied nothing (at the end of
  // the source, after a failure, or declining: then the source's kernel_copy() turns false).
  std::int64_t CopyInKernel(const FileHandle& source, std::int64_t offset, std::int64_t length);
  // True when the output so far ends inside a line: its last byte is not a line feed. A copy in
  // the kernel is looked up in its source only when this is asked.
  bool EndsInsideLine() const;
  // The last byte written so far ('\n' before the first, '\0' when it cannot be told).
  char LastByte() const;
  // Takes back what was written from byte `size` on; false when that cannot be done (part of
  // it has gone into a stream). `last_byte` is the byte then last, when the caller knows it.
  bool TruncateTo(std::int64_t size, char last_byte = '\0');
  // Flushes and closes; the file is complete on disk up to here.
  void Close();
  // Writes what is buffered and closes, ignoring failures (used when a command is cancelled).
  void CloseQuietly() noexcept;

 private:
  // Counts `copied` bytes of `source` from `offset` as written, the last thing written; returns
  // them.
  std::int64_t NoteCopied(const FileHandle& source, std::int64_t offset, std::int64_t copied);
  class Behind;

  FileHandle file_;
  ByteBuffer buffer_;
  std::size_t flush_size_;
  std::int64_t written_ = 0;
  char last_written_ = '\n';
  // The end of the last kernel copy, when it was the last thing written.
  const FileHandle* copy_source_ = nullptr;
  std::int64_t copy_end_ = 0;
  std::unique_ptr<Behind> behind_;  // last: its thread stops before the file closes
};

}  // namespace calvenor
