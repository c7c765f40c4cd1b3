// Files a run removes when a termination signal (SIGINT, SIGTERM, SIGHUP;
// on Windows Ctrl-C, Ctrl-Break and closing the console) ends it early: an
// incomplete output and huecast's work file.
//
// Each file has a slot. The handler removes the file of every filled slot,
// if it is a regular file and, for a slot registered with a descriptor, only
// while its name still denotes the file open on that descriptor (a file
// another run has put at the name since is left alone). Then it restores the
// signal's default action and raises it again, so the process ends with the
// status the signal conventionally gives.
#pragma once

#include <cstddef>
#include <string>

namespace framecast {

// Holds the termination signals back for its lifetime, so that a file made
// and registered in that time is never left unregistered by a signal.
class TerminationSignalsBlocked {
 public:
  TerminationSignalsBlocked();
  ~TerminationSignalsBlocked();
  TerminationSignalsBlocked(const TerminationSignalsBlocked&) = delete;
  TerminationSignalsBlocked& operator=(const TerminationSignalsBlocked&) = delete;
};

enum class CleanupSlot : int {
  output = 0,     // an output being written
  work_file = 1,  // huecast's work file
};

// Room for a registered path, its terminating null included; a longer path
// could not be removed by its name anyway.
inline constexpr size_t kCleanupPathBytes = 4096;

// Installs the handler for each termination signal that is not ignored: one
// ignored when the program started (as under nohup) stays ignored. 0, or
// the system's error when it refuses.
int install_cleanup_handlers();

// Fills `slot` with `path` (relative paths are taken from the current
// directory at the time of the signal) and `fd` (-1 for none), replacing
// what it held. False, with the slot left empty, when the path is too long.
// Register a file as soon as the run has created it, with its descriptor.
bool register_cleanup(CleanupSlot slot, const std::string& path, int fd = -1);

// Empties `slot`: once the file is complete or kept on purpose, or after the
// run has removed it itself (removing first, so that a signal in between
// still finds it). Clear it before the descriptor is closed and its number
// can be given to another file.
void clear_cleanup(CleanupSlot slot);

}  // namespace framecast
