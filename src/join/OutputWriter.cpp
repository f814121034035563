#include "join/OutputWriter.h"

#include "base/Failures.h"

namespace calvenor {

void OutputWriter::Open(OutputTarget& target) {
  file_ = target.Open();
  buffer_.reserve(flush_size_ + (flush_size_ >> 2));
}

void OutputWriter::Open(FileHandle file) {
  file_ = std::move(file);
  buffer_.reserve(flush_size_ + (flush_size_ >> 2));
}

void OutputWriter::Flush() {
  if (buffer_.empty()) return;
  WriteDirect(std::string_view(buffer_));
  buffer_.clear();
}

void OutputWriter::WriteDirect(std::string_view bytes) {
  if (bytes.empty()) return;
  file_.WriteAll(bytes);
  written_ += static_cast<std::int64_t>(bytes.size());
  last_written_ = bytes.back();
  copy_source_ = nullptr;
}

std::int64_t OutputWriter::CopyFrom(const FileHandle& source, std::int64_t offset,
                                    std::int64_t length) {
  Flush();
  return NoteCopied(source, offset, file_.CopyFrom(source, offset, length));
}

std::int64_t OutputWriter::CopyInKernel(const FileHandle& source, std::int64_t offset,
                                        std::int64_t length) {
  Flush();
  return NoteCopied(source, offset, file_.KernelCopy(source, offset, length));
}

std::int64_t OutputWriter::NoteCopied(const FileHandle& source, std::int64_t offset,
                                      std::int64_t copied) {
  if (copied > 0) {
    written_ += copied;
    copy_source_ = &source;
    copy_end_ = offset + copied;
  }
  return copied;
}

bool OutputWriter::EndsInsideLine() const {
  if (buffer_.empty() && copy_source_ == nullptr && written_ == 0) return false;
  return LastByte() != '\n';
}

char OutputWriter::LastByte() const {
  if (!buffer_.empty()) return buffer_.back();
  if (copy_source_ == nullptr) return last_written_;
  char last = '\0';
  try {
    if (copy_source_->ReadAt(&last, 1, copy_end_ - 1) != 1) last = '\0';
  } catch (const std::exception&) {
    last = '\0';  // the source cannot tell: end the line to be safe
  }
  return last;
}

bool OutputWriter::TruncateTo(std::int64_t size, char last_byte) {
  if (size >= written_) {
    buffer_.resize(static_cast<std::size_t>(size - written_));
    return true;
  }
  if (!file_.IsOpen() || !file_.seekable()) return false;
  if (!file_.TruncateTo(size)) return false;
  buffer_.clear();
  written_ = size;
  copy_source_ = nullptr;
  last_written_ = last_byte;
  return true;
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
