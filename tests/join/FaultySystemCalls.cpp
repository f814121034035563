/*
 * Replaces the system-call table for tests so that calls on the files of one name misbehave on
 * demand. Constructing FaultySystemCalls stores a Faults description in file-scope state under a
 * mutex and hands a table to its ScopedSystemCalls member. That table copies the native one but
 * swaps in wrappers for open, read, pread, copy_file_range, unlink, rename, their *at forms and
 * ftruncate. An open whose final path part matches the fault name records the file's device and
 * inode. Later reads or copies on any descriptor with that identity pass through Allowance, which
 * runs the access hook, clips the size and injects EIO from fail_at on. Unlink, rename and
 * truncate faults are decided by name or by a set error number instead.
 */
#include "join/FaultySystemCalls.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>
#include <utility>

namespace calvenor::testing {

namespace {

// The state of the one table in place; the join may call from two threads.
std::mutex mutex;
// The current fault description; Install replaces it whole and the destructor resets it to
// defaults.
Faults faults;
// Identities of opened files whose name matched. Keying by device and inode makes every descriptor
// of such a file faulty, not just the one returned by the matching open.
std::set<std::pair<dev_t, ino_t>> faulty_files;
// Counts reads and copies of faulty files since Install, so before_access is numbered from 1.
int accesses = 0;

const SystemCalls& Native() { return NativeSystemCalls(); }

// A descriptor that fstat cannot describe is treated as healthy, so the native call reports its
// own error for it.
bool IsFaulty(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return false;
  std::lock_guard lock(mutex);
  return faulty_files.count({info.st_dev, info.st_ino}) > 0;
}

QString NameOf(const char* path) { return QFileInfo(QFile::decodeName(path)).fileName(); }

// Runs the access hook and tells how many bytes from `offset` may be read (-1: fail with EIO).
std::int64_t Allowance(std::int64_t offset, std::size_t size) {
  // The hook and the call number are taken under the lock, but the hook runs after it is released.
  // A hook that makes system calls of its own therefore does not block on the non-recursive mutex.
  std::function<void(int)> hook;
  int call;
  {
    std::lock_guard lock(mutex);
    hook = faults.before_access;
    call = ++accesses;
  }
  if (hook) hook(call);
  // Example: with read_limit 4 and fail_at 9, a 64-byte read at offset 6 is clipped to 4 and then
  // to 9 - 6 = 3. Any read at offset 9 or beyond gets -1.
  std::int64_t allowed = static_cast<std::int64_t>(size);
  if (faults.read_limit > 0) allowed = std::min<std::int64_t>(allowed, faults.read_limit);
  if (faults.fail_at >= 0) {
    if (offset >= faults.fail_at) return -1;
    allowed = std::min(allowed, faults.fail_at - offset);
  }
  return allowed;
}

// Only successful opens are noted, and only the final name part is compared, so a file of that
// name matches in any folder.
void NoteIfFaulty(int fd, const char* path) {
  if (fd >= 0 && NameOf(path) == faults.file_name) {
    struct stat info {};
    if (::fstat(fd, &info) == 0) {
      std::lock_guard lock(mutex);
      faulty_files.insert({info.st_dev, info.st_ino});
    }
  }
}

int FaultyOpen(const char* path, int flags, mode_t mode) {
  const int fd = Native().open(path, flags, mode);
  NoteIfFaulty(fd, path);
  return fd;
}

int FaultyOpenAt(int folder, const char* path, int flags, mode_t mode) {
  const int fd = Native().openat(folder, path, flags, mode);
  NoteIfFaulty(fd, path);
  return fd;
}

ssize_t FaultyPread(int fd, void* buffer, std::size_t size, off_t offset) {
  if (!IsFaulty(fd)) return Native().pread(fd, buffer, size, offset);
  const std::int64_t allowed = Allowance(offset, size);
  if (allowed < 0) {
    errno = EIO;
    return -1;
  }
  return Native().pread(fd, buffer, static_cast<std::size_t>(allowed), offset);
}

ssize_t FaultyRead(int fd, void* buffer, std::size_t size) {
  if (!IsFaulty(fd)) return Native().read(fd, buffer, size);
  // read has no offset argument, so the current file position from lseek stands in for it.
  const std::int64_t allowed = Allowance(::lseek(fd, 0, SEEK_CUR), size);
  if (allowed < 0) {
    errno = EIO;
    return -1;
  }
  return Native().read(fd, buffer, static_cast<std::size_t>(allowed));
}

ssize_t FaultyCopy(int in, loff_t* in_offset, int out, loff_t* out_offset, std::size_t size,
                   unsigned flags) {
  // The checks run in order: copy_gives_nothing wins over copy_error. Either one returns before
  // Allowance, so neither runs the hook nor counts as an access.
  if (!IsFaulty(in)) return Native().copy_file_range(in, in_offset, out, out_offset, size, flags);
  if (faults.copy_gives_nothing) return 0;
  if (faults.copy_error != 0) {
    errno = faults.copy_error;
    return -1;
  }
  // Unlike read, the offset comes from *in_offset, which is dereferenced for faulty files.
  const std::int64_t allowed = Allowance(*in_offset, size);
  if (allowed < 0) {
    errno = EIO;
    return -1;
  }
  return Native().copy_file_range(in, in_offset, out, out_offset, static_cast<std::size_t>(allowed),
                                  flags);
}

int FaultyUnlink(const char* path) {
  // An empty refuse_unlink_name disables this check; otherwise any path whose final part matches
  // is refused.
  if (!faults.refuse_unlink_name.isEmpty() && NameOf(path) == faults.refuse_unlink_name) {
    errno = EACCES;
    return -1;
  }
  return Native().unlink(path);
}

int FaultyRename(const char* from, const char* to) {
  if (faults.rename_error != 0) {
    errno = faults.rename_error;
    return -1;
  }
  // Renames go straight to the C library rather than through the native table.
  return ::rename(from, to);
}

int FaultyRenameAt(int from_folder, const char* from, int to_folder, const char* to) {
  if (faults.rename_error != 0) {
    errno = faults.rename_error;
    return -1;
  }
  return ::renameat(from_folder, from, to_folder, to);
}

int FaultyUnlinkAt(int folder, const char* path, int flags) {
  if (!faults.refuse_unlink_name.isEmpty() && NameOf(path) == faults.refuse_unlink_name) {
    errno = EACCES;
    return -1;
  }
  return Native().unlinkat(folder, path, flags);
}

int FaultyFtruncate(int fd, off_t size) {
  // Applies to every descriptor, not only the faulty file.
  if (faults.truncate_error != 0) {
    errno = faults.truncate_error;
    return -1;
  }
  return Native().ftruncate(fd, size);
}

// The calls without faults are the native table's own.
const SystemCalls kFaulty = [] {
  SystemCalls calls = NativeSystemCalls();
  calls.open = FaultyOpen;
  calls.read = FaultyRead;
  calls.pread = FaultyPread;
  calls.copy_file_range = FaultyCopy;
  calls.unlink = FaultyUnlink;
  calls.rename = FaultyRename;
  calls.openat = FaultyOpenAt;
  calls.renameat = FaultyRenameAt;
  calls.unlinkat = FaultyUnlinkAt;
  calls.ftruncate = FaultyFtruncate;
  return calls;
}();

// Clears the recorded identities and the access counter under the lock, so hook numbering restarts
// at 1 for each installation, and returns the one shared faulty table.
const SystemCalls& Install(Faults given) {
  std::lock_guard lock(mutex);
  faults = std::move(given);
  faulty_files.clear();
  accesses = 0;
  return kFaulty;
}

}  // namespace

FaultySystemCalls::FaultySystemCalls(Faults given) : scope_(Install(std::move(given))) {}

// Clears the faults and the recorded identities; the access counter keeps its value until the next
// Install.
FaultySystemCalls::~FaultySystemCalls() {
  std::lock_guard lock(mutex);
  faults = Faults();
  faulty_files.clear();
}

}  // namespace calvenor::testing
