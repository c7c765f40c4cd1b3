// The colour settings that a tuning interface (the page) offers: each one's
// name, option letter and the range of values offered, in the order in
// which a command line gives them.
//
// The factors and the saturation stop where a balance's choice stops
// (kChosenFactorMax), the levels at the largest component, the norm below
// half of the pixels (the two automatic levels then never cross).
// Whole-numbered settings take whole numbers alone; the gamma takes
// decimals in steps of kGammaTuningStep.
#pragma once

#include <cstdint>
#include <string_view>

#include "huecast/auto_balance.h"
#include "huecast/rgb.h"

namespace framecast::huecast {

inline constexpr double kWholeStep = 1;
inline constexpr double kGammaTuningMin = 0.05;
inline constexpr double kGammaTuningMax = 3;
inline constexpr double kGammaTuningStep = 0.01;
inline constexpr double kNormTuningMax = 49;
inline constexpr double kBrightnessTuningMax = 100;  // tenths

struct TunedSetting {
  std::string_view name;
  char letter;
  double min;
  double max;
  double step;  // kWholeStep for a whole-numbered setting
};

inline constexpr TunedSetting kTunedSettings[] = {
    {"red", 'r', 0, kChosenFactorMax, kWholeStep},
    {"green", 'g', 0, kChosenFactorMax, kWholeStep},
    {"blue", 'b', 0, kChosenFactorMax, kWholeStep},
    {"saturation", 's', 0, kChosenFactorMax, kWholeStep},
    {"gamma", 'G', kGammaTuningMin, kGammaTuningMax, kGammaTuningStep},
    {"norm", 'n', 0, kNormTuningMax, kWholeStep},
    {"low", 'l', 0, kComponentMax, kWholeStep},
    {"high", 'h', 0, kComponentMax, kWholeStep},
    {"brightness", 'B', 0, kBrightnessTuningMax, kWholeStep},
};

}  // namespace framecast::huecast
