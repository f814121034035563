#pragma once

#include <dirent.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace calvenor {

// The system calls the engine (base, fs and join) makes, gathered in one table so that a test can
// put in its own: a read that comes back short, a copy that fails with a chosen error, a rename
// that is refused, a folder that cannot be listed. Nothing else in those layers calls the
// operating system directly.
struct SystemCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*read)(int fd, void* buffer, std::size_t size);
  ssize_t (*pread)(int fd, void* buffer, std::size_t size, off_t offset);
  ssize_t (*write)(int fd, const void* buffer, std::size_t size);
  ssize_t (*copy_file_range)(int in, loff_t* in_offset, int out, loff_t* out_offset,
                             std::size_t size, unsigned flags);
  int (*fstat)(int fd, struct stat* info);
  int (*unlink)(const char* path);
  int (*chmod)(const char* path, mode_t mode);
  int (*rename)(const char* from, const char* to);
  // Calls on names relative to an open folder, so that a folder renamed meanwhile is still the
  // one meant, and the calls that put a finished output in place with its old permissions.
  int (*openat)(int folder, const char* path, int flags, mode_t mode);
  int (*linkat)(int from_folder, const char* from, int to_folder, const char* to, int flags);
  int (*renameat)(int from_folder, const char* from, int to_folder, const char* to);
  int (*unlinkat)(int folder, const char* path, int flags);
  int (*fchmod)(int fd, mode_t mode);
  int (*fchown)(int fd, uid_t owner, gid_t group);
  int (*lstat)(const char* path, struct stat* info);
  ssize_t (*readlink)(const char* path, char* buffer, std::size_t size);
  // Tells whether the run that left a temporary file still runs (signal 0).
  int (*kill)(pid_t pid, int signal);
  // This run's process id, which its named temporary files carry.
  pid_t (*getpid)();
  int (*close)(int fd);
  int (*dup2)(int from, int to);
  // fcntl with an integer argument (or none: it is then ignored).
  int (*fcntl)(int fd, int command, int argument);
  off_t (*lseek)(int fd, off_t offset, int whence);
  int (*ftruncate)(int fd, off_t size);
  int (*poll)(struct pollfd* fds, nfds_t count, int timeout_ms);
  int (*stat)(const char* path, struct stat* info);
  char* (*realpath)(const char* path, char* resolved);
  DIR* (*opendir)(const char* path);
  dirent* (*readdir)(DIR* dir);
  int (*closedir)(DIR* dir);
  DIR* (*fdopendir)(int fd);
  // The descriptor behind a folder listing, for status calls relative to it.
  int (*dirfd)(DIR* dir);
  int (*fstatat)(int folder, const char* path, struct stat* info, int flags);
  // The limit on open files (RLIMIT_NOFILE): how many a join may hold open at once.
  int (*get_open_file_limit)(struct rlimit* limit);
  int (*set_open_file_limit)(const struct rlimit* limit);
};

// The operating system's own calls.
const SystemCalls& NativeSystemCalls();

// The table in use.
const SystemCalls& Sys();

// Puts `calls` in place of the table while it lives (tests). Not for use while a join runs.
class ScopedSystemCalls {
 public:
  explicit ScopedSystemCalls(const SystemCalls& calls);
  ~ScopedSystemCalls();
  ScopedSystemCalls(const ScopedSystemCalls&) = delete;
  ScopedSystemCalls& operator=(const ScopedSystemCalls&) = delete;

 private:
  const SystemCalls* previous_;
};

}  // namespace calvenor
