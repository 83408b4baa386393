#pragma once

#include <cstdint>
#include <optional>

namespace Utils {
class DataView;
}

namespace FileSystems {

// The cluster size in bytes of the FAT12/16/32 or exFAT volume a device holds:
// the one that starts at its first sector, else the first one an MBR's
// partitions start with. Nothing when no boot sector there passes its
// analyzer or the bytes cannot be read.
std::optional<std::uint32_t> firstVolumeClusterSize(Utils::DataView& view);

}  // namespace FileSystems
