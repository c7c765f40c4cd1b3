// The command line a picture file records: every setting that makes the
// picture, the levels as used, on the input's name.
#pragma once

#include <cstdint>
#include <string>

#include "huecast/settings.h"

namespace framecast::huecast {

// "huecast -r.. -g.. -b.. -s.. -G.. -n.. -l<low> -h<high> -B.. [--demosaic=fine]
// [-m] <source>", --demosaic only for a reconstruction other than the default.
std::string reproducing_command(const Settings& settings, int16_t low_i, int16_t high_i,
                                const std::string& source);

}  // namespace framecast::huecast
