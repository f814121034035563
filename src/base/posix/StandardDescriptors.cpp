#include "base/StandardDescriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "base/posix/SystemCalls.h"

namespace calvenor {

namespace {

std::atomic<bool> input_closed{false};
std::atomic<bool> output_closed{false};

}  // namespace

void ReopenClosedStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (Sys().fcntl(fd, F_GETFD, 0) >= 0 || errno != EBADF) continue;
    const int opened = Sys().open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
    // The lowest free descriptor is taken, which is this one as they are done in order.
    if (opened >= 0 && opened != fd) {
      Sys().dup2(opened, fd);
      Sys().close(opened);
    }
    if (fd == STDIN_FILENO) input_closed.store(true);
    if (fd == STDOUT_FILENO) output_closed.store(true);
  }
}

bool StandardInputWasClosed() { return input_closed.load(); }

bool StandardOutputWasClosed() { return output_closed.load(); }

}  // namespace calvenor
