/*
 * Prints a failed assertion to standard error, then throws to unwind the run.
 */
#include "common/check.h"

#include <cstdio>

#include "common/texts.h"

void fail_check(const char* expression, const char* file, int line) {
  std::fprintf(stderr, kAssertionFailed, expression, file, line);
  std::fputs(kAbnormalTermination, stderr);
  throw RunStop{kExitAssertion};
}
