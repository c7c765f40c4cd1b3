#include "shell/process_setup.h"

#include "shell/cleanup.h"
#include "shell/platform.h"

namespace framecast {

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

}  // namespace framecast
