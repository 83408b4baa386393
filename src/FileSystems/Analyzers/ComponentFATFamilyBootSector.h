#pragma once

#include "FileSystems/Analyzers/Component.h"

#include <cstdint>
#include <optional>

namespace FileSystems {

// What FAT12, FAT16, FAT32 and exFAT boot sectors share: the geometry of the
// allocation tables and the data area, one print line and one log record.
// Sector numbers other than the sector range are the file system's own
// sectors counted from the boot sector. Nothing is validated.
class ComponentFATFamilyBootSector : public Component {
 public:
  std::uint64_t sectorCount() const { return FGeometry.sectorCount; }
  std::uint32_t bytesPerSector() const { return FGeometry.bytesPerSector; }
  std::uint32_t fatCount() const { return FGeometry.fatCount; }
  std::uint32_t fatSectorCount() const { return FGeometry.sectorsPerFAT; }
  std::uint32_t fatBeginSector(unsigned index) const {
    return FGeometry.firstFATSector + index * FGeometry.sectorsPerFAT;
  }
  std::uint32_t dataBeginSector() const { return FDataBeginSector; }
  std::uint32_t clusterSize() const { return FClusterSize; }
  std::uint32_t clusterCount() const { return FClusterCount; }

  // "<tag><sectors>: FAT f [Root r] Data d ClusterSize s ClusterCount n [RootCluster c]".
  void print(std::ostream& stream) const override;
  // The shared fields in the boot sector's order, the kind's own fields
  // (logOwnFields) after the first FAT's sector.
  void log(Log::ObjectLogger& logger) const override;

 protected:
  struct Geometry {
    std::uint32_t bytesPerSector = 0;
    std::uint64_t sectorCount = 0;
    std::uint32_t fatCount = 0;
    std::uint32_t sectorsPerFAT = 0;
    std::uint32_t sectorsPerCluster = 0;
    std::uint32_t firstFATSector = 0;
  };

  ComponentFATFamilyBootSector(std::uint32_t type, const char* tag, std::uint64_t sector, const Geometry& geometry);

  // Set by the kind's constructor, which knows where its data area begins
  // and how it counts clusters. rootArea: the FAT12/16 root directory's first
  // sector; rootCluster: the FAT32/exFAT root directory's first cluster.
  void setLayout(std::uint32_t dataBeginSector, std::uint32_t clusterCount, std::optional<std::uint32_t> rootArea,
                 std::optional<std::uint32_t> rootCluster);
  virtual void logOwnFields(Log::ObjectLogger& logger) const = 0;

 private:
  const char* FTag;
  Geometry FGeometry;
  std::uint32_t FClusterSize;
  std::uint32_t FDataBeginSector = 0;
  std::uint32_t FClusterCount = 0;
  std::optional<std::uint32_t> FRootArea;
  std::optional<std::uint32_t> FRootCluster;
};

}  // namespace FileSystems
