#include "greycast/reproducing_command.h"

#include "greycast/texts.h"

namespace framecast::greycast {

std::string reproducing_command(const Settings& settings, const std::string& source) {
  std::string command = kProgramName;
  if (settings.small_image) command += " -s";
  if (settings.sharpen) command += " -S";
  if (settings.brightness != 0) command += " -B" + std::to_string(settings.brightness);
  if (settings.frame.mac_binary) command += " -m";
  return command + " " + source;
}

}  // namespace framecast::greycast
