/*
 * Follows symbolic links to the path they end at, and splits paths into directory and last name by
 * text alone.
 */
#include "common/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace {

constexpr int kMaxLinkDepth = 40;  // as the system's own limit on link chains

}  // namespace

std::string final_link_target(std::string path) {
  for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
    // One byte more than the link's reported size: a result that fills the buffer may have been
    // cut short, and the path is then returned unresolved.
    std::string target(static_cast<size_t>(link.st_size) + 1, '\0');
    ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<size_t>(length) >= target.size()) return path;
    target.resize(static_cast<size_t>(length));
    size_t slash = path.rfind('/');
    // A relative target is relative to the link's own directory.
    if (target.front() != '/' && slash != std::string::npos) target.insert(0, path, 0, slash + 1);
    path = std::move(target);
  }
  // After 40 links the result may itself still be a link, so callers have to check.
  return path;
}

std::string directory_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // "/x" gives "/", since the text before its slash is empty.
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_name_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
