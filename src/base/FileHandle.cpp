/*
 * Wraps a file descriptor with a read position, an optional read filter, and read-ahead storage.
 * Seekable files are peeked with positioned reads. Other streams keep what they peek in held_, and
 * Read hands those bytes out before any new ones. Failures become StepFailure, or OutputFailure
 * for output, and EPIPE on output becomes OutputClosed. StreamWaitCheck keeps a per-thread stack
 * of checks that PassStreamWaitCheck runs.
 */
#include "base/FileHandle.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/Failures.h"

namespace calvenor {

namespace {

// Size of the buffer CopyFrom uses when the kernel copy falls short.
constexpr std::size_t kCopyBufferSize = std::size_t{1} << 20;
// A stream's read-ahead is kept in pieces of these sizes.
constexpr std::size_t kHeldPieceMin = std::size_t{64} << 10;
// Each read-ahead piece reserves between 64 KiB and 1 MiB.
constexpr std::size_t kHeldPieceSize = std::size_t{1} << 20;

// The innermost check of this thread; each check links to the one before it through previous_.
thread_local StreamWaitCheck* current_wait_check = nullptr;
thread_local const std::function<void()>* current_check = nullptr;

}  // namespace

// Pushes onto this thread's stack, and the destructor pops it. Checks must therefore end in
// reverse order, on the thread that made them.
StreamWaitCheck::StreamWaitCheck(std::function<void()> check)
    : check_(std::move(check)), previous_(current_wait_check) {
  current_wait_check = this;
  current_check = &check_;
}

StreamWaitCheck::~StreamWaitCheck() {
  current_wait_check = previous_;
  current_check = previous_ != nullptr ? &previous_->check_ : nullptr;
}

// Does nothing when no check is installed on this thread.
void PassStreamWaitCheck() {
  if (current_check != nullptr) (*current_check)();
}

FileHandle::FileHandle(FileHandle&& other) noexcept { *this = std::move(other); }

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    // This handle's own descriptor is closed before it takes over the other's.
    if (fd_ >= 0) CloseDescriptor(fd_);
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    output_ = other.output_;
    seekable_ = other.seekable_;
    nonblocking_ = other.nonblocking_;
    await_writer_ = other.await_writer_;
    size_at_open_ = other.size_at_open_;
    device_ = other.device_;
    inode_ = other.inode_;
    // kernel_copy_ is atomic, so its value is copied with load.
    kernel_copy_ = other.kernel_copy_.load();
    position_ = other.position_;
    held_ = std::move(other.held_);
    held_at_ = other.held_at_;
    held_size_ = other.held_size_;
    // Zeroed so the moved-from handle never reads from its emptied held_.
    other.held_size_ = 0;
    filter_ = std::move(other.filter_);
    raw_held_ = std::move(other.raw_held_);
    copy_buffer_ = std::move(other.copy_buffer_);
    failure_note_ = std::move(other.failure_note_);
    // -1 means the moved-from handle's destructor closes nothing.
    other.fd_ = -1;
  }
  return *this;
}

FileHandle::~FileHandle() {
  if (fd_ >= 0) CloseDescriptor(fd_);
}

void FileHandle::Fail(const char* doing, int error) const {
  // On output, a closed pipe is a stop, not a failure.
  if (output_ && error == EPIPE) throw OutputClosed{};
  // Reads as "<doing> <path>: <reason>", followed by any failure_note_.
  const QString description = QString::fromLatin1(doing) + QStringLiteral(" ") + path_ +
                              QStringLiteral(": ") + ErrnoText(error) + failure_note_;
  const std::error_code code(error, std::generic_category());
  if (output_) throw OutputFailure(description, code);
  throw StepFailure(description, code);
}

// Serves at most one held piece per call, so it may return fewer bytes than asked while more
// remain held. With a 10-byte piece, held_at_ 4 and size 100, it returns 6 and drops the piece.
std::size_t FileHandle::Read(char* buffer, std::size_t size) {
  if (held_size_ > 0) {
    const std::string& piece = held_.front();
    const std::size_t count = std::min(size, piece.size() - held_at_);
    std::memcpy(buffer, piece.data() + held_at_, count);
    held_at_ += count;
    held_size_ -= count;
    if (held_at_ == piece.size()) {
      held_.pop_front();
      held_at_ = 0;
    }
    position_ += static_cast<std::int64_t>(count);
    return count;
  }
  const std::size_t got = ReadFiltered(buffer, size);
  position_ += static_cast<std::int64_t>(got);
  return got;
}

// A filter pulls its input through ReadRaw, so bytes taken over into raw_held_ reach the filter
// first.
std::size_t FileHandle::ReadFiltered(char* buffer, std::size_t size) {
  return filter_
             ? filter_->Read(buffer, size,
                             [this](char* raw, std::size_t count) { return ReadRaw(raw, count); })
             : ReadRaw(buffer, size);
}

