// The suite's assertion facility and the ways a run stops early.
//
// A failed check prints
//   "Assertion failed: <expression>, file <file>, line <line>\n"
//   "Abnormal program termination\n"
// on the standard error stream and ends the run with kExitAssertion, in every
// build type. The run is unwound by an exception, caught at the top of the
// program's run function, so the run can also be called in-process.
#pragma once

#include <cerrno>

#include "common/exit_status.h"

// Thrown to end a run whose message has already been printed.
struct RunStop {
  ExitStatus status;
};

// Thrown when reading, writing, positioning or closing one of the run's
// files fails; the run reports it with the file's name and `error`.
struct File;
struct IoFailure {
  const File* file;
  int error;
};

// Prints the assertion text and throws RunStop{kExitAssertion}.
[[noreturn]] void fail_check(const char* expression, const char* file, int line);

// Checks `condition`; on failure reports `expression` (a literal, the text the
// program prints) for the source file `file` and the current line.
#define CHECK_AS(condition, expression, file)                 \
  do {                                                        \
    if (!(condition)) fail_check(expression, file, __LINE__); \
  } while (0)

// The same, reporting the fixed line `line`: the line a report has always
// named, wherever the check now stands.
#define CHECK_AT(condition, expression, file, line)       \
  do {                                                    \
    if (!(condition)) fail_check(expression, file, line); \
  } while (0)

// The base name of a source path, at compile time, for CHECK_AS.
constexpr const char* source_base_name(const char* path) {
  const char* base = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '/') base = p + 1;
  }
  return base;
}
