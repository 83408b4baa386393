#pragma once

#include <memory>
#include <string>
#include <vector>

#include "linux/RegistryTree.h"
#include "linux/SysfsBlockDevices.h"
#include "linux/TreeRegistrySource.h"

namespace Platform {

// The registry shape the device layer expects, built from sysfs disks:
//
//   Root
//    └ [USB device "1-2": idVendor, idProduct]          (only for USB disks)
//       └ storage device "sdb" ("sdb@<diskseq>" for a changeable medium):
//         "Device Characteristics", "Protocol Characteristics"
//          └ "IOBlockStorageDriver"
//             └ whole medium "sdb": "BSD Name", "Whole" true, "Leaf", "Size", ...
//                ├ "IOMediaBSDClient" ("IOMatchCategory" = "IOMediaBSDClient")
//                └ partition medium "sdb1": "Whole" false, "Leaf" true, ...
//                   └ "IOMediaBSDClient"
//
// So a disk is the entry two levels above its whole medium, a volume is a leaf
// medium, and every volume's path begins with its disk's path.
std::shared_ptr<RegistryTree> buildRegistryTree(const std::vector<BlockDiskInfo>& disks);

// The machine's registry: reread from sysfs at construction and each time the
// services of a class are asked for (the start of every device enumeration).
class SysfsRegistry : public TreeRegistrySource {
 public:
  explicit SysfsRegistry(std::string sysRoot = "/sys");

  const std::string& sysRoot() const { return FSysRoot; }
  void reload();

 protected:
  void beforeMatching() override { reload(); }

 private:
  std::string FSysRoot;
};

}  // namespace Platform
