#include "common/process_setup.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "common/cleanup.h"

namespace {

constexpr int kStandardDescriptors = 3;  // standard input, output and error
constexpr const char* kNullDevice = "/dev/null";

bool output_was_closed = false;

// Opens the null device on each closed standard descriptor, lowest first, so
// that each open takes the number just found closed.
bool fill_standard_descriptors() {
  for (int fd = 0; fd < kStandardDescriptors; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == STDOUT_FILENO) output_was_closed = true;
    int opened = ::open(kNullDevice, O_RDWR);
    if (opened != fd) {
      if (opened >= 0) ::close(opened);
      return false;
    }
  }
  return true;
}

}  // namespace

bool prepare_process() {
  if (::signal(SIGXFSZ, SIG_IGN) == SIG_ERR) return false;
  if (!fill_standard_descriptors()) return false;
  return install_cleanup_handlers();
}

bool standard_output_was_closed() {
  return output_was_closed;
}
