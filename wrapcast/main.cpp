/*
 * Prepares the process and its arguments before wrapcast::run reads them; a failed preparation
 * ends the program with kExitFailure.
 */
#include "core/exit_status.h"
#include "core/texts.h"
#include "shell/platform.h"
#include "shell/process_setup.h"
#include "wrapcast/texts.h"
#include "wrapcast/wrapcast_run.h"

using namespace framecast;

int main(int argc, char** argv) {
  if (!prepare_process(wrapcast::kProgramName, kDosLineEnd)) return kExitFailure;
  platform::utf8_arguments(argc, argv);
  return wrapcast::run(argc, argv);
}
