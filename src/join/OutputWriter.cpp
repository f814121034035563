/*
 * Buffers a join's output and writes it to a FileHandle, either on the caller's thread or, after
 * WriteBehind, on a thread that writes one full buffer while the next one fills. Buffers change
 * hands by swapping, so only one write is ever in flight. Direct writes and kernel copies first
 * flush and drain, so bytes reach the file in the order they were produced. written_ counts bytes
 * handed off, and last_written_ or copy_source_/copy_end_ keep the last byte for EndsInsideLine.
 * Close drains, stops the thread, then writes the rest itself.
 */
#include "join/OutputWriter.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <stop_token>
#include <thread>
#include <utility>

#include "base/Failures.h"

namespace calvenor {

// The thread that writes the output's full buffers, one at a time.
class OutputWriter::Behind {
 public:
  explicit Behind(FileHandle& file)
      : file_(file), thread_([this](const std::stop_token& stop) { Run(stop); }) {}
  ~Behind() {
    // The stop wakes Run's wait, but a buffer still handed over is written first: the wait reports
    // busy_ before it gives up.
    thread_.request_stop();
    thread_.join();
  }
  Behind(const Behind&) = delete;
  Behind& operator=(const Behind&) = delete;

  // Hands `bytes` over to be written once the write before is done, and gives back that
  // write's buffer, empty, to be filled again.
  void Hand(ByteBuffer& bytes) {
    // Waiting first keeps pending_ from being swapped while it is written, and throws an earlier
    // failure before the new bytes leave the caller's buffer.
    Wait();
    std::lock_guard lock(mutex_);
    // The caller gets back the buffer Run emptied, which keeps its earlier storage.
    std::swap(pending_, bytes);
    busy_ = true;
    changed_.notify_all();
  }
  // Waits for the write in flight; throws its failure, once.
  void Wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !busy_; });
    // Exchanging clears the failure, so it is thrown only once.
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  }

 private:
  void Run(const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    while (changed_.wait(lock, stop, [this] { return busy_; })) {
      // While busy_ is true no other member touches pending_, so the write runs unlocked.
      lock.unlock();
      std::exception_ptr failure;
      try {
        file_.WriteAll(std::string_view(pending_));
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      pending_.clear();
      failure_ = failure;
      busy_ = false;
      changed_.notify_all();
    }
  }

  FileHandle& file_;
  std::mutex mutex_;
  std::condition_variable_any changed_;
  ByteBuffer pending_;
  bool busy_ = false;
  std::exception_ptr failure_;
  std::jthread thread_;  // last, so that it starts after and stops before the rest
};

OutputWriter::OutputWriter(std::size_t flush_size)
    : flush_size_(std::max<std::size_t>(flush_size, 1)) {}

OutputWriter::~OutputWriter() = default;

void OutputWriter::WriteBehind() {
  if (file_.IsOpen() && file_.seekable() && !behind_) behind_ = std::make_unique<Behind>(file_);
}

void OutputWriter::Drain() {
  if (behind_) behind_->Wait();
}

void OutputWriter::Open(OutputTarget& target) {
  file_ = target.Open();
  // The reserve exceeds flush_size_ by a quarter, e.g. 1048576 gives 1310720, so appends that pass
  // the flush size before MaybeFlush need not regrow it.
  buffer_.reserve(flush_size_ + (flush_size_ >> 2));
}

void OutputWriter::Open(FileHandle file) {
  file_ = std::move(file);
  buffer_.reserve(flush_size_ + (flush_size_ >> 2));
}

void OutputWriter::Flush() {
  if (buffer_.empty()) return;
  if (behind_) {
    const std::size_t size = buffer_.size();
    // Taken before Hand, which swaps these bytes away.
    last_written_ = buffer_.back();
    behind_->Hand(buffer_);
    // Counted as written before they reach the file; a failure shows at the next Wait.
    written_ += static_cast<std::int64_t>(size);
    copy_source_ = nullptr;
    buffer_.reserve(flush_size_ + (flush_size_ >> 2));
    return;
  }
  WriteDirect(std::string_view(buffer_));
  buffer_.clear();
}

void OutputWriter::WriteDirect(std::string_view bytes) {
  // The handed buffer must land before these bytes.
  Drain();
  if (bytes.empty()) return;
  file_.WriteAll(bytes);
  written_ += static_cast<std::int64_t>(bytes.size());
  last_written_ = bytes.back();
  copy_source_ = nullptr;
}

std::int64_t OutputWriter::CopyFrom(const FileHandle& source, std::int64_t offset,
                                    std::int64_t length) {
  Flush();
  // The copy appends at the file's position, so buffered and pending bytes must be written first.
  Drain();
  return NoteCopied(source, offset, file_.CopyFrom(source, offset, length));
}

std::int64_t OutputWriter::CopyInKernel(const FileHandle& source, std::int64_t offset,
                                        std::int64_t length) {
  Flush();
  Drain();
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
    // A copy of 10 bytes from offset 100 ends at 110, so byte 109 is read.
    if (copy_source_->ReadAt(&last, 1, copy_end_ - 1) != 1) last = '\0';
  } catch (const std::exception&) {
    last = '\0';  // the source cannot tell: end the line to be safe
  }
  return last;
}

bool OutputWriter::TruncateTo(std::int64_t size, char last_byte) {
  if (size >= written_) {
    // Written_ 1000 and size 1020 keep the buffer's first 20 bytes.
    buffer_.resize(static_cast<std::size_t>(size - written_));
    return true;
  }
  if (!file_.IsOpen() || !file_.seekable()) return false;
  // A pending write could land after the truncation without this.
  Drain();
  if (!file_.TruncateTo(size)) return false;
  buffer_.clear();
  written_ = size;
  copy_source_ = nullptr;
  last_written_ = last_byte;
  return true;
}

void OutputWriter::Close() {
  if (!file_.IsOpen()) return;
  Drain();
  // With behind_ gone, Flush writes the remainder directly.
  behind_.reset();  // what is left is written here
  Flush();
  file_.Close();
}

void OutputWriter::CloseQuietly() noexcept {
  try {
    Close();
  } catch (...) {
    buffer_.clear();
  }
  behind_.reset();
  file_ = FileHandle();
}

}  // namespace calvenor
