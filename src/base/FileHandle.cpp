#include "base/FileHandle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/Failures.h"
#include "base/NativePath.h"

namespace calvenor {

QString ErrnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

FileHandle FileHandle::Open(const QString& path, Mode mode) {
  int flags = O_CLOEXEC;
  const char* doing = "open";
  switch (mode) {
    case Mode::kRead:
      // Opening a pipe without a writer must not wait for one; reads block as usual after.
      flags |= O_RDONLY | O_NONBLOCK;
      doing = "Cannot open for reading";
      break;
    case Mode::kCreate:
      flags |= O_WRONLY | O_CREAT | O_TRUNC;
      doing = "Cannot create";
      break;
    case Mode::kAppend:
      flags |= O_WRONLY | O_CREAT | O_APPEND;
      doing = "Cannot open for appending";
      break;
  }
  const QByteArray native = NativePath(path);
  int fd;
  do {
    fd = ::open(native.constData(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  const int error = errno;
  const bool output = mode != Mode::kRead;
  if (fd < 0) FileHandle(-1, path, output).Fail(doing, error);
  FileHandle handle(fd, path, output);
  struct stat info {};
  if (::fstat(fd, &info) != 0) handle.Fail(doing, errno);
  if (S_ISDIR(info.st_mode)) handle.Fail(doing, EISDIR);
  if (mode == Mode::kRead) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  handle.size_at_open_ = info.st_size;
  handle.device_ = info.st_dev;
  handle.inode_ = info.st_ino;
  return handle;
}

FileHandle::FileHandle(FileHandle&& other) noexcept
    : fd_(other.fd_),
      path_(std::move(other.path_)),
      output_(other.output_),
      size_at_open_(other.size_at_open_),
      device_(other.device_),
      inode_(other.inode_),
      kernel_copy_(other.kernel_copy_) {
  other.fd_ = -1;
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    output_ = other.output_;
    size_at_open_ = other.size_at_open_;
    device_ = other.device_;
    inode_ = other.inode_;
    kernel_copy_ = other.kernel_copy_;
    other.fd_ = -1;
  }
  return *this;
}

FileHandle::~FileHandle() {
  if (fd_ >= 0) ::close(fd_);
}

void FileHandle::Fail(const char* doing, int error) const {
  const QString description = QString::fromLatin1(doing) + QStringLiteral(" ") + path_ +
                              QStringLiteral(": ") + ErrnoText(error);
  if (output_) throw OutputFailure(description);
  throw StepFailure(description);
}

std::int64_t FileHandle::Size() const {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) Fail("Cannot read the size of", errno);
  return info.st_size;
}

std::size_t FileHandle::Read(char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(fd_, buffer, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) Fail("Cannot read", errno);
  }
}

std::size_t FileHandle::ReadAt(char* buffer, std::size_t size, std::int64_t offset) const {
  for (;;) {
    const ssize_t got = ::pread(fd_, buffer, size, offset);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) Fail("Cannot read", errno);
  }
}

void FileHandle::Seek(std::int64_t offset) {
  if (::lseek(fd_, offset, SEEK_SET) < 0) Fail("Cannot read", errno);
}

void FileHandle::WriteAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd_, bytes.data(), bytes.size());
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
  while (kernel_copy_ && copied < length) {
    loff_t from = offset + copied;
    const ssize_t moved = ::copy_file_range(source.fd_, &from, fd_, nullptr,
                                            static_cast<std::size_t>(length - copied), 0);
    if (moved > 0) {
      copied += moved;
      continue;
    }
    if (moved == 0) return copied;  // the source ended early
    if (errno == EINTR) continue;
    if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
        errno == EBADF || errno == EPERM) {
      kernel_copy_ = false;  // not available between these files: copy through memory
      break;
    }
    Fail("Cannot write to", errno);
  }
  if (copied >= length) return copied;
  std::vector<char> buffer(static_cast<std::size_t>(1) << 20);
  while (copied < length) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::int64_t>(length - copied, 1 << 20));
    const std::size_t got = source.ReadAt(buffer.data(), want, offset + copied);
    if (got == 0) break;
    WriteAll(std::string_view(buffer.data(), got));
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
  if (::close(fd) != 0 && errno != EINTR) {
    FileHandle(-1, path_, output_).Fail("Cannot write to", errno);
  }
}

}  // namespace calvenor
