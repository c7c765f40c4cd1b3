// The command line a picture file records: the options that make the
// picture, on the input's name.
#pragma once

#include <string>

#include "greycast/settings.h"

namespace framecast::greycast {

// "greycast [-s] [-S] [-B<n>] [-m] <source>", each option only when it is set.
std::string reproducing_command(const Settings& settings, const std::string& source);

}  // namespace framecast::greycast
