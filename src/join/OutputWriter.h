#pragma once

#include <string>

#include "base/FileHandle.h"

namespace calvenor {

// The output file of a join: text gathers in a buffer that is written in large blocks, and
// spans of an input that are already in the output's form can be copied in the kernel.
// Every failure throws OutputFailure.
class OutputWriter {
 public:
  static constexpr std::size_t kFlushSize = std::size_t{1} << 20;

  // Opens the file. Text already in the buffer stays there and is written with the next flush.
  void Open(const QString& path, FileHandle::Mode mode);
  bool IsOpen() const { return file_.IsOpen(); }
  const FileHandle& file() const { return file_; }

  std::string& buffer() { return buffer_; }
  void MaybeFlush() {
    if (buffer_.size() >= kFlushSize) Flush();
  }
  void Flush();
  // Writes `bytes` at once; the buffer must have been flushed.
  void WriteDirect(std::string_view bytes) { file_.WriteAll(bytes); }
  // Appends `length` bytes of `source` from `offset`; returns the bytes copied.
  std::int64_t CopyFrom(const FileHandle& source, std::int64_t offset, std::int64_t length);
  // Flushes and closes; the file is complete on disk up to here.
  void Close();
  // Writes what is buffered and closes, ignoring failures (used when a command is cancelled).
  void CloseQuietly() noexcept;

 private:
  FileHandle file_;
  std::string buffer_;
};

}  // namespace calvenor
