#include "huecast/work_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

namespace huecast {

namespace {

constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask
// Each retry means another run has finished with the file; the bound only
// guarantees an end.
constexpr int kMaxOpenAttempts = 10000;
constexpr int kMaxLinkDepth = 40;  // as the system's own limit on link chains

bool same_inode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The resolved form of an existing directory, or "" when it can't be resolved.
std::string resolved_directory(const std::string& directory) {
  std::unique_ptr<char, decltype(&std::free)> path(::realpath(directory.c_str(), nullptr),
                                                   &std::free);
  return path ? std::string(path.get()) : std::string();
}

// The path a chain of symbolic links ends at, which need not exist: a link
// to a work file not yet created would otherwise let the bitmap become it.
std::string final_link_target(std::string path) {
  for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
    std::string target(static_cast<size_t>(link.st_size) + 1, '\0');
    ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<size_t>(length) >= target.size()) return path;
    target.resize(static_cast<size_t>(length));
    size_t slash = path.rfind('/');
    path = (target.front() == '/' || slash == std::string::npos)
               ? target
               : path.substr(0, slash + 1) + target;
  }
  return path;
}

}  // namespace

WorkFile::~WorkFile() {
  if (fd >= 0) ::close(fd);
}

bool create_work_file(WorkFile& work) {
  for (int attempt = 0; attempt < kMaxOpenAttempts; ++attempt) {
    int fd = ::open(kWorkFileName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK,
                    kNewFileMode);
    if (fd < 0) return false;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
      ::close(fd);
      return false;
    }
    int locked;
    do {
      locked = ::flock(fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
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
    if (::ftruncate(fd, 0) != 0) {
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
  struct stat opened {}, named {};
  if (::fstat(work.fd, &opened) == 0 && ::lstat(kWorkFileName, &named) == 0 &&
      same_inode(opened, named)) {
    ::unlink(kWorkFileName);
  }
  ::close(work.fd);
  work.fd = -1;
}

bool names_work_file(const std::string& given) {
  std::string path = final_link_target(given);
  size_t slash = path.rfind('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base != kWorkFileName) return false;
  std::string directory = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  std::string resolved = resolved_directory(directory);
  return !resolved.empty() && resolved == resolved_directory(".");
}

bool denotes_work_file(const std::string& path) {
  struct stat work {}, other {};
  return ::lstat(kWorkFileName, &work) == 0 && ::stat(path.c_str(), &other) == 0 &&
         same_inode(work, other);
}

}  // namespace huecast
