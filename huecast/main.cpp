/*
 * Starts the program: if process setup fails it returns kExitFailure at once, otherwise the exit
 * status comes from run.
 */
#include "core/exit_status.h"
#include "core/texts.h"
#include "huecast/huecast_run.h"
#include "huecast/texts.h"
#include "shell/platform.h"
#include "shell/process_setup.h"

using namespace framecast;

int main(int argc, char** argv) {
  if (!prepare_process(huecast::kProgramName, kPosixLineEnd)) return kExitFailure;
  platform::utf8_arguments(argc, argv);
  return huecast::run(argc, argv);
}
