/*
 * Draws a progress bar on stderr; the carriage return lets later stars overwrite the blanks, and
 * each call flushes.
 */
#include "huecast/progress.h"

#include <cstdio>

namespace framecast::huecast {

void progress_begin(const char* label) {
  std::fprintf(stderr, "%s                    ]\r%s", label, label);
  std::fflush(stderr);
}

void progress_star() {
  std::fputc('*', stderr);
  std::fflush(stderr);
}

void progress_end() {
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

}  // namespace framecast::huecast
