/*
 * Prepares the standard streams, then installs the cleanup handlers only if that succeeded,
 * remembering whether standard output was closed.
 */
#include "common/process_setup.h"

#include "common/cleanup.h"
#include "common/platform.h"

namespace {

bool output_was_closed = false;

}  // namespace

bool prepare_process() {
  if (!platform::prepare_standard_streams(output_was_closed)) return false;
  return install_cleanup_handlers();
}

bool standard_output_was_closed() {
  return output_was_closed;
}
