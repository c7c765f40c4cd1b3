// The command line a picture file records: the options that make the
// picture, on the input's name.
#pragma once

#include <string>
#include <vector>

#include "formats/provenance.h"
#include "greycast/settings.h"

namespace framecast::greycast {

// "greycast [-s] [-S] [-B<n>] [-m] <source>", each option only when it is
// set, with " --format=jpeg --quality=Q" before -m for JPEG.
std::string reproducing_command(const Settings& settings, const std::string& source);

// The settings a picture records by name (in XMP).
std::vector<ProvenanceSetting> recorded_settings(const Settings& settings);

}  // namespace framecast::greycast
