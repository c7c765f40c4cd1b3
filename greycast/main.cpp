#include "common/exit_status.h"
#include "common/platform.h"
#include "common/process_setup.h"
#include "greycast/greycast_run.h"

int main(int argc, char** argv) {
  if (!prepare_process()) return kExitFailure;
  platform::utf8_arguments(argc, argv);
  return greycast::run(argc, argv);
}
