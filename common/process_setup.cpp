#include "common/process_setup.h"

#include "common/cleanup.h"
#include "common/platform.h"

bool prepare_process() {
  if (!platform::prepare_standard_streams()) return false;
  return install_cleanup_handlers();
}