// Bytes already read ahead become the filter's raw input. Positions then count filtered bytes from
// 0, so the handle stops being seekable and forgets its size at open.
void FileHandle::SetReadFilter(std::unique_ptr<ReadFilter> filter) {
  raw_held_.clear();
  raw_held_.reserve(held_size_);
  for (const std::string& piece : held_) {
    // The first piece is taken from held_at_, because its earlier bytes were already returned by
    // Read.
    raw_held_.append(piece, &piece == &held_.front() ? held_at_ : 0);
  }
  held_.clear();
  held_at_ = 0;
  held_size_ = 0;
  position_ = 0;
  filter_ = std::move(filter);
  seekable_ = false;
  size_at_open_ = 0;
}

std::size_t FileHandle::ReadRaw(char* buffer, std::size_t size) {
  // Drained from the front until empty; only then is the file read again.
  if (!raw_held_.empty()) {
    const std::size_t count = std::min(size, raw_held_.size());
    std::memcpy(buffer, raw_held_.data(), count);
    raw_held_.erase(0, count);
    return count;
  }
  return ReadFromFile(buffer, size);
}

std::size_t FileHandle::PeekStart(char* buffer, std::size_t size) {
  // A seekable handle peeks from byte 0 whatever its position; another peeks from its position,
  // the first byte not yet returned.
  return PeekAt(buffer, size, seekable_ ? 0 : position_);
}

std::size_t FileHandle::PeekAt(char* buffer, std::size_t size, std::int64_t offset) {
  std::size_t got = 0;
  // Loops because a positioned read may return fewer bytes than asked; 0 means end of file.
  if (seekable_) {
    while (got < size) {
      const std::size_t part =
          ReadAt(buffer + got, size - got, offset + static_cast<std::int64_t>(got));
      if (part == 0) break;
      got += part;
    }
    return got;
  }
  // The held bytes start at the position; what lies beyond them is read once and kept.
  const auto skip = static_cast<std::size_t>(std::max<std::int64_t>(offset - position_, 0));
  while (held_size_ < skip + size) {
    if (HoldMore(skip + size - held_size_) == 0) break;
  }
  // Finds the piece that holds byte `skip` of the held bytes, then copies from there on.
  std::size_t at = held_at_ + skip;
  auto piece = held_.begin();
  while (piece != held_.end() && at >= piece->size()) {
    at -= piece->size();
    ++piece;
  }
  for (; piece != held_.end() && got < size; ++piece, at = 0) {
    const std::size_t count = std::min(size - got, piece->size() - at);
    std::memcpy(buffer + got, piece->data() + at, count);
    got += count;
  }
  return got;
}

std::size_t FileHandle::PeekSome(char* buffer, std::size_t size) {
  // For a seekable file this is PeekStart, which reads from byte 0.
  if (seekable_) return PeekStart(buffer, size);
  // What is held already came first; one read may add to it.
  if (held_size_ < size) HoldMore(size - held_size_);
  return PeekAt(buffer, std::min(size, held_size_), position_);
}

// Returns the bytes read, 0 at end of stream. A need of 10 bytes still reserves 64 KiB, and later
// calls fill that room before a new piece is made.
std::size_t FileHandle::HoldMore(std::size_t missing) {
  // Reads go into the room left in the last piece; a new piece is made only when it is full.
  if (held_.empty() || held_.back().size() == held_.back().capacity()) {
    held_.emplace_back();
    held_.back().reserve(std::clamp(missing, kHeldPieceMin, kHeldPieceSize));
  }
  std::string& last = held_.back();
  const std::size_t before = last.size();
  // Reads no more than the room left in the last piece, so one call may add fewer than missing.
  last.resize(before + std::min(missing, last.capacity() - before));
  const std::size_t part = ReadFiltered(last.data() + before, last.size() - before);
  last.resize(before + part);
  held_size_ += part;
  // Only a newly made piece can be empty here, so held_ never keeps an empty piece.
  if (last.empty()) held_.pop_back();
  return part;
}

// Returns the bytes copied. That is less than length only when the source ends early.
std::int64_t FileHandle::CopyFrom(const FileHandle& source, std::int64_t offset,
                                  std::int64_t length) {
  // The kernel copies what it can; the rest goes through memory, which tells a failure of the
  // source from one of the output.
  std::int64_t copied = KernelCopy(source, offset, length);
  if (copied >= length) return copied;
  // The buffer is allocated on the first fallback and kept for later copies.
  if (copy_buffer_.empty()) copy_buffer_.resize(kCopyBufferSize);
  while (copied < length) {
    const std::size_t want = static_cast<std::size_t>(
        std::min<std::int64_t>(length - copied, static_cast<std::int64_t>(copy_buffer_.size())));
    const std::size_t got = source.ReadAt(copy_buffer_.data(), want, offset + copied);
    if (got == 0) break;  // the source really ended: it shrank under us
    // Writes to this handle; its failures surface as output failures, separate from the source's
    // read failures.
    WriteAll(std::string_view(copy_buffer_.data(), got));
    copied += static_cast<std::int64_t>(got);
  }
  return copied;
}

bool FileHandle::SameFileAs(const FileHandle& other) const {
  // The same device and inode mean the same file, even when it was opened by different paths; both
  // handles must be open.
  return IsOpen() && other.IsOpen() && device_ == other.device_ && inode_ == other.inode_;
}

}  // namespace calvenor
