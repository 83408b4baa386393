#pragma once

#include "FileSystems/Analyzers/BootSectorRecords.h"
#include "FileSystems/Analyzers/ComponentFATFamilyBootSector.h"

namespace FileSystems {

// A FAT32 boot sector (type 3) or its backup (type 4, the copy flag); the
// exFAT one is in ComponentExFATBootSector.h. Sector
// numbers other than the sector range are the file system's own sectors
// counted from the boot sector. The caller must have checked sectors per
// cluster (nonzero).
class ComponentFAT32BootSector : public ComponentFATFamilyBootSector {
 public:
  ComponentFAT32BootSector(std::uint64_t sector, const FATBootSector& bootSector, bool copy);

  std::uint32_t rootDirBeginClusterIndex() const { return FRootDirClusterIndex; }
  std::uint32_t bootSectorCopySectorIndex() const { return FBootSectorCopySectorIndex; }
  std::uint32_t fsInformationSectorIndex() const { return FFSInformationSectorIndex; }

 protected:
  void logOwnFields(Log::ObjectLogger& logger) const override;

 private:
  std::uint32_t FRootDirClusterIndex;
  std::uint32_t FBootSectorCopySectorIndex;
  std::uint32_t FFSInformationSectorIndex;
};

}  // namespace FileSystems
