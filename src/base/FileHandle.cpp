#include "base/FileHandle.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/Failures.h"
#include "base/NativePath.h"
#include "base/SystemCalls.h"

namespace calvenor {

namespace {

constexpr std::size_t kCopyBufferSize = std::size_t{1} << 20;
// A stream's read-ahead is kept in pieces of these sizes.
constexpr std::size_t kHeldPieceMin = std::size_t{64} << 10;
constexpr std::size_t kHeldPieceSize = std::size_t{1} << 20;
// A wait for a slow stream passes its check this often, so that a cancel is honoured within a
// tenth of a second.
constexpr int kWaitCheckMs = 50;

thread_local StreamWaitCheck* current_wait_check = nullptr;
thread_local const std::function<void()>* current_check = nullptr;

// The GNU form of strerror_r: it returns the text, in `buffer` or in static storage.
[[maybe_unused]] const char* ReasonText(char* result, const char*) { return result; }
// The XSI form: it fills `buffer`.
[[maybe_unused]] const char* ReasonText(int result, const char* buffer) {
  return result == 0 ? buffer : "Unknown error";
}

}  // namespace

StreamWaitCheck::StreamWaitCheck(std::function<void()> check)
    : check_(std::move(check)), previous_(current_wait_check) {
  current_wait_check = this;
  current_check = &check_;
}

StreamWaitCheck::~StreamWaitCheck() {
  current_wait_check = previous_;
  current_check = previous_ != nullptr ? &previous_->check_ : nullptr;
}

void PassStreamWaitCheck() {
  if (current_check != nullptr) (*current_check)();
}

QString ErrnoText(int error) {
  char buffer[256] = {};
  return QString::fromLocal8Bit(ReasonText(::strerror_r(error, buffer, sizeof buffer), buffer));
}

void FileHandle::TakeStatus(const char* doing) {
  struct stat info {};
  if (Sys().fstat(fd_, &info) != 0) Fail(doing, errno);
  if (S_ISDIR(info.st_mode)) Fail(doing, EISDIR);
  seekable_ = S_ISREG(info.st_mode);
  size_at_open_ = seekable_ ? info.st_size : 0;
  device_ = info.st_dev;
  inode_ = info.st_ino;
}

FileHandle FileHandle::Open(const QString& path, Mode /*mode*/) {
  // Opening a pipe without a writer must not wait for one; reads block as usual after.
  int flags = O_CLOEXEC | O_RDONLY | O_NONBLOCK;
  const char* doing = "Cannot open for reading";
  int fd;
  if (path == QLatin1String(kStandardInputEntry)) {
    fd = Sys().fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    flags &= ~O_NONBLOCK;  // the shell's descriptor is left as it is
  } else {
    const QByteArray native = NativePath(path);
    do {
      fd = Sys().open(native.constData(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
  }
  const int error = errno;
  if (fd < 0) FileHandle(-1, path, false).Fail(doing, error);
  FileHandle handle(fd, path, false);
  handle.TakeStatus(doing);
  if (flags & O_NONBLOCK) {
    // A stream of our own stays non-blocking: a read that finds nothing yet waits in poll,
    // where a cancel can be honoured; a regular file reads as usual.
    if (handle.seekable_) {
      Sys().fcntl(fd, F_SETFL, Sys().fcntl(fd, F_GETFL, 0) & ~O_NONBLOCK);
    } else {
      handle.nonblocking_ = true;
      struct stat info {};
      handle.await_writer_ = Sys().fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode);
    }
  }
  return handle;
}

FileHandle FileHandle::CreateNew(const QString& path, const QString& shown_path) {
  const QByteArray native = NativePath(path);
  int fd;
  do {
    fd = Sys().open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  const int error = errno;
  if (fd < 0 && error == EEXIST) return FileHandle();
  if (fd < 0) FileHandle(-1, shown_path, true).Fail("Cannot create", error);
  FileHandle handle(fd, shown_path, true);
  handle.TakeStatus("Cannot create");
  return handle;
}

FileHandle FileHandle::OpenInPlace(const QString& path, const QString& shown_path) {
  const QByteArray native = NativePath(path);
  int fd;
  for (;;) {
    // Without O_NONBLOCK a named pipe with no reader would hold the open beyond any cancel; with
    // it, the open fails with ENXIO until a reader comes.
    fd = Sys().open(native.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd >= 0) break;
    const int error = errno;
    struct stat info {};
    if (error == ENXIO && Sys().stat(native.constData(), &info) == 0 && S_ISFIFO(info.st_mode)) {
      Sys().poll(nullptr, 0, kWaitCheckMs);
      PassStreamWaitCheck();
      continue;
    }
    if (error != EINTR) FileHandle(-1, shown_path, true).Fail("Cannot write to", error);
  }
  // Writes block as usual once the file is open.
  Sys().fcntl(fd, F_SETFL, Sys().fcntl(fd, F_GETFL, 0) & ~O_NONBLOCK);
  FileHandle handle(fd, shown_path, true);
  handle.TakeStatus("Cannot write to");
  return handle;
}

FileHandle FileHandle::Take(int fd, const QString& shown_path, bool output) {
  FileHandle handle(fd, shown_path, output);
  handle.TakeStatus(output ? "Cannot create" : "Cannot open for reading");
  return handle;
}

FileHandle FileHandle::AdoptOutput(int fd, const QString& name) {
  const int copy = Sys().fcntl(fd, F_DUPFD_CLOEXEC, 0);
  const int error = errno;
  if (copy < 0) FileHandle(-1, name, true).Fail("Cannot write to", error);
  FileHandle handle(copy, name, true);
  handle.TakeStatus("Cannot write to");
  return handle;
}

FileHandle::FileHandle(FileHandle&& other) noexcept { *this = std::move(other); }

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) Sys().close(fd_);
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    output_ = other.output_;
    seekable_ = other.seekable_;
    nonblocking_ = other.nonblocking_;
    await_writer_ = other.await_writer_;
    size_at_open_ = other.size_at_open_;
    device_ = other.device_;
    inode_ = other.inode_;
    kernel_copy_ = other.kernel_copy_.load();
    position_ = other.position_;
    held_ = std::move(other.held_);
    held_at_ = other.held_at_;
    held_size_ = other.held_size_;
    other.held_size_ = 0;
    filter_ = std::move(other.filter_);
    raw_held_ = std::move(other.raw_held_);
    copy_buffer_ = std::move(other.copy_buffer_);
    failure_note_ = std::move(other.failure_note_);
    other.fd_ = -1;
  }
  return *this;
}

FileHandle::~FileHandle() {
  if (fd_ >= 0) Sys().close(fd_);
}

void FileHandle::Fail(const char* doing, int error) const {
  if (output_ && error == EPIPE) throw OutputClosed{};
  const QString description = QString::fromLatin1(doing) + QStringLiteral(" ") + path_ +
                              QStringLiteral(": ") + ErrnoText(error) + failure_note_;
  const std::error_code code(error, std::generic_category());
  if (output_) throw OutputFailure(description, code);
  throw StepFailure(description, code);
}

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

std::size_t FileHandle::ReadFiltered(char* buffer, std::size_t size) {
  return filter_
             ? filter_->Read(buffer, size,
                             [this](char* raw, std::size_t count) { return ReadRaw(raw, count); })
             : ReadRaw(buffer, size);
}

void FileHandle::SetReadFilter(std::unique_ptr<ReadFilter> filter) {
  raw_held_.clear();
  raw_held_.reserve(held_size_);
  for (const std::string& piece : held_) {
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
  if (!raw_held_.empty()) {
    const std::size_t count = std::min(size, raw_held_.size());
    std::memcpy(buffer, raw_held_.data(), count);
    raw_held_.erase(0, count);
    return count;
  }
  return ReadFromFile(buffer, size);
}

std::size_t FileHandle::ReadFromFile(char* buffer, std::size_t size) {
  // A blocking stream (standard input) is read once poll says it will not block; a named pipe
  // that has had no writer yet is waited on, as its reads would say "end" until one comes.
  if ((!seekable_ && !nonblocking_) || await_writer_) AwaitInput();
  await_writer_ = false;
  for (;;) {
    const ssize_t got = Sys().read(fd_, buffer, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      AwaitInput();
    } else if (errno != EINTR) {
      Fail("Cannot read", errno);
    }
  }
}

void FileHandle::AwaitInput() const {
  for (;;) {
    struct pollfd wait {
      fd_, POLLIN, 0
    };
    const int ready = Sys().poll(&wait, 1, kWaitCheckMs);
    if (ready > 0 || (ready < 0 && errno != EINTR)) return;  // the read tells what it is
    PassStreamWaitCheck();
  }
}

std::size_t FileHandle::ReadAt(char* buffer, std::size_t size, std::int64_t offset) const {
  for (;;) {
    const ssize_t got = Sys().pread(fd_, buffer, size, offset);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) Fail("Cannot read", errno);
  }
}

std::size_t FileHandle::PeekStart(char* buffer, std::size_t size) {
  return PeekAt(buffer, size, seekable_ ? 0 : position_);
}

std::size_t FileHandle::PeekAt(char* buffer, std::size_t size, std::int64_t offset) {
  std::size_t got = 0;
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
  if (seekable_) return PeekStart(buffer, size);
  // What is held already came first; one read may add to it.
  if (held_size_ < size) HoldMore(size - held_size_);
  return PeekAt(buffer, std::min(size, held_size_), position_);
}

std::size_t FileHandle::HoldMore(std::size_t missing) {
  // Reads go into the room left in the last piece; a new piece is made only when it is full.
  if (held_.empty() || held_.back().size() == held_.back().capacity()) {
    held_.emplace_back();
    held_.back().reserve(std::clamp(missing, kHeldPieceMin, kHeldPieceSize));
  }
  std::string& last = held_.back();
  const std::size_t before = last.size();
  last.resize(before + std::min(missing, last.capacity() - before));
  const std::size_t part = ReadFiltered(last.data() + before, last.size() - before);
  last.resize(before + part);
  held_size_ += part;
  if (last.empty()) held_.pop_back();
  return part;
}

void FileHandle::SkipTo(std::int64_t offset) {
  if (seekable_) {
    if (Sys().lseek(fd_, offset, SEEK_SET) < 0) Fail("Cannot read", errno);
    return;
  }
  char scrap[4096];
  while (position_ < offset) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::int64_t>(offset - position_, sizeof scrap));
    if (Read(scrap, want) == 0) break;
  }
}

