#pragma once

#include "FileSystems/Analyzers/BootSectorRecords.h"
#include "FileSystems/Analyzers/Component.h"

namespace FileSystems {

// A FAT12 or FAT16 boot sector's geometry. Sector numbers and counts other
// than the sector range are the file system's own sectors (bytesPerSector()
// bytes each) counted from the boot sector. The caller must have checked
// bytes per sector and sectors per cluster (nonzero): nothing is validated.
class ComponentFAT1XBootSector : public Component {
 public:
  std::uint64_t sectorCount() const { return FSectorCount; }
  std::uint32_t bytesPerSector() const { return FBytesPerSector; }
  std::uint32_t fatCount() const { return FFATCount; }
  std::uint32_t fatSectorCount() const { return FSectorsPerFAT; }
  std::uint32_t fatBeginSector(unsigned index) const { return FFirstFATSector + index * FSectorsPerFAT; }
  std::uint32_t rootDirBeginSector() const { return FFirstFATSector + FFATCount * FSectorsPerFAT; }
  std::uint32_t rootDirSectorCount() const { return FRootDirSectorCount; }
  std::uint32_t dataBeginSector() const { return rootDirBeginSector() + FRootDirSectorCount; }
  std::uint32_t clusterSize() const { return FClusterSize; }
  std::uint32_t clusterCount() const { return FClusterCount; }

  void print(std::ostream& stream) const override;
  void log(Log::ObjectLogger& logger) const override;

 protected:
  ComponentFAT1XBootSector(std::uint32_t type, const char* tag, std::uint64_t sector, const FATBootSector& bootSector);

 private:
  const char* FTag;
  std::uint32_t FBytesPerSector;
  std::uint64_t FSectorCount;
  std::uint32_t FFATCount;
  std::uint32_t FSectorsPerFAT;
  std::uint32_t FSectorsPerCluster;
  std::uint32_t FFirstFATSector;
  std::uint32_t FRootDirSectorCount;
  std::uint32_t FClusterSize;
  std::uint32_t FClusterCount;
};

class ComponentFAT12BootSector : public ComponentFAT1XBootSector {
 public:
  ComponentFAT12BootSector(std::uint64_t sector, const FATBootSector& bootSector)
      : ComponentFAT1XBootSector(ctFAT12BootSector, "FAT12BS ", sector, bootSector) {}
};

class ComponentFAT16BootSector : public ComponentFAT1XBootSector {
 public:
  ComponentFAT16BootSector(std::uint64_t sector, const FATBootSector& bootSector)
      : ComponentFAT1XBootSector(ctFAT16BootSector, "FAT16BS ", sector, bootSector) {}
};

// Cluster count of a FAT boot sector: (sectors - data begin) / sectors per
// cluster, the difference in 64 bits, the quotient's low 32 bits.
std::uint32_t fatClusterCount(std::uint64_t sectorCount, std::uint32_t dataBeginSector,
                              std::uint32_t sectorsPerCluster);

}  // namespace FileSystems
