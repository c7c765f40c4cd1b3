#include "common/cleanup.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

constexpr int kTerminationSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr size_t kSlotCount = 2;

// Read by the handler, which allocates nothing; written only while the
// termination signals are blocked, so the handler never sees half an update.
struct Slot {
  char path[kCleanupPathBytes];
  int fd;
  volatile sig_atomic_t filled;
};

Slot slots[kSlotCount];

sigset_t termination_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : kTerminationSignals) sigaddset(&set, signal_number);
  return set;
}

Slot& slot_of(CleanupSlot slot) {
  return slots[static_cast<size_t>(slot)];
}

// Async-signal-safe: lstat, fstat and unlink only.
void remove_slot_file(const Slot& slot) {
  struct stat named {};
  if (::lstat(slot.path, &named) != 0 || !S_ISREG(named.st_mode)) return;
  if (slot.fd >= 0) {
    struct stat opened {};
    if (::fstat(slot.fd, &opened) != 0 || opened.st_dev != named.st_dev ||
        opened.st_ino != named.st_ino) {
      return;
    }
  }
  ::unlink(slot.path);
}

void on_termination_signal(int signal_number) {
  int saved_errno = errno;
  for (const Slot& slot : slots) {
    if (slot.filled) remove_slot_file(slot);
  }
  // The other termination signals stay blocked until the handler returns;
  // then the one raised here, now with its default action, ends the process.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal_number, &action, nullptr);
  ::raise(signal_number);
  errno = saved_errno;
}

}  // namespace

TerminationSignalsBlocked::TerminationSignalsBlocked() {
  sigset_t set = termination_set();
  sigprocmask(SIG_BLOCK, &set, &previous_);
}

TerminationSignalsBlocked::~TerminationSignalsBlocked() {
  sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

bool install_cleanup_handlers() {
  for (int signal_number : kTerminationSignals) {
    struct sigaction current {};
    if (::sigaction(signal_number, nullptr, &current) != 0) return false;
    if (current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = on_termination_signal;
    action.sa_mask = termination_set();
    if (::sigaction(signal_number, &action, nullptr) != 0) return false;
  }
  return true;
}

bool register_cleanup(CleanupSlot which, const std::string& path, int fd) {
  TerminationSignalsBlocked blocked;
  Slot& slot = slot_of(which);
  slot.filled = 0;
  if (path.size() >= kCleanupPathBytes) return false;
  std::memcpy(slot.path, path.c_str(), path.size() + 1);
  slot.fd = fd;
  std::atomic_signal_fence(std::memory_order_seq_cst);  // the path before the flag
  slot.filled = 1;
  return true;
}

void clear_cleanup(CleanupSlot which) {
  TerminationSignalsBlocked blocked;
  slot_of(which).filled = 0;
}
