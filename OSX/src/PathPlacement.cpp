#include "OSX/src/PathPlacement.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "OSX/src/MacMounts.h"
#include "linux/BlockDeviceStack.h"

namespace Devices::OSX {

namespace {

// The device number of the nearest existing part of an absolute path.
bool deviceOfPath(std::string path, dev_t& device) {
  for (;;) {
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) {
      device = status.st_dev;
      return true;
    }
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || path == "/") return false;
    path = slash == 0 ? "/" : path.substr(0, slash);
  }
}

void addStack(unsigned major, unsigned minor, const std::string& sysDevBlockRoot, std::set<std::string>& nodes) {
  for (const std::string& node : Platform::blockDeviceStack(major, minor, sysDevBlockRoot)) nodes.insert(node);
}

}  // namespace

PathPlacement placePath(const std::string& path, const MacMounts& mounts) {
  PathPlacement placement;
  dev_t device = 0;
  if (path.empty() || path.front() != '/' || !deviceOfPath(path, device)) return placement;
  placement.placed = true;
  const unsigned major = ::major(device);
  const unsigned minor = ::minor(device);
  const std::string& sysDevBlockRoot = mounts.source().sysDevBlockRoot;
  if (major != 0) addStack(major, minor, sysDevBlockRoot, placement.nodes);
  for (std::size_t i = 0; i < mounts.size(); ++i) {
    const MacMountPoint& mount = mounts.mount(i);
    if (mount.deviceMajor() != major || mount.deviceMinor() != minor || !mount.deviceName().starts_with("/dev/"))
      continue;
    placement.nodes.insert(mount.deviceName());
    // A file system with an anonymous number (btrfs) still lives on its
    // source device: known to sysfs by name, or a link to a node (/dev/mapper).
    if (major != 0) continue;
    if (const auto number = Platform::blockDeviceNumber(mount.deviceName(), sysDevBlockRoot)) {
      addStack(number->first, number->second, sysDevBlockRoot, placement.nodes);
    } else {
      struct stat node {};
      if (::stat(mount.deviceName().c_str(), &node) == 0 && S_ISBLK(node.st_mode))
        addStack(::major(node.st_rdev), ::minor(node.st_rdev), sysDevBlockRoot, placement.nodes);
    }
  }
  return placement;
}

bool mountPointHolds(const std::string& mountPoint, const std::string& path) {
  if (mountPoint.empty() || !path.starts_with(mountPoint)) return false;
  return path.size() == mountPoint.size() || mountPoint.back() == '/' || path[mountPoint.size()] == '/';
}

}  // namespace Devices::OSX
