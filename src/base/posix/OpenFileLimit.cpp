/*
 * Reads and raises the process's limit on open files and counts the descriptors it holds, all
 * through the swappable system-call table so a test can choose each result.
 */
#include "base/OpenFileLimit.h"

#include "base/posix/SystemCalls.h"

namespace calvenor {

void RaiseOpenFileLimit() {
  struct rlimit limit {};
  if (Sys().get_open_file_limit(&limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  Sys().set_open_file_limit(&limit);
}

std::optional<std::size_t> OpenFileLimit() {
  struct rlimit limit {};
  if (Sys().get_open_file_limit(&limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(limit.rlim_cur);
}

std::size_t OpenDescriptors() {
  std::size_t count = 0;
  // Every entry read is counted, including '.' and '..'; a listing that cannot be opened gives 0.
  if (DIR* dir = Sys().opendir("/proc/self/fd")) {
    while (Sys().readdir(dir) != nullptr) ++count;
    Sys().closedir(dir);
  }
  return count;
}

}  // namespace calvenor
