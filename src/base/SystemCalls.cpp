/*
 * Keeps one process-wide pointer to a table of system-call functions, aimed at the native calls by
 * default. Sys() loads it on each use, so callers reach the operating system through whatever
 * table is current. ScopedSystemCalls points it at another table for its lifetime and restores the
 * one it found, so nested scopes must end in reverse order.
 */
#include "base/SystemCalls.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>

namespace calvenor {

namespace {

int NativeOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

ssize_t NativeCopyFileRange(int in, loff_t* in_offset, int out, loff_t* out_offset,
                            std::size_t size, unsigned flags) {
  // Offsets pass straight through; a null offset uses and advances that descriptor's own file
  // position.
  return ::copy_file_range(in, in_offset, out, out_offset, size, flags);
}

int NativeOpenAt(int folder, const char* path, int flags, mode_t mode) {
  return ::openat(folder, path, flags, mode);
}

const SystemCalls kNative{NativeOpen, ::read,     ::pread,    ::write,   NativeCopyFileRange,
                          ::fstat,    ::unlink,   ::chmod,    ::rename,  NativeOpenAt,
                          ::linkat,   ::renameat, ::unlinkat, ::fchmod,  ::fchown,
                          ::lstat,    ::readlink, ::kill};

std::atomic<const SystemCalls*> current{&kNative};

}  // namespace

const SystemCalls& NativeSystemCalls() { return kNative; }

const SystemCalls& Sys() { return *current.load(std::memory_order_relaxed); }

ScopedSystemCalls::ScopedSystemCalls(const SystemCalls& calls) : previous_(current.load()) {
  current.store(&calls);
}

ScopedSystemCalls::~ScopedSystemCalls() { current.store(previous_); }

}  // namespace calvenor
