#include "common/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/check.h"

namespace {

constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask
constexpr size_t kReadAheadBytes = 128 * 1024;  // a whole frame in one or two reads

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

int create_output(File& file, const std::string& name) {
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kNewFileMode);
  if (fd < 0) return errno;
  file.fd = fd;
  file.name = name;
  return 0;
}

bool names_open_file(const std::string& name, const File& file) {
  struct stat named {}, open {};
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
  return write_all(data, count, error, [fd](const unsigned char* p, size_t n, size_t) {
    return ::write(fd, p, n);
  });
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
  if (::close(fd) != 0) throw IoFailure{&file, errno};
}

bool close_input(File& file) {
  int fd = file.fd;
  file.fd = -1;
  return ::close(fd) == 0;
}

void discard_output(File& file) {
  struct stat st {};
  if (file.fd >= 0 && ::fstat(file.fd, &st) == 0 && S_ISREG(st.st_mode)) {
    ::unlink(file.name.c_str());
  } else if (file.fd < 0 && ::lstat(file.name.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    // The close itself failed: the file is complete on disk but not to be trusted.
    ::unlink(file.name.c_str());
  }
  if (file.fd >= 0) {
    ::close(file.fd);
    file.fd = -1;
  }
}

int64_t regular_file_size(const File& file) {
  struct stat st {};
  if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}
