#include "huecast/reproducing_command.h"

#include <cstdio>

#include "core/decimal.h"
#include "formats/provenance.h"
#include "huecast/formats.h"
#include "huecast/texts.h"

namespace framecast::huecast {

std::string reproducing_command(const Settings& s, PictureFormat format, int16_t low_i,
                                int16_t high_i, const std::string& source,
                                const std::optional<std::string>& output) {
  char options[kReproducingOptionsBytes];
  std::snprintf(options, sizeof options, kReproducingOptions, s.rfactor, s.gfactor, s.bfactor,
                s.saturation, decimal_text(s.gamma_value).c_str(), s.norm_percentage, low_i, high_i,
                s.brightness);
  std::string line = kProgramName;
  line += ' ';
  line += format_option(kFormats, format);
  line += options;
  if (s.demosaic != Demosaic::classic) {
    line += kReproducingDemosaic;
    line += demosaic_name(s.demosaic);
  }
  line += kind_option_for(source, s.frame.frame_kind);
  if (s.frame.mac_binary) line += " -m";
  return recorded_command_line(line, source, output);
}

}  // namespace framecast::huecast
