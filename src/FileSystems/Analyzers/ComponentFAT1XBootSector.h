#pragma once

#include "FileSystems/Analyzers/BootSectorRecords.h"
#include "FileSystems/Analyzers/ComponentFATFamilyBootSector.h"

namespace FileSystems {

// A FAT12 or FAT16 boot sector's geometry. The caller must have checked
// bytes per sector and sectors per cluster (nonzero): nothing is validated.
class ComponentFAT1XBootSector : public ComponentFATFamilyBootSector {
 public:
  std::uint32_t rootDirBeginSector() const { return fatBeginSector(0) + fatCount() * fatSectorCount(); }
  std::uint32_t rootDirSectorCount() const { return FRootDirSectorCount; }

 protected:
  ComponentFAT1XBootSector(std::uint32_t type, const char* tag, std::uint64_t sector, const FATBootSector& bootSector);
  void logOwnFields(Log::ObjectLogger& logger) const override;

 private:
  std::uint32_t FRootDirSectorCount;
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
