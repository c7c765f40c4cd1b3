#include "greycast/reproducing_command.h"

#include "greycast/texts.h"

namespace framecast::greycast {

std::string reproducing_command(const Settings& settings, const std::string& source) {
  std::string command = kProgramName;
  if (settings.small_image) command += " -s";
  if (settings.sharpen) command += " -S";
  if (settings.brightness != 0) command += " -B" + std::to_string(settings.brightness);
  if (settings.format == PictureFormat::jpeg) {
    command += jpeg_options(encode_options(settings.format_choice));
  }
  if (settings.frame.mac_binary) command += " -m";
  return command + " " + source;
}

std::vector<ProvenanceSetting> recorded_settings(const Settings& settings) {
  return {{kSettingBrightness, std::to_string(settings.brightness)},
          {kSettingSmallImage, settings.small_image ? kSettingOn : kSettingOff},
          {kSettingSharpen, settings.sharpen ? kSettingOn : kSettingOff}};
}

}  // namespace framecast::greycast
