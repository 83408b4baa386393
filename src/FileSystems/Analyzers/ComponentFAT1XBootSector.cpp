#include "FileSystems/Analyzers/ComponentFAT1XBootSector.h"

#include "Foundation/Log.h"

#include <ostream>

namespace FileSystems {

std::uint32_t fatClusterCount(std::uint64_t sectorCount, std::uint32_t dataBeginSector,
                              std::uint32_t sectorsPerCluster) {
  if (sectorsPerCluster == 0) return 0;
  return static_cast<std::uint32_t>((sectorCount - dataBeginSector) / sectorsPerCluster);
}

ComponentFAT1XBootSector::ComponentFAT1XBootSector(std::uint32_t type, const char* tag, std::uint64_t sector,
                                                   const FATBootSector& bootSector)
    : Component(type), FTag(tag) {
  setSingleSector(sector);
  FBytesPerSector = bootSector.bytesPerSector();
  FSectorCount = bootSector.sectorCount();
  FFATCount = bootSector.fatCount();
  FSectorsPerFAT = bootSector.sectorsPerFAT16();
  FSectorsPerCluster = bootSector.sectorsPerCluster();
  FFirstFATSector = bootSector.reservedSectorCount();
  // Rounded up, as FAT itself counts them: a partial last sector of
  // root entries still occupies a whole sector before the data area.
  FRootDirSectorCount =
      FBytesPerSector == 0
          ? 0
          : static_cast<std::uint32_t>((std::uint64_t{bootSector.rootEntryCount()} * 32 + FBytesPerSector - 1) /
                                       FBytesPerSector);
  FClusterSize = FBytesPerSector * FSectorsPerCluster;
  FClusterCount = fatClusterCount(FSectorCount, dataBeginSector(), FSectorsPerCluster);
}

void ComponentFAT1XBootSector::print(std::ostream& stream) const {
  stream << FTag << sectorRange() << ": FAT " << fatBeginSector(0) << " Root " << rootDirBeginSector() << " Data "
         << dataBeginSector() << " ClusterSize " << clusterSize() << " ClusterCount " << clusterCount();
}

void ComponentFAT1XBootSector::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "SectorRange", sectorRange());
  Log::logField(logger, "FBytesPerSector", FBytesPerSector);
  Log::logField(logger, "FSectorCount", FSectorCount);
  Log::logField(logger, "FFATCount", FFATCount);
  Log::logField(logger, "FSectorsPerFAT", FSectorsPerFAT);
  Log::logField(logger, "FSectorsPerCluster", FSectorsPerCluster);
  Log::logField(logger, "FFirstFATSector", FFirstFATSector);
  Log::logField(logger, "FRootDirSectorCount", FRootDirSectorCount);
  Log::logField(logger, "FClusterSize", FClusterSize);
  Log::logField(logger, "FClusterCount", FClusterCount);
}

}  // namespace FileSystems
