#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "linux/RegistryTree.h"
#include "linux/SysfsBlockDevices.h"
#include "linux/TreeRegistrySource.h"
#include "linux/VolumeLabels.h"

namespace Platform {

// The registry shape the device layer expects, built from sysfs disks:
//
//   Root
//    └ [USB device "1-2": idVendor, idProduct]          (only for USB disks)
//       └ storage device "sdb" ("sdb@<diskseq>" for a changeable medium):
//         "Device Characteristics", "Protocol Characteristics"
//          └ "IOBlockStorageDriver"
//             └ whole medium "sdb": "BSD Name", "Whole" true, "Leaf", "Size", ...
//               ("Volume Label" on a leaf medium whose file system names itself)
//                ├ "IOMediaBSDClient" ("IOMatchCategory" = "IOMediaBSDClient")
//                └ partition medium "sdb1": "Whole" false, "Leaf" true, ...
//                   └ "IOMediaBSDClient"
//
// So a disk is the entry two levels above its whole medium, a volume is a leaf
// medium, and every volume's path begins with its disk's path.
std::shared_ptr<RegistryTree> buildRegistryTree(const std::vector<BlockDiskInfo>& disks);

// Fills in the labels of the disks' leaf media (partitions, or the whole disk
// when it has none) from `sources`.
void readVolumeLabels(std::vector<BlockDiskInfo>& disks, const VolumeLabelSources& sources);

// The machine's registry: reread from sysfs at construction and each time the
// services of a class are asked for (the start of every device enumeration).
class SysfsRegistry : public TreeRegistrySource {
 public:
  // The machine's own sysfs reads labels from udev and /dev; any other root
  // (a test's) from `labels` alone.
  explicit SysfsRegistry(std::string sysRoot = "/sys", std::optional<VolumeLabelSources> labels = std::nullopt);

  const std::string& sysRoot() const { return FSysRoot; }
  void reload();

 protected:
  void beforeMatching() override { reload(); }

 private:
  std::string FSysRoot;
  VolumeLabelSources FLabels;
};

}  // namespace Platform
