#pragma once

#include "FileSystems/Analyzers/BootSectorRecords.h"
#include "FileSystems/Analyzers/Component.h"

namespace FileSystems {

// An exFAT main boot sector (type 6) or its backup (type 7). Nothing is
// computed from the fields but the cluster size.
class ComponentExFATBootSector : public Component {
 public:
  ComponentExFATBootSector(std::uint64_t sector, const ExFATBootSector& bootSector, bool copy);

  std::uint64_t sectorCount() const { return FSectorCount; }
  std::uint32_t bytesPerSector() const { return FBytesPerSector; }
  std::uint32_t fatCount() const { return FFATCount; }
  std::uint32_t fatSectorCount() const { return FSectorsPerFAT; }
  std::uint32_t fatBeginSector(unsigned index) const { return FFirstFATSector + index * FSectorsPerFAT; }
  std::uint32_t dataBeginSector() const { return FDataBeginSector; }
  std::uint32_t clusterSize() const { return FClusterSize; }
  std::uint32_t clusterCount() const { return FClusterCount; }
  std::uint32_t rootDirBeginClusterIndex() const { return FRootDirClusterIndex; }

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
  std::uint32_t FDataBeginSector;
  std::uint32_t FClusterSize;
  std::uint32_t FClusterCount;
};

}  // namespace FileSystems
