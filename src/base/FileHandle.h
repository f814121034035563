#pragma once

#include <sys/types.h>

#include <QString>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace calvenor {

// A move-only owner of an open file descriptor. Failures throw StepFailure with what was being
// done, the path and the operating system's reason.
class FileHandle {
 public:
  enum class Mode { kRead, kCreate, kAppend };

  FileHandle() = default;
  static FileHandle Open(const QString& path, Mode mode);
  FileHandle(FileHandle&& other) noexcept;
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle();

  bool IsOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const QString& path() const { return path_; }
  std::int64_t Size() const;
  // The size when the file was opened (no system call).
  std::int64_t size_at_open() const { return size_at_open_; }

  // Reads up to `size` bytes; 0 at the end of the file.
  std::size_t Read(char* buffer, std::size_t size);
  // Reads up to `size` bytes at `offset` without moving the file position.
  std::size_t ReadAt(char* buffer, std::size_t size, std::int64_t offset) const;
  void Seek(std::int64_t offset);
  void WriteAll(std::string_view bytes);
  // Copies `length` bytes of `source` from `offset` to the end of this file, in the kernel
  // where it can; returns the bytes copied (fewer when the source shrank).
  std::int64_t CopyFrom(const FileHandle& source, std::int64_t offset, std::int64_t length);
  // True when both handles were opened on the same file.
  bool SameFileAs(const FileHandle& other) const;
  void Close();

 private:
  FileHandle(int fd, QString path, bool output)
      : fd_(fd), path_(std::move(path)), output_(output) {}
  [[noreturn]] void Fail(const char* doing, int error) const;

  int fd_ = -1;
  QString path_;
  bool output_ = false;  // failures of an output throw OutputFailure
  std::int64_t size_at_open_ = 0;
  std::uint64_t device_ = 0;
  std::uint64_t inode_ = 0;
  bool kernel_copy_ = true;
};

// The reason text of an errno value.
QString ErrnoText(int error);

}  // namespace calvenor
