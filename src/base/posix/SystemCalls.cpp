/*
 * Fills the system-call table with the operating system's own functions and keeps a pointer to the
 * table in use, which Sys() reads on each call. ScopedSystemCalls swaps that pointer while it
 * lives and puts back the one it found, so nested scopes unwind in reverse order. Only the table's
 * address is stored, so a table put in place must outlive the scope that installs it.
 */
#include "base/posix/SystemCalls.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>

namespace calvenor {

namespace {

// Wrappers stand in where the library function is variadic (open, openat, fcntl) or needs a fixed
// first argument (the limit calls), so each matches the table's pointer type.
int NativeOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

ssize_t NativeCopyFileRange(int in, loff_t* in_offset, int out, loff_t* out_offset,
                            std::size_t size, unsigned flags) {
  return ::copy_file_range(in, in_offset, out, out_offset, size, flags);
}

int NativeOpenAt(int folder, const char* path, int flags, mode_t mode) {
  return ::openat(folder, path, flags, mode);
}

int NativeFcntl(int fd, int command, int argument) { return ::fcntl(fd, command, argument); }

// Both limit entries are bound to RLIMIT_NOFILE; the table reaches no other resource.
int NativeGetOpenFileLimit(struct rlimit* limit) { return ::getrlimit(RLIMIT_NOFILE, limit); }

int NativeSetOpenFileLimit(const struct rlimit* limit) { return ::setrlimit(RLIMIT_NOFILE, limit); }

const SystemCalls kNative{.open = NativeOpen,
                          .read = ::read,
                          .pread = ::pread,
                          .write = ::write,
                          .copy_file_range = NativeCopyFileRange,
                          .fstat = ::fstat,
                          .unlink = ::unlink,
                          .chmod = ::chmod,
                          .rename = ::rename,
                          .openat = NativeOpenAt,
                          .linkat = ::linkat,
                          .renameat = ::renameat,
                          .unlinkat = ::unlinkat,
                          .fchmod = ::fchmod,
                          .fchown = ::fchown,
                          .lstat = ::lstat,
                          .readlink = ::readlink,
                          .kill = ::kill,
                          .getpid = ::getpid,
                          .close = ::close,
                          .dup2 = ::dup2,
                          .fcntl = NativeFcntl,
                          .lseek = ::lseek,
                          .ftruncate = ::ftruncate,
                          .poll = ::poll,
                          .stat = ::stat,
                          .realpath = ::realpath,
                          .opendir = ::opendir,
                          .readdir = ::readdir,
                          .closedir = ::closedir,
                          .fdopendir = ::fdopendir,
                          .dirfd = ::dirfd,
                          .fstatat = ::fstatat,
                          .get_open_file_limit = NativeGetOpenFileLimit,
                          .set_open_file_limit = NativeSetOpenFileLimit};

// Starts at the native table, so Sys() works with no setup.
std::atomic<const SystemCalls*> current{&kNative};

}  // namespace

const SystemCalls& NativeSystemCalls() { return kNative; }

const SystemCalls& Sys() { return *current.load(std::memory_order_relaxed); }

// previous_ is read before the store, so the destructor restores whatever was in place, even
// another scope's table.
ScopedSystemCalls::ScopedSystemCalls(const SystemCalls& calls) : previous_(current.load()) {
  current.store(&calls);
}

ScopedSystemCalls::~ScopedSystemCalls() { current.store(previous_); }

}  // namespace calvenor
