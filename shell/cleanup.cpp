#include "shell/cleanup.h"

#include <atomic>
#include <csignal>
#include <cstring>

#include "shell/platform.h"

namespace framecast {

namespace {

constexpr size_t kSlotCount = 2;

// Read by the handler, which allocates nothing; written only while the
// termination signals are blocked, so the handler never sees half an update.
struct Slot {
  char path[kCleanupPathBytes];
  int fd;
  volatile sig_atomic_t filled;
};

Slot slots[kSlotCount];

Slot& slot_of(CleanupSlot slot) {
  return slots[static_cast<size_t>(slot)];
}

// Async-signal-safe on POSIX: lstat, fstat and unlink only.
void remove_slot_file(const Slot& slot) {
  platform::FileStatus named;
  if (platform::link_status_of(slot.path, named) != 0 ||
      named.kind != platform::FileKind::regular) {
    return;
  }
  if (slot.fd >= 0) {
    platform::FileStatus opened;
    if (platform::status_of(slot.fd, opened) != 0 || !platform::same_file(opened, named)) return;
  }
  platform::remove_file(slot.path);
}

void remove_registered_files() {
  for (const Slot& slot : slots) {
    if (slot.filled) remove_slot_file(slot);
  }
}

}  // namespace

TerminationSignalsBlocked::TerminationSignalsBlocked() {
  platform::hold_termination();
}

TerminationSignalsBlocked::~TerminationSignalsBlocked() {
  platform::release_termination();
}

int install_cleanup_handlers() {
  return platform::install_termination_handler(remove_registered_files);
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

}  // namespace framecast
