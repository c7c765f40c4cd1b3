#include "common/file_io.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/check.h"
#include "common/cleanup.h"
#include "common/paths.h"

namespace {

constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask
constexpr mode_t kPermissionBits = 07777;
// An output's temporary name in its directory: this and six random characters.
constexpr const char* kTemporaryPrefix = ".framecast-";
constexpr size_t kReadAheadBytes = size_t{128} * 1024;  // a whole frame in one or two reads

}  // namespace

File::~File() {
  if (fd >= 0) ::close(fd);
}

int open_input(File& file, const std::string& name) {
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    int error = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd);
    return error;
  }
  file.fd = fd;
  file.name = name;
  file.ahead_next = file.ahead_end = 0;
  return 0;
}

namespace {

// The permission bits a new file gets: 0666 narrowed by the umask.
mode_t new_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return kNewFileMode & ~mask;
}

int create_in_place(File& file, const std::string& name) {
  TerminationSignalsBlocked blocked;
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kNewFileMode);
  if (fd < 0) return errno;
  file.fd = fd;
  file.name = name;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) register_cleanup(CleanupSlot::output, name, fd);
  return 0;
}

// Whether the output may be written under a temporary name and renamed onto
// `destination`, the end of the links `name` starts: the name must lead to
// that very file, or both to no file, and a file there must be a regular
// file of the user's under this one name, which a rename leaves with its
// owner and without other names still showing the old contents. Anything
// else (a link chain that does not end, a link the system resolves in its
// own way such as /dev/fd/N, a file of another user or with more links) is
// written in place, as the programs always did. Fills `existing`.
bool replaceable_whole(const std::string& name, const std::string& destination,
                       struct stat& existing, bool& exists) {
  struct stat at_end {
  }, named{};
  if (base_name_of(destination).empty()) return false;
  if (::lstat(destination.c_str(), &at_end) == 0 && S_ISLNK(at_end.st_mode)) return false;
  const bool name_leads = ::stat(name.c_str(), &named) == 0;
  if (!name_leads && errno != ENOENT) return false;
  exists = ::stat(destination.c_str(), &existing) == 0;
  if (!exists && errno != ENOENT) return false;
  if (name_leads != exists) return false;
  if (!exists) return true;
  return named.st_dev == existing.st_dev && named.st_ino == existing.st_ino &&
         S_ISREG(existing.st_mode) && existing.st_nlink == 1 && existing.st_uid == ::geteuid();
}

}  // namespace

int create_output(File& file, const std::string& name) {
  const std::string destination = final_link_target(name);
  struct stat existing {};
  bool exists = false;
  if (!replaceable_whole(name, destination, existing, exists)) return create_in_place(file, name);
  // Replacing a file the run may not write would go around its permissions.
  if (exists && ::access(destination.c_str(), W_OK) != 0) return errno;
  // A name the directory can't hold fails now, as opening it in place would.
  const std::string directory = directory_of(destination);
  const long longest_name = ::pathconf(directory.c_str(), _PC_NAME_MAX);
  if (!exists && longest_name > 0 &&
      base_name_of(destination).size() > static_cast<size_t>(longest_name)) {
    return ENAMETOOLONG;
  }
  std::string temporary = directory + "/" + kTemporaryPrefix + "XXXXXX";
  TerminationSignalsBlocked blocked;
  int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return create_in_place(file, name);
  const mode_t mode = exists ? (existing.st_mode & kPermissionBits) : new_file_mode();
  if (::fchmod(fd, mode) != 0 || !register_cleanup(CleanupSlot::output, temporary)) {
    ::close(fd);
    ::unlink(temporary.c_str());
    return create_in_place(file, name);
  }
  file.fd = fd;
  file.name = name;
  file.temporary = temporary;
  file.destination = destination;
  return 0;
}

void open_standard_output(File& file) {
  file.fd = STDOUT_FILENO;
  file.name = kStandardOutputName;
  file.standard = true;
}

bool standard_output_is_terminal() {
  return ::isatty(STDOUT_FILENO) == 1;
}

bool output_is_open_file(const File& output, int fd) {
  struct stat complete {
  }, open{};
  const int found = output.temporary.empty() ? ::fstat(output.fd, &complete)
                                             : ::stat(output.destination.c_str(), &complete);
  if (found != 0 || ::fstat(fd, &open) != 0) return false;
  return complete.st_dev == open.st_dev && complete.st_ino == open.st_ino;
}

