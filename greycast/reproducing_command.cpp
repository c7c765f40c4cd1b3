/*
 * Builds what a picture file records about its making: a command line that repeats the conversion,
 * and the settings by name.
 */
#include "greycast/reproducing_command.h"

#include "formats/provenance.h"
#include "greycast/formats.h"
#include "greycast/texts.h"

namespace framecast::greycast {

std::string reproducing_command(const Settings& settings, PictureFormat format,
                                const std::string& source, const std::optional<std::string>& output,
                                const EncodeOptions& encoding) {
  std::string command = kProgramName;
  command += ' ';
  command += format_option(kFormats, format);
  if (format == PictureFormat::jpeg) command += quality_option(encoding);
  if (settings.small_image) command += " -s";
  if (settings.sharpen) command += " -S";
  // Zero is the default and is left out; a negative offset keeps its sign, so -20 gives -B-20.
  if (settings.brightness != 0) command += " -B" + std::to_string(settings.brightness);
  command += kind_option_for(source, settings.frame.frame_kind);
  if (settings.frame.mac_binary) command += " -m";
  return recorded_command_line(command, source, output);
}

// Unlike the command, this lists settings at their defaults too: an untouched conversion records
// brightness 0 and false for the other two.
std::vector<ProvenanceSetting> recorded_settings(const Settings& settings) {
  return {{kSettingBrightness, std::to_string(settings.brightness)},
          {kSettingSmallImage, settings.small_image ? kSettingOn : kSettingOff},
          {kSettingSharpen, settings.sharpen ? kSettingOn : kSettingOff}};
}

}  // namespace framecast::greycast
