#pragma once

#include "BlockIO/Extent.h"

#include <cstdint>
#include <iosfwd>
#include <vector>

namespace VolumeSystems {

// The partition-table formats; a new one gets a row in the detection table
// (VolumeSystemDetection.cpp) too.
enum EVolumeSystem : std::uint32_t {
  vsUnknown = 0,
  vsMBR = 1,  // the PC partition table, with the EBR chains of its extended partitions
  vsGPT = 2,  // the GUID partition table behind its protective MBR
};

// "Unknown", "MBR", "GPT"; "<Unknown>" for a value outside the type.
const char* volumeSystemName(EVolumeSystem format);
std::ostream& operator<<(std::ostream& stream, EVolumeSystem format);

// One volume a volume system lists. Sectors are absolute 512-byte sectors of
// the view the system was read from.
struct VolumeInfo {
  Utils::Extent Sectors;          // never empty
  std::uint32_t Type = 0;         // MBR: the partition type byte; GPT: 0 (its type GUID is in its entry)
  bool Active = false;            // MBR: the boot flag
  std::uint64_t TableSector = 0;  // the sector whose table lists it (MBR, EBR, the GPT header taken)
};

// A partition table as read: the volumes it lists, in table order, and the
// sectors its own structures take. Reads nothing once made; the readers of
// each format build it (MbrVolumeSystem::read) from hostile bytes, bounded.
class VolumeSystem {
 public:
  virtual ~VolumeSystem();
  VolumeSystem(const VolumeSystem&) = delete;
  VolumeSystem& operator=(const VolumeSystem&) = delete;

  virtual EVolumeSystem format() const = 0;
  // Where the system's first structure lies (the MBR's sector).
  std::uint64_t firstSector() const { return FFirstSector; }
  // The volumes: an entry that only holds others (an MBR's extended
  // partition) or covers no sector is none.
  const std::vector<VolumeInfo>& volumes() const { return FVolumes; }
  // The sectors of the system's own structures (the MBR and its EBRs), in
  // the order they were read.
  const std::vector<Utils::Extent>& tableSectors() const { return FTableSectors; }

 protected:
  explicit VolumeSystem(std::uint64_t firstSector) : FFirstSector(firstSector) {}

  std::uint64_t FFirstSector;
  std::vector<VolumeInfo> FVolumes;
  std::vector<Utils::Extent> FTableSectors;
};

}  // namespace VolumeSystems
