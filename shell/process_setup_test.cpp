#include "shell/process_setup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "testing/testing.h"

namespace framecast {

namespace {

// Exit statuses of the child; each names the first check that failed.
enum ChildResult : int {
  kAllHeld = 0,
  kNotPrepared = 10,
  kStandardStillClosed = 11,
  kNotTheNullDevice = 12,
  kFileTookAStandardNumber = 13,
  kWritePastTheCapDidNotFail = 14,
};

constexpr rlim_t kCap = 16;

bool is_null_device(int fd) {
  struct stat st {
  }, null{};
  return ::fstat(fd, &st) == 0 && ::stat("/dev/null", &null) == 0 && S_ISCHR(st.st_mode) &&
         st.st_rdev == null.st_rdev;
}

// In a child with `closed` standard descriptors closed: prepare, then check
// that the closed ones are the null device, that a new file gets a number
// above them, and that a write beyond a file-size cap fails with EFBIG.
ChildResult check_prepared(const std::string& file, const std::vector<int>& closed) {
  for (int fd : closed) ::close(fd);
  ::signal(SIGXFSZ, SIG_DFL);
  if (!prepare_process("test", "\n")) return kNotPrepared;
  for (int fd : closed) {
    if (::fcntl(fd, F_GETFD) == -1) return kStandardStillClosed;
    if (!is_null_device(fd)) return kNotTheNullDevice;
  }
  int out = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (out <= STDERR_FILENO) return kFileTookAStandardNumber;
  struct rlimit cap {
    kCap, kCap
  };
  if (::setrlimit(RLIMIT_FSIZE, &cap) != 0) return kNotPrepared;
  char bytes[2 * kCap] = {};
  ssize_t first = ::write(out, bytes, sizeof bytes);  // stops at the cap
  ssize_t second = ::write(out, bytes, sizeof bytes);
  if (first != static_cast<ssize_t>(kCap) || second != -1 || errno != EFBIG) {
    return kWritePastTheCapDidNotFail;
  }
  return kAllHeld;
}

TEST(PrepareProcess, FillsClosedStandardDescriptorsAndLetsCappedWritesFail) {
  const std::vector<std::vector<int>> closed_sets = {{}, {1, 2}, {0, 1, 2}, {0}, {2}};
  for (const std::vector<int>& closed : closed_sets) {
    SCOPED_TRACE(testing::PrintToString(closed));
    testing_support::TempDir dir;
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(check_prepared(dir.path("out"), closed));
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), kAllHeld);
  }
}

}  // namespace

}  // namespace framecast
