// Whole runs of huecast: options and frame from the fuzz input, fixed names.
#include "huecast/huecast_run.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz_support::fuzz_whole_run(huecast::run, "huecast", data, size);
}
