#include "linux/BlockDeviceStack.h"

#include <charconv>
#include <deque>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace Platform {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxLevels = 64;

// The node below /dev of the block device whose sysfs directory is `dir`:
// DEVNAME from its uevent, else the directory's name.
std::string nodeOf(const fs::path& dir) {
  std::ifstream in(dir / "uevent");
  std::string line;
  while (std::getline(in, line))
    if (line.starts_with("DEVNAME=") && line.size() > 8) return "/dev/" + line.substr(8);
  std::error_code error;
  const fs::path real = fs::canonical(dir, error);
  return "/dev/" + (error ? dir : real).filename().string();
}

bool parseDeviceNumber(const std::string& text, unsigned& major, unsigned& minor) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  const char* begin = text.data();
  const char* end = begin + text.size();
  auto [afterMajor, e1] = std::from_chars(begin, begin + colon, major);
  auto [afterMinor, e2] = std::from_chars(begin + colon + 1, end, minor);
  return e1 == std::errc() && afterMajor == begin + colon && e2 == std::errc() && afterMinor == end;
}

}  // namespace

std::vector<std::string> blockDeviceStack(unsigned major, unsigned minor, const std::string& sysDevBlockRoot) {
  std::vector<std::string> nodes;
  const fs::path start = fs::path(sysDevBlockRoot) / (std::to_string(major) + ":" + std::to_string(minor));
  std::error_code error;
  if (sysDevBlockRoot.empty() || !fs::exists(start, error)) return nodes;
  std::set<fs::path> seen;
  std::deque<std::pair<fs::path, int>> queue{{start, 0}};
  while (!queue.empty()) {
    const auto [dir, level] = queue.front();
    queue.pop_front();
    const fs::path real = fs::canonical(dir, error);
    if (error || !seen.insert(real).second) continue;
    nodes.push_back(nodeOf(real));
    if (level >= kMaxLevels) continue;
    for (fs::directory_iterator it(real / "slaves", error), end; !error && it != end; it.increment(error))
      queue.emplace_back(it->path(), level + 1);
    error.clear();
  }
  return nodes;
}

std::optional<std::pair<unsigned, unsigned>> blockDeviceNumber(const std::string& node,
                                                              const std::string& sysDevBlockRoot) {
  std::error_code error;
  if (sysDevBlockRoot.empty()) return std::nullopt;
  for (fs::directory_iterator it(sysDevBlockRoot, error), end; !error && it != end; it.increment(error)) {
    unsigned major = 0;
    unsigned minor = 0;
    if (parseDeviceNumber(it->path().filename().string(), major, minor) && nodeOf(it->path()) == node)
      return std::make_pair(major, minor);
  }
  return std::nullopt;
}

}  // namespace Platform
