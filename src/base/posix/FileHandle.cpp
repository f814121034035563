#include "base/FileHandle.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/NativePath.h"
#include "base/posix/SystemCalls.h"

// The parts of FileHandle that open, read, write and close descriptors.
namespace calvenor {

namespace {

// A wait for a slow stream passes its check this often, so that a cancel is honoured within a
// tenth of a second.
constexpr int kWaitCheckMs = 50;

// The GNU form of strerror_r: it returns the text, in `buffer` or in static storage.
[[maybe_unused]] const char* ReasonText(char* result, const char*) { return result; }
// The XSI form: it fills `buffer`.
[[maybe_unused]] const char* ReasonText(int result, const char* buffer) {
  return result == 0 ? buffer : "Unknown error";
}

}  // namespace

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

void FileHandle::CloseDescriptor(int fd) noexcept { Sys().close(fd); }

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

std::int64_t FileHandle::KernelCopy(const FileHandle& source, std::int64_t offset,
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
  return copied;
}

bool FileHandle::TruncateTo(std::int64_t size) {
  return Sys().ftruncate(fd_, size) == 0 && Sys().lseek(fd_, size, SEEK_SET) == size;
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
