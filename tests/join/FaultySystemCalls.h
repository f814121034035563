#pragma once

#include <QString>
#include <cstdint>
#include <functional>

#include "base/posix/SystemCalls.h"

namespace calvenor::testing {

// How the system calls misbehave on the files of one name (the last part of their path);
// every other file is served by the operating system as usual.
struct Faults {
  QString file_name;
  // Reads of the file give at most this many bytes (0: as many as asked).
  std::size_t read_limit = 0;
  // Reads and copies of the file fail with EIO from this offset on (-1: never).
  std::int64_t fail_at = -1;
  // Kernel copies out of the file copy nothing, or fail with this error.
  bool copy_gives_nothing = false;
  int copy_error = 0;
  // Runs before every read or copy of the file, with the number of the call (from 1).
  std::function<void(int call)> before_access;
  // Deletions of files of this name fail with EACCES, as in a folder that refuses them.
  QString refuse_unlink_name;
  // Renames fail with this error (0: they work).
  int rename_error = 0;
  // Truncations (ftruncate, of any file) fail with this error (0: they work).
  int truncate_error = 0;
};

// Puts a misbehaving table of system calls in place while it lives.
class FaultySystemCalls {
 public:
  explicit FaultySystemCalls(Faults faults);
  ~FaultySystemCalls();
  FaultySystemCalls(const FaultySystemCalls&) = delete;
  FaultySystemCalls& operator=(const FaultySystemCalls&) = delete;

 private:
  ScopedSystemCalls scope_;
};

}  // namespace calvenor::testing
