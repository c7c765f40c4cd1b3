#include "common/check.h"

#include <cstdio>

void fail_check(const char* expression, const char* file, int line) {
  std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", expression, file, line);
  std::fputs("Abnormal program termination\n", stderr);
  throw RunStop{kExitAssertion};
}
