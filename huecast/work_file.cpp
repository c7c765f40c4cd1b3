#include "huecast/work_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "common/cleanup.h"
#include "common/paths.h"

namespace huecast {

namespace {

constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask
// Each retry means another run has finished with the file; the bound only
// guarantees an end.
constexpr int kMaxOpenAttempts = 10000;
// The lock is tried this often, this far apart, before the run says it
// waits: one second in all.
constexpr long kLockPollNanoseconds = 10'000'000;
constexpr int kLockPollsBeforeNotice = 100;
constexpr const char* kWaitingNotice = "%s: waiting for %s, in use by another run\n";

static_assert(std::char_traits<char>::length(kWorkFileName) < kCleanupPathBytes,
              "the work file's name fits a cleanup slot");

bool same_inode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The resolved form of an existing directory, or "" when it can't be resolved.
std::string resolved_directory(const std::string& directory) {
  std::unique_ptr<char, decltype(&std::free)> path(::realpath(directory.c_str(), nullptr),
                                                   &std::free);
  return path ? std::string(path.get()) : std::string();
}

// A regular file of the user running the program, under this one name only:
// any other name, or another owner, could let someone else read the rows or
// hold the lock.
bool trusted(const struct stat& file) {
  return S_ISREG(file.st_mode) && file.st_uid == ::geteuid() && file.st_nlink == 1;
}

void sleep_between_polls() {
  struct timespec left {
    0, kLockPollNanoseconds
  };
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

// Takes the exclusive lock of `fd`, waiting as long as another run holds
// it; the first time in a run that this takes more than a second, says so.
bool lock_work_file(int fd, const char* program, bool& noticed) {
  for (int poll = 0; poll < kLockPollsBeforeNotice; ++poll) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    sleep_between_polls();
  }
  if (!noticed) {
    std::fprintf(stderr, kWaitingNotice, program, kWorkFileName);
    noticed = true;
  }
  int locked;
  do {
    locked = ::flock(fd, LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  return locked == 0;
}

}  // namespace

WorkFile::~WorkFile() {
  if (fd >= 0) {
    clear_cleanup(CleanupSlot::work_file);
    ::close(fd);
  }
}

bool create_work_file(WorkFile& work, const char* program) {
  bool noticed = false;
  for (int attempt = 0; attempt < kMaxOpenAttempts; ++attempt) {
    int fd =
        ::open(kWorkFileName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, kNewFileMode);
    if (fd < 0) return false;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
      ::close(fd);
      return false;
    }
    // A run that has just finished may have removed the file after it was
    // opened here: then start again with a new one.
    if (opened.st_nlink == 0) {
      ::close(fd);
      continue;
    }
    if (!trusted(opened) || !lock_work_file(fd, program, noticed)) {
      ::close(fd);
      return false;
    }
    // The run that held the lock may have removed the file meanwhile: then
    // start again with a new one.
    struct stat named {};
    if (::lstat(kWorkFileName, &named) != 0 || !same_inode(named, opened)) {
      ::close(fd);
      continue;
    }
    // It may also have been linked or handed over while this run waited.
    if (!trusted(named)) {
      ::close(fd);
      return false;
    }
    // From here the file is this run's own.
    register_cleanup(CleanupSlot::work_file, kWorkFileName, fd);
    if (::ftruncate(fd, 0) != 0) {
      clear_cleanup(CleanupSlot::work_file);
      ::close(fd);
      return false;
    }
    work.fd = fd;
    return true;
  }
  return false;
}

void remove_work_file(WorkFile& work) {
  if (work.fd < 0) return;
  struct stat opened {
  }, named{};
  if (::fstat(work.fd, &opened) == 0 && ::lstat(kWorkFileName, &named) == 0 &&
      same_inode(opened, named)) {
    ::unlink(kWorkFileName);
  }
  // Emptied only now: a signal before the unlink still removes the file, and
  // one after finds the name gone or another run's file at it.
  clear_cleanup(CleanupSlot::work_file);
  ::close(work.fd);
  work.fd = -1;
}

bool names_work_file(const std::string& given) {
  // The end of a chain of links counts even when it doesn't exist yet: a
  // link to a work file not yet created would otherwise let the bitmap
  // become it.
  std::string path = final_link_target(given);
  size_t slash = path.rfind('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base != kWorkFileName) return false;
  std::string directory =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  std::string resolved = resolved_directory(directory);
  return !resolved.empty() && resolved == resolved_directory(".");
}

bool denotes_work_file(const std::string& path) {
  struct stat work {
  }, other{};
  return ::lstat(kWorkFileName, &work) == 0 && ::stat(path.c_str(), &other) == 0 &&
         same_inode(work, other);
}

}  // namespace huecast
