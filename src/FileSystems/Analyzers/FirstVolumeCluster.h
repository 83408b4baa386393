#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace Utils {
class DataView;
}

namespace FileSystems {

// The cluster size in bytes of the FAT12/16/32 or exFAT volume a device holds:
// the one that starts at its first sector, else the first one an MBR's
// partitions start with. Nothing when no boot sector there passes its
// analyzer or the bytes cannot be read.
std::optional<std::uint32_t> firstVolumeClusterSize(Utils::DataView& view);

// Each such volume with where it lies: the one at the first sector (taken to
// span the device), else those an MBR's or GPT's partitions start with, in
// table order. Empty when none is found.
struct VolumeCluster {
  std::uint64_t Begin = 0;
  std::uint64_t End = 0;  // [Begin, End) in bytes of the view
  std::uint32_t ClusterSize = 0;
};
std::vector<VolumeCluster> volumeClusterSizes(Utils::DataView& view);

}  // namespace FileSystems
