// The command line a picture file records: every setting that makes the
// picture, the levels as used, on the input's name; and the settings by
// name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/provenance.h"
#include "huecast/settings.h"

namespace framecast::huecast {

// "huecast -r.. -g.. -b.. -s.. -G.. -n.. -l<low> -h<high> -B.. [--demosaic=fine]
// [--format=jpeg --quality=Q] [-m] <source>", --demosaic only for a
// reconstruction other than the default, --format and --quality for JPEG.
std::string reproducing_command(const Settings& settings, int16_t low_i, int16_t high_i,
                                const std::string& source);

// The settings a picture records by name (in XMP): those of the command
// line, the levels as used, and the balance as asked for (`balance`:
// given, auto, or the area X,Y,W,H the factors were chosen from).
std::vector<ProvenanceSetting> recorded_settings(const Settings& settings, int16_t low_i,
                                                 int16_t high_i, const BalanceChoice& balance);

}  // namespace framecast::huecast
