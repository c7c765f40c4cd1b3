/*
 * Runs each case in a forked child that really ends by the signal, since the handler raises it
 * again and would take the test program down with it. The child installs the handlers, fills slots
 * and signals itself; the parent then reads the wait status and looks at which files are left in a
 * temporary directory. Registering happens in the children alone, so the parent's slots stay empty
 * and every new child starts with empty ones.
 */
#include "shell/cleanup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "testing/testing.h"

namespace framecast {

namespace {

constexpr int kSurvived = 70;     // the child went on after the signal
constexpr int kSetupFailed = 71;  // the child could not prepare the case

constexpr int kTerminationSignals[] = {SIGINT, SIGTERM, SIGHUP};

struct Ending {
  bool signalled;
  int number;  // the signal, or the exit status
};

// Runs `body` in a child process whose termination signals start with their
// default action (the test runner may ignore some); the body installs the
// handlers and returns false when it cannot prepare its case.
Ending run_in_child(const std::function<bool()>& body) {
  // The child gets its own copy of the slots and signal actions, so nothing it sets reaches the
  // parent or a later case.
  pid_t pid = ::fork();
  if (pid == 0) {
    // Must come before the body: install_cleanup_handlers leaves an ignored signal ignored, and a
    // child that inherited that would outlive its raise. The child leaves by _exit, which runs no
    // exit handlers and flushes none of the stdio buffers copied from the parent.
    for (int signal_number : kTerminationSignals) ::signal(signal_number, SIG_DFL);
    ::_exit(body() ? kSurvived : kSetupFailed);
  }
  int status = 0;
  // -1 is no signal number and no exit status, so a failed fork or wait cannot pass for an
  // expected ending.
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return {false, -1};
  if (WIFSIGNALED(status)) return {true, WTERMSIG(status)};
  return {false, WEXITSTATUS(status)};
}

bool exists(const std::string& path) {
  // lstat looks at the name itself, so whatever stands there counts, the FIFO of the last case
  // included.
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

struct Case {
  const char* label;
  int signal_number;
  // Registers files among `a` and `b` (both exist, regular), then the child
  // raises the signal.
  std::function<bool(const std::string& a, const std::string& b)> setup;
  // Whether something must still stand at each name after the child has ended.
  bool a_left;
  bool b_left;
};

TEST(Cleanup, TerminationSignalRemovesTheRegisteredFilesAndEndsTheProcess) {
  const Case cases[] = {
      {"an output path", SIGTERM,
       [](const std::string& a, const std::string&) {
         return register_cleanup(CleanupSlot::output, a);
       },
       false, true},
      {"a work file still at its name", SIGINT,
       [](const std::string& a, const std::string&) {
         // The descriptor stays open until the child ends, because the handler compares the file
         // open on it with the one at the name.
         int fd = ::open(a.c_str(), O_RDWR);
         return fd >= 0 && register_cleanup(CleanupSlot::work_file, a, fd);
       },
       false, true},
      {"both slots", SIGHUP,
       [](const std::string& a, const std::string& b) {
         int fd = ::open(b.c_str(), O_RDWR);
         return fd >= 0 && register_cleanup(CleanupSlot::output, a) &&
                register_cleanup(CleanupSlot::work_file, b, fd);
       },
       false, false},
      {"another file put at the name since", SIGTERM,
       [](const std::string& a, const std::string& b) {
         // The rename puts b's file at the name a while fd still denotes a's old file. The two
         // differ, so the handler removes nothing: a is left, holding b's file, and the name b is
         // gone through the rename alone.
         int fd = ::open(a.c_str(), O_RDWR);
         return fd >= 0 && register_cleanup(CleanupSlot::work_file, a, fd) &&
                ::rename(b.c_str(), a.c_str()) == 0;
       },
       true, false},
      {"a cleared slot", SIGINT,
       [](const std::string& a, const std::string&) {
         if (!register_cleanup(CleanupSlot::output, a)) return false;
         clear_cleanup(CleanupSlot::output);
         return true;
       },
       true, true},
      {"a slot registered again", SIGTERM,
       [](const std::string& a, const std::string& b) {
         // The second call replaces the path b in the same slot, so b is left and a removed.
         return register_cleanup(CleanupSlot::output, b) &&
                register_cleanup(CleanupSlot::output, a);
       },
       false, true},
      {"a path too long to keep empties the slot", SIGTERM,
       [](const std::string& a, const std::string&) {
         // The second path is over the limit by its slashes alone. The slot is emptied before the
         // length is checked, so the refused call also drops the earlier entry and a is left.
         return register_cleanup(CleanupSlot::output, a) &&
                !register_cleanup(CleanupSlot::output, a + std::string(kCleanupPathBytes, '/'));
       },
       true, true},
      {"a name that is no regular file", SIGTERM,
       [](const std::string& a, const std::string&) {
         // The FIFO takes over the name a; the handler's check for a regular file passes it by.
         return ::unlink(a.c_str()) == 0 && ::mkfifo(a.c_str(), 0600) == 0 &&
                register_cleanup(CleanupSlot::output, a);
       },
       true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    testing_support::TempDir dir;
    const std::string a = dir.path("a"), b = dir.path("b");
    testing_support::write_file(a, {1, 2, 3});
    testing_support::write_file(b, {4, 5});
    Ending ending = run_in_child([&] {
      if (install_cleanup_handlers() != 0 || !c.setup(a, b)) return false;
      ::raise(c.signal_number);
      // Reached only when the signal did not end the child, which then exits with kSurvived.
      return true;
    });
    // The status printed on failure tells 70, the signal had no effect, from 71, the case could
    // not be prepared.
    EXPECT_TRUE(ending.signalled) << "exit status " << ending.number;
    EXPECT_EQ(ending.number, c.signal_number);
    EXPECT_EQ(exists(a), c.a_left);
    EXPECT_EQ(exists(b), c.b_left);
  }
}

// A signal ignored when the program starts (as under nohup) stays ignored.
TEST(Cleanup, SignalIgnoredAtStartStaysIgnored) {
  testing_support::TempDir dir;
  const std::string a = dir.path("a");
  testing_support::write_file(a, {1});
  Ending ending = run_in_child([&] {
    ::signal(SIGHUP, SIG_IGN);
    // SIGHUP has to be ignored before this call, which decides by the action it finds;
    // run_in_child has just reset it to the default.
    if (install_cleanup_handlers() != 0 || !register_cleanup(CleanupSlot::output, a)) return false;
    ::raise(SIGHUP);
    return true;
  });
  EXPECT_FALSE(ending.signalled);
  // kSurvived also shows that the setup succeeded and the raise was reached, so a is not left
  // merely because nothing happened.
  EXPECT_EQ(ending.number, kSurvived);
  EXPECT_TRUE(exists(a));
}

}  // namespace

}  // namespace framecast
