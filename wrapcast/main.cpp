#include "common/exit_status.h"
#include "common/platform.h"
#include "common/process_setup.h"
#include "wrapcast/wrapcast_run.h"

int main(int argc, char** argv) {
  if (!prepare_process()) return kExitFailure;
  platform::utf8_arguments(argc, argv);
  return wrapcast::run(argc, argv);
}
