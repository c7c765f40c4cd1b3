/*
 * Chains two setup steps, stopping at the first that gives a nonzero error, and remembers the
 * state found for standard output, so the query means something only after preparation.
 */
#include "shell/process_setup.h"

#include <cstdio>

#include "core/texts.h"
#include "shell/cleanup.h"
#include "shell/platform.h"

namespace framecast {

namespace {

bool output_was_closed = false;

}  // namespace

bool prepare_process(const char* program, const char* line_end) {
  int error = platform::prepare_standard_streams(output_was_closed);
  if (error == 0) error = install_cleanup_handlers();
  if (error == 0) return true;
  // Either step's error ends up here, since a failure in the first skips the second.
  std::fprintf(stderr, kSetupFailureMessage, program, platform::error_text(error).c_str(),
               line_end);
  return false;
}

bool standard_output_was_closed() {
  return output_was_closed;
}

}  // namespace framecast
