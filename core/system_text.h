// The system's own words for an error number: strerror's text on POSIX, the
// message table's on Windows (as UTF-8, without its closing full stop and
// line end).
#pragma once

#include <string>

namespace framecast {

std::string system_error_text(int error);

}  // namespace framecast
