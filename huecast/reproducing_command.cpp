#include "huecast/reproducing_command.h"

#include <cstdio>

#include "huecast/texts.h"

namespace framecast::huecast {

std::string reproducing_command(const Settings& s, int16_t low_i, int16_t high_i,
                                const std::string& source) {
  char options[kReproducingOptionsBytes];
  std::snprintf(options, sizeof options, kReproducingOptions, s.rfactor, s.gfactor, s.bfactor,
                s.saturation, s.gamma_value, s.norm_percentage, low_i, high_i, s.brightness);
  std::string command = std::string(kProgramName) + options;
  if (s.demosaic != Demosaic::classic) {
    command += std::string(kReproducingDemosaic) + demosaic_name(s.demosaic);
  }
  return command + (s.frame.mac_binary ? " -m " : " ") + source;
}

}  // namespace framecast::huecast
