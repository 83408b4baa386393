#include "linux/MountPointOf.h"

#include "Foundation/PathNames.h"
#include "Foundation/UnicodeConversion.h"

namespace Files {

namespace {

bool holds(const std::string& mountPoint, const std::string& path) {
  if (mountPoint.empty() || !path.starts_with(mountPoint)) return false;
  return path.size() == mountPoint.size() || mountPoint.back() == '/' || path[mountPoint.size()] == '/';
}

}  // namespace

std::string mountPointOf(const std::string& path, const std::vector<Platform::MountInfoEntry>& mounts) {
  std::string normalized = path;
  normalizeSeparators(normalized);
  std::string result;
  for (const auto& mount : mounts)
    if (mount.mountPoint.size() > result.size() && holds(mount.mountPoint, normalized)) result = mount.mountPoint;
  return result;
}

std::string mountPointOf(const std::string& path, const Platform::MountInfoSource& source) {
  std::vector<Platform::MountInfoEntry> mounts;
  if (Platform::readMountInfo(mounts, source) != 0) return {};
  return mountPointOf(path, mounts);
}

std::string mountPointOf(const std::string& path) {
  Platform::MountInfoSource source;
  source.sysDevBlockRoot.clear();
  source.querySizes = false;
  return mountPointOf(path, source);
}

std::wstring mountPointOf(const std::wstring& path) {
  return Utils::utf8ToWide(mountPointOf(Utils::wideToUtf8(path)));
}

}  // namespace Files
