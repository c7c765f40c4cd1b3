/*
 * Prepares the process first, ending with a failure status if that does not work, then passes the
 * arguments through utf8_arguments to greycast::run.
 */
#include "core/exit_status.h"
#include "core/texts.h"
#include "greycast/greycast_run.h"
#include "greycast/texts.h"
#include "shell/platform.h"
#include "shell/process_setup.h"

using namespace framecast;

int main(int argc, char** argv) {
  if (!prepare_process(greycast::kProgramName, kPosixLineEnd)) return kExitFailure;
  platform::utf8_arguments(argc, argv);
  return greycast::run(argc, argv);
}
