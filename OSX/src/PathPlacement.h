#pragma once

#include <set>
#include <string>

namespace Devices::OSX {

class MacMounts;

// Where a file or folder lies, judged by device number rather than by the
// text of its path.
struct PathPlacement {
  // False when the path could not be placed at all (not absolute, or nothing
  // of it can be examined).
  bool placed = false;
  // The device nodes ("/dev/sdb1") whose blocks hold the path: the device its
  // file system lives on and every device that one is built on. Empty when it
  // lives on no block device (tmpfs, proc, a network share).
  std::set<std::string> nodes;
};

// Places `path` (a file that need not exist yet: its nearest existing folder
// counts) by the device number stat gives, named through sysfs (the mount
// table's source) and, for file systems with an anonymous device number
// (btrfs), through the mount table's entries of that number.
PathPlacement placePath(const std::string& path, const MacMounts& mounts);

// Whether `mountPoint` holds `path` on whole path components: /media/CARD
// holds /media/CARD and /media/CARD/x, not /media/CARD2/x.
bool mountPointHolds(const std::string& mountPoint, const std::string& path);

}  // namespace Devices::OSX