void FileHandle::WriteAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = Sys().write(fd_, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      Fail("Cannot write to", errno);
    }
    if (put == 0) Fail("Cannot write to", ENOSPC);
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

std::int64_t FileHandle::CopyFrom(const FileHandle& source, std::int64_t offset,
                                  std::int64_t length) {
  std::int64_t copied = 0;
  // Any failure of the kernel copy (not supported between these files, nothing copied, or an
  // error of either file) hands the rest to the copy through memory, which tells a failure of
  // the source from one of the output and loses nothing when the kernel merely declined.
  while (source.kernel_copy_ && seekable_ && copied < length) {
    loff_t from = offset + copied;
    const ssize_t moved = Sys().copy_file_range(source.fd_, &from, fd_, nullptr,
                                                static_cast<std::size_t>(length - copied), 0);
    if (moved > 0) {
      copied += moved;
      continue;
    }
    if (moved < 0 && errno == EINTR) continue;
    if (moved == 0 || errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
        errno == EBADF || errno == EPERM) {
      source.kernel_copy_ = false;  // the rest of this source goes through memory
    }
    break;
  }
  if (copied >= length) return copied;
  if (copy_buffer_.empty()) copy_buffer_.resize(kCopyBufferSize);
  while (copied < length) {
    const std::size_t want = static_cast<std::size_t>(
        std::min<std::int64_t>(length - copied, static_cast<std::int64_t>(copy_buffer_.size())));
    const std::size_t got = source.ReadAt(copy_buffer_.data(), want, offset + copied);
    if (got == 0) break;  // the source really ended: it shrank under us
    WriteAll(std::string_view(copy_buffer_.data(), got));
    copied += static_cast<std::int64_t>(got);
  }
  return copied;
}

bool FileHandle::SameFileAs(const FileHandle& other) const {
  return IsOpen() && other.IsOpen() && device_ == other.device_ && inode_ == other.inode_;
}

void FileHandle::Close() {
  if (fd_ < 0) return;
  const int fd = fd_;
  fd_ = -1;
  if (Sys().close(fd) != 0 && errno != EINTR) {
    FileHandle failed(-1, path_, output_);
    failed.failure_note_ = failure_note_;
    failed.Fail("Cannot write to", errno);
  }
}

}  // namespace calvenor
