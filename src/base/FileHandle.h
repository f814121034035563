#pragma once

#include <QString>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace calvenor {

// Turns the bytes of a file into what its readers see (a decompressor), a read at a time.
class ReadFilter {
 public:
  virtual ~ReadFilter() = default;
  // Fills up to `size` bytes of `buffer`; 0 only at the end. `read_raw` reads the file's own
  // bytes (0 at their end). A failure throws StepFailure naming the file.
  virtual std::size_t Read(char* buffer, std::size_t size,
                           const std::function<std::size_t(char*, std::size_t)>& read_raw) = 0;
};

// The entry text that stands for standard input in a list of files to join.
inline constexpr char kStandardInputEntry[] = "-";

// A move-only owner of an open file descriptor. Failures throw StepFailure with what was being
// done, the path and the operating system's reason; an output's failures throw OutputFailure,
// and an output stream whose reader has gone throws OutputClosed.
//
// A regular file is read at offsets and may be copied in the kernel. Anything else (a pipe, a
// named pipe, standard input, a character device) is a stream: it is read once, front to back,
// and the bytes looked at before the reading starts are kept and handed out again.
class FileHandle {
 public:
  // Outputs are made by CreateNew and AdoptOutput; Open only reads.
  enum class Mode { kRead };

  FileHandle() = default;
  // Opens `path` for reading; the entry "-" is standard input.
  static FileHandle Open(const QString& path, Mode mode);
  // Creates `path` for writing only when nothing of that name exists: never through a link,
  // never an existing file or pipe, so it cannot block or overwrite. Returns a handle that is
  // not open when something of that name exists; other failures throw and name `shown_path`.
  static FileHandle CreateNew(const QString& path, const QString& shown_path);
  // Writes to a copy of an open descriptor (standard output); `name` is used in messages.
  static FileHandle AdoptOutput(int fd, const QString& name);
  // Opens something that is not a regular file (a device, a named pipe) to write into it where
  // it is, as `cat > path` would. A named pipe without a reader is waited for, passing the wait
  // checks. Failures name `shown_path`.
  static FileHandle OpenInPlace(const QString& path, const QString& shown_path);
  // Takes over `fd`, freshly opened; `shown_path` is used in messages, `output` picks the kind of
  // failure. Fails (closing `fd`) when it is a folder.
  static FileHandle Take(int fd, const QString& shown_path, bool output);
  FileHandle(FileHandle&& other) noexcept;
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle();

  bool IsOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // The name messages give the file: what the user named, never a temporary file's own name.
  const QString& path() const { return path_; }
  void SetPath(QString shown_path) { path_ = std::move(shown_path); }
  // A regular file: it can be read at any offset and copied in the kernel.
  bool seekable() const { return seekable_; }
  // The size when the file was opened (no system call); 0 for a stream.
  std::int64_t size_at_open() const { return size_at_open_; }

  // Reads up to `size` bytes from the current position; 0 only at the end of the file.
  std::size_t Read(char* buffer, std::size_t size);
  // Reads up to `size` bytes at `offset` without moving the file position (regular files).
  std::size_t ReadAt(char* buffer, std::size_t size, std::int64_t offset) const;
  // Reads the first `size` bytes, fewer only when the file is shorter, and keeps the position
  // at the start: a stream hands them out again to the next reads.
  std::size_t PeekStart(char* buffer, std::size_t size);
  // Reads up to `size` bytes at `offset`, fewer only at the end of the file, without moving
  // the position. A stream keeps what it reads ahead for the next reads, so `offset` may not
  // lie before its position, and a run of peeks at growing offsets reads every byte once.
  std::size_t PeekAt(char* buffer, std::size_t size, std::int64_t offset);
  // Like PeekStart, but a stream gives only what one read brings (at least one byte unless it
  // has ended), so that a look at its start never waits for more than its writer has sent.
  std::size_t PeekSome(char* buffer, std::size_t size);
  // From now on the file is read through `filter`, as a stream: bytes already looked at are
  // the filter's first input.
  void SetReadFilter(std::unique_ptr<ReadFilter> filter);
  // Moves on to byte `offset` of the file; a stream can only skip forward.
  void SkipTo(std::int64_t offset);
  void WriteAll(std::string_view bytes);
  // Copies `length` bytes of `source` from `offset` to the end of this file, in the kernel
  // where it can, else through memory; returns the bytes copied, fewer only when the source
  // ended early. A failure of the source throws the source's StepFailure, a failure of this
  // file an OutputFailure.
  std::int64_t CopyFrom(const FileHandle& source, std::int64_t offset, std::int64_t length);
  // Copies what the kernel will of `length` bytes of `source` from `offset` to the end of this
  // file, and nothing through memory; returns the bytes copied. When the kernel declines,
  // `source.kernel_copy()` turns false; after a failure the rest is for the copy through memory,
  // which tells a failed source from a failed output.
  std::int64_t KernelCopy(const FileHandle& source, std::int64_t offset, std::int64_t length);
  // False once the kernel has declined to copy from this file: its bytes are better written from
  // memory as they are read than read a second time.
  bool kernel_copy() const { return kernel_copy_.load(std::memory_order_relaxed); }
  // Cuts a seekable file to its first `size` bytes and writes on from there; false when the file
  // cannot be cut.
  bool TruncateTo(std::int64_t size);
  // True when both handles were opened on the same file.
  bool SameFileAs(const FileHandle& other) const;
  // Words added to every failure of this file (for an output: what became of the old file).
  void SetFailureNote(QString note) { failure_note_ = std::move(note); }
  // Throws this file's failure at `doing` with the system's reason `error`, worded and noted as
  // its own reads and writes fail: an OutputFailure for an output, else a StepFailure.
  [[noreturn]] void Fail(const char* doing, int error) const;
  void Close();

