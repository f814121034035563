#include "join/OutputWriter.h"

#include "base/Failures.h"

namespace calvenor {

void OutputWriter::Open(const QString& path, FileHandle::Mode mode) {
  file_ = FileHandle::Open(path, mode);
  buffer_.reserve(kFlushSize + (kFlushSize >> 2));
}

void OutputWriter::Flush() {
  if (buffer_.empty()) return;
  file_.WriteAll(buffer_);
  buffer_.clear();
}

std::int64_t OutputWriter::CopyFrom(const FileHandle& source, std::int64_t offset,
                                    std::int64_t length) {
  Flush();
  return file_.CopyFrom(source, offset, length);
}

void OutputWriter::Close() {
  if (!file_.IsOpen()) return;
  Flush();
  file_.Close();
}

void OutputWriter::CloseQuietly() noexcept {
  try {
    Close();
  } catch (...) {
    buffer_.clear();
  }
  file_ = FileHandle();
}

}  // namespace calvenor
