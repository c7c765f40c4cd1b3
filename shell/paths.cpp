#include "shell/paths.h"

#include <utility>

#include "shell/platform.h"

namespace framecast {

namespace {

constexpr int kMaxLinkDepth = 40;  // as the system's own limit on link chains

size_t last_separator(const std::string& path) {
  return path.find_last_of(platform::kPathSeparators);
}

}  // namespace

std::string final_link_target(std::string path) {
  for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
    std::string target;
    if (!platform::read_link(path, target)) return path;
    size_t slash = last_separator(path);
    // A relative target is relative to the link's own directory.
    if (!platform::is_absolute(target) && slash != std::string::npos) {
      target.insert(0, path, 0, slash + 1);
    }
    path = std::move(target);
  }
  return path;
}

std::string directory_of(const std::string& path) {
  const size_t slash = last_separator(path);
  if (slash == std::string::npos) return ".";
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::string base_name_of(const std::string& path) {
  const size_t slash = last_separator(path);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace framecast
