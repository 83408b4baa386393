#include "FileSystems/Analyzers/ComponentExFATBootSector.h"

#include "Foundation/Log.h"

#include <ostream>

namespace FileSystems {

ComponentExFATBootSector::ComponentExFATBootSector(std::uint64_t sector, const ExFATBootSector& bootSector, bool copy)
    : Component(copy ? ctExFATBootSectorCopy : ctExFATBootSector) {
  setSingleSector(sector);
  FBytesPerSector = bootSector.bytesPerSector();
  FSectorCount = bootSector.volumeLength();
  FFATCount = bootSector.fatCount();
  FSectorsPerFAT = bootSector.fatLength();
  FSectorsPerCluster = bootSector.sectorsPerCluster();
  FFirstFATSector = bootSector.fatOffset();
  FRootDirClusterIndex = bootSector.rootCluster();
  FBootSectorCopySectorIndex = copy ? 0 : 12;
  FDataBeginSector = bootSector.clusterHeapOffset();
  FClusterSize = FBytesPerSector * FSectorsPerCluster;
  FClusterCount = bootSector.clusterCount();
}

void ComponentExFATBootSector::print(std::ostream& stream) const {
  stream << "ExFATBS " << sectorRange() << ": FAT " << fatBeginSector(0) << " Data " << dataBeginSector()
         << " ClusterSize " << clusterSize() << " ClusterCount " << clusterCount() << " RootCluster "
         << rootDirBeginClusterIndex();
}

void ComponentExFATBootSector::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "SectorRange", sectorRange());
  Log::logField(logger, "FBytesPerSector", FBytesPerSector);
  Log::logField(logger, "FSectorCount", FSectorCount);
  Log::logField(logger, "FFATCount", FFATCount);
  Log::logField(logger, "FSectorsPerFAT", FSectorsPerFAT);
  Log::logField(logger, "FSectorsPerCluster", FSectorsPerCluster);
  Log::logField(logger, "FFirstFATSector", FFirstFATSector);
  Log::logField(logger, "FRootDirClusterIndex", FRootDirClusterIndex);
  Log::logField(logger, "FBootSectorCopySectorIndex", FBootSectorCopySectorIndex);
  Log::logField(logger, "FClusterSize", FClusterSize);
  Log::logField(logger, "FClusterCount", FClusterCount);
}

}  // namespace FileSystems
