#include "platform/CanonicalPath.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace platform {

namespace {

// As many as the system follows before it gives up on a loop.
constexpr int kLinkHops = 40;

// The parts still to walk, the next one last.
void PushParts(const fs::path& path, std::vector<fs::path>& parts) {
  const fs::path relative = path.relative_path();
  const std::vector<fs::path> given(relative.begin(), relative.end());
  parts.insert(parts.end(), given.rbegin(), given.rend());
}

}  // namespace

std::string CanonicalPath(const std::string& path) {
  if (path.empty()) return path;
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  if (error) return path;
  fs::path resolved = absolute.root_path();
  std::vector<fs::path> parts;
  PushParts(absolute, parts);
  int hops = 0;
  while (!parts.empty()) {
    const fs::path part = parts.back();
    parts.pop_back();
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      resolved = resolved.parent_path();
      continue;
    }
    const fs::path next = resolved / part;
    const fs::path link = fs::is_symlink(next, error) ? fs::read_symlink(next, error) : fs::path();
    if (link.empty()) {
      resolved = next;
      continue;
    }
    // A loop keeps the name as given, and a write through it fails as a plain one would.
    if (++hops > kLinkHops) return absolute.lexically_normal().string();
    if (link.is_absolute()) resolved = link.root_path();
    PushParts(link, parts);
  }
  return resolved.string();
}

}  // namespace platform
