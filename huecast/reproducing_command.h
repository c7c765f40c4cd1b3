// The command line a picture file records: every setting that makes the
// picture, its format and the levels as used, on the input's name and the
// output's (see recorded_command_line).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "formats/picture_format.h"
#include "huecast/settings.h"

namespace framecast::huecast {

// "huecast --format=F -r.. -g.. -b.. -s.. -G.. -n.. -l<low> -h<high> -B..
// [--demosaic=fine] [--kind=K] [-m] <source> [<output>]", -G with every digit
// its value needs, --demosaic only for a reconstruction other than the
// default, --kind only where the name does not give the frame's kind.
std::string reproducing_command(const Settings& settings, PictureFormat format, int16_t low_i,
                                int16_t high_i, const std::string& source,
                                const std::optional<std::string>& output = std::nullopt);

}  // namespace framecast::huecast
