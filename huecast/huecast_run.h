#pragma once

#include "common/file_io.h"
#include "huecast/colour_output.h"
#include "huecast/interpolation.h"
#include "huecast/levels.h"
#include "huecast/settings.h"

namespace huecast {

// Everything a run keeps besides its settings, zero at the start of a run.
struct HueState {
  InterpolationState interpolation;
  LevelsState levels;
  OutputState output;
};

// The three passes over one frame through the work file: interpolation,
// automatic levels when low_i or high_i is -1, header and output.
void convert_colour(File& input, File& bitmap, Settings& settings, HueState& state,
                    const char* program);

// The whole program: reads the command line, converts, and returns the exit
// status.
int run(int argc, char** argv);

}  // namespace huecast
