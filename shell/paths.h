// File names as the system resolves them.
#pragma once

#include <string>

namespace framecast {

// The path a chain of symbolic links from `path` ends at; the end need not
// exist. A chain longer than the system's own limit ends where it stops.
std::string final_link_target(std::string path);

// The directory part of `path` ("." for a bare name, "/" for one in the
// root) and the name after it.
std::string directory_of(const std::string& path);
std::string base_name_of(const std::string& path);

}  // namespace framecast
