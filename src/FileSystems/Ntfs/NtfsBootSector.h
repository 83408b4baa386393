#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace FileSystems {

// The geometry an NTFS boot sector gives (its copy at the volume's last
// sector says the same). Sizes in bytes, clusters counted from the volume's
// first byte.
struct NtfsBootSector {
  std::uint32_t BytesPerSector = 0;  // 512 .. 4096, a power of two
  std::uint32_t ClusterSize = 0;     // up to 2 MiB
  std::uint64_t SectorCount = 0;     // the volume's sectors, less the backup boot sector
  std::uint64_t MftCluster = 0;
  std::uint64_t MftMirrorCluster = 0;
  std::uint32_t RecordSize = 0;  // one MFT record, 256 .. 64 KiB
  std::uint64_t SerialNumber = 0;

  std::uint64_t volumeBytes() const;  // SectorCount × BytesPerSector, saturated
  std::uint64_t clusterCount() const;
};

// The geometry of `sector` when it is an NTFS boot sector with sound fields
// ("NTFS    " at byte 3, 55 AA, sizes in range, $MFT and its mirror inside
// the volume); nothing else. Reads only the 512 bytes given.
std::optional<NtfsBootSector> parseNtfsBootSector(std::span<const std::uint8_t, 512> sector);

}  // namespace FileSystems