bool names_open_file(const std::string& name, const File& file) {
  struct stat named {
  }, open{};
  if (::stat(name.c_str(), &named) != 0 || ::fstat(file.fd, &open) != 0) return false;
  return named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

size_t read_fully(int fd, void* buffer, size_t count, int& error) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  size_t done = 0;
  error = 0;
  while (done < count) {
    ssize_t n = ::read(fd, bytes + done, count - done);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    done += static_cast<size_t>(n);
  }
  return done;
}

namespace {

// Writes through `put` (write, or pwrite from a position) until all is
// written or it fails.
template <typename Put>
size_t write_all(const void* data, size_t count, int& error, Put put) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  size_t done = 0;
  error = 0;
  while (done < count) {
    ssize_t n = put(bytes + done, count - done, done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    if (n == 0) {
      error = ENOSPC;
      break;
    }
    done += static_cast<size_t>(n);
  }
  return done;
}

}  // namespace

size_t write_fully(int fd, const void* data, size_t count, int& error) {
  return write_all(data, count, error,
                   [fd](const unsigned char* p, size_t n, size_t) { return ::write(fd, p, n); });
}

size_t read_input(File& file, void* buffer, size_t count) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  size_t done = 0;
  while (done < count) {
    if (file.ahead_next == file.ahead_end) {
      if (!file.ahead) file.ahead = std::make_unique_for_overwrite<uint8_t[]>(kReadAheadBytes);
      ssize_t n;
      do {
        n = ::read(file.fd, file.ahead.get(), kReadAheadBytes);
      } while (n < 0 && errno == EINTR);
      if (n < 0) throw IoFailure{&file, errno};
      if (n == 0) break;  // the end of the file
      file.ahead_next = 0;
      file.ahead_end = static_cast<size_t>(n);
    }
    const size_t n = std::min(count - done, file.ahead_end - file.ahead_next);
    std::memcpy(bytes + done, file.ahead.get() + file.ahead_next, n);
    file.ahead_next += n;
    done += n;
  }
  return done;
}

void write_output(File& file, const void* data, size_t count) {
  int error = 0;
  if (write_fully(file.fd, data, count, error) != count) throw IoFailure{&file, error};
}

void write_output_at(File& file, int64_t position, const void* data, size_t count) {
  int error = 0;
  auto put = [&file, position](const unsigned char* p, size_t n, size_t done) {
    return ::pwrite(file.fd, p, n, static_cast<off_t>(position + static_cast<int64_t>(done)));
  };
  if (position < 0) throw IoFailure{&file, EINVAL};
  if (write_all(data, count, error, put) != count) throw IoFailure{&file, error};
}

void close_output(File& file) {
  int fd = file.fd;
  file.fd = -1;
  if (file.temporary.empty()) clear_cleanup(CleanupSlot::output);
  if (::close(fd) != 0) throw IoFailure{&file, errno};
  if (file.temporary.empty()) return;
  if (::rename(file.temporary.c_str(), file.destination.c_str()) != 0) {
    throw IoFailure{&file, errno};
  }
  clear_cleanup(CleanupSlot::output);
  file.temporary.clear();
}

bool close_input(File& file) {
  int fd = file.fd;
  file.fd = -1;
  return ::close(fd) == 0;
}

void discard_output(File& file) {
  struct stat st {};
  if (file.standard) {
    // Bytes already written have gone on; there is no file to remove.
  } else if (!file.temporary.empty()) {
    ::unlink(file.temporary.c_str());
    file.temporary.clear();
  } else {
    // Written in place: removed if a regular file. With no descriptor the close
    // itself failed: the file is complete on disk but not to be trusted.
    const bool found =
        file.fd >= 0 ? ::fstat(file.fd, &st) == 0 : ::lstat(file.name.c_str(), &st) == 0;
    if (found && S_ISREG(st.st_mode)) ::unlink(file.name.c_str());
  }
  clear_cleanup(CleanupSlot::output);
  if (file.fd >= 0) {
    ::close(file.fd);
    file.fd = -1;
  }
}

int directory_error(const std::string& name) {
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0) return errno;
  return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

int64_t regular_file_size(const File& file) {
  struct stat st {};
  if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}