 private:
  FileHandle(int fd, QString path, bool output)
      : fd_(fd), path_(std::move(path)), output_(output) {}
  // Records what fstat tells of a freshly opened descriptor; fails with `doing` for a folder.
  void TakeStatus(const char* doing);
  static void CloseDescriptor(int fd) noexcept;
  // Waits until a stream has something to read (or has ended), passing the wait checks.
  void AwaitInput() const;
  // Reads the file's own bytes, the ones looked at before a filter was set first.
  std::size_t ReadRaw(char* buffer, std::size_t size);
  // Reads from the descriptor itself, past what is held.
  std::size_t ReadFromFile(char* buffer, std::size_t size);
  // Reads what the file gives: through its filter when it has one.
  std::size_t ReadFiltered(char* buffer, std::size_t size);
  // Reads once more into the held bytes, at most `missing` of them; 0 at the end.
  std::size_t HoldMore(std::size_t missing);

  int fd_ = -1;
  QString path_;
  bool output_ = false;  // failures of an output throw OutputFailure
  bool seekable_ = true;
  bool nonblocking_ = false;  // a stream of our own, read without blocking
  // A named pipe opened by its name: until a writer comes, it reads as empty, so the first read
  // waits for a writer (or for the end), as `cat` does.
  bool await_writer_ = false;
  std::int64_t size_at_open_ = 0;
  std::uint64_t device_ = 0;
  std::uint64_t inode_ = 0;
  // A source whose kernel copy came back empty or unsupported is copied through memory. A copy's
  // planner may ask on another thread while the writing thread learns it.
  mutable std::atomic<bool> kernel_copy_{true};
  std::int64_t position_ = 0;  // bytes of a stream handed out so far
  // Bytes of a stream read ahead, handed out before new ones: pieces of at most a mebibyte, so
  // that a long first record is held in about its own size and never copied to grow.
  std::deque<std::string> held_;
  std::size_t held_at_ = 0;    // the first byte of the first piece not yet handed out
  std::size_t held_size_ = 0;  // bytes held and not yet handed out
  std::unique_ptr<ReadFilter> filter_;
  std::string raw_held_;  // the file's own bytes looked at before the filter was set
  std::vector<char> copy_buffer_;
  QString failure_note_;
};

// While it lives, a read that waits for a stream (a pipe whose writer is slow) runs `check`
// about every 100 ms on this thread, so that a cancel is honoured while nothing arrives; the
// check may throw. Nested checks replace each other for their lifetime.
class StreamWaitCheck {
 public:
  explicit StreamWaitCheck(std::function<void()> check);
  ~StreamWaitCheck();
  StreamWaitCheck(const StreamWaitCheck&) = delete;
  StreamWaitCheck& operator=(const StreamWaitCheck&) = delete;

 private:
  std::function<void()> check_;
  StreamWaitCheck* previous_;
};

// Runs the wait check of this thread, if any (see StreamWaitCheck); it may throw.
void PassStreamWaitCheck();

// The reason text of an errno value; safe on any thread.
QString ErrnoText(int error);

}  // namespace calvenor
