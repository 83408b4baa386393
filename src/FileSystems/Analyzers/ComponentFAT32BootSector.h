#pragma once

#include "FileSystems/Analyzers/BootSectorRecords.h"
#include "FileSystems/Analyzers/Component.h"

namespace FileSystems {

// A FAT32 boot sector (type 3) or its backup (type 4, the copy flag); the
// exFAT one is in ComponentExFATBootSector.h. Sector
// numbers other than the sector range are the file system's own sectors
// counted from the boot sector. The caller must have checked sectors per
// cluster (nonzero).
class ComponentFAT32BootSector : public Component {
 public:
  ComponentFAT32BootSector(std::uint64_t sector, const FATBootSector& bootSector, bool copy);

  std::uint64_t sectorCount() const { return FSectorCount; }
  std::uint32_t bytesPerSector() const { return FBytesPerSector; }
  std::uint32_t fatCount() const { return FFATCount; }
  std::uint32_t fatSectorCount() const { return FSectorsPerFAT; }
  std::uint32_t fatBeginSector(unsigned index) const { return FFirstFATSector + index * FSectorsPerFAT; }
  std::uint32_t dataBeginSector() const { return fatBeginSector(0) + FFATCount * FSectorsPerFAT; }
  std::uint32_t clusterSize() const { return FClusterSize; }
  std::uint32_t clusterCount() const { return FClusterCount; }
  std::uint32_t rootDirBeginClusterIndex() const { return FRootDirClusterIndex; }
  std::uint32_t bootSectorCopySectorIndex() const { return FBootSectorCopySectorIndex; }
  std::uint32_t fsInformationSectorIndex() const { return FFSInformationSectorIndex; }

  void print(std::ostream& stream) const override;
  void log(Log::ObjectLogger& logger) const override;

 private:
  std::uint32_t FBytesPerSector;
  std::uint64_t FSectorCount;
  std::uint32_t FFATCount;
  std::uint32_t FSectorsPerFAT;
  std::uint32_t FSectorsPerCluster;
  std::uint32_t FFirstFATSector;
  std::uint32_t FRootDirClusterIndex;
  std::uint32_t FBootSectorCopySectorIndex;
  std::uint32_t FFSInformationSectorIndex;
  std::uint32_t FClusterSize;
  std::uint32_t FClusterCount;
};

}  // namespace FileSystems
