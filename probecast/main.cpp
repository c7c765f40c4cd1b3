/*
 * Starts the program: process setup must succeed before the arguments are converted and run()
 * supplies the exit status.
 */
#include "core/exit_status.h"
#include "core/texts.h"
#include "probecast/probecast_run.h"
#include "probecast/texts.h"
#include "shell/platform.h"
#include "shell/process_setup.h"

using namespace framecast;

int main(int argc, char** argv) {
  if (!prepare_process(probecast::kProgramName, kPosixLineEnd)) return kExitFailure;
  platform::utf8_arguments(argc, argv);
  return probecast::run(argc, argv);
}
