#include "FileSystems/Analyzers/ComponentFAT32BootSector.h"

#include "FileSystems/Analyzers/ComponentFAT1XBootSector.h"
#include "Foundation/Log.h"

#include <ostream>

namespace FileSystems {

ComponentFAT32BootSector::ComponentFAT32BootSector(std::uint64_t sector, const FATBootSector& bootSector, bool copy)
    : Component(copy ? ctFAT32BootSectorCopy : ctFAT32BootSector) {
  setSingleSector(sector);
  FBytesPerSector = bootSector.bytesPerSector();
  FSectorCount = bootSector.sectorCount();
  FFATCount = bootSector.fatCount();
  FSectorsPerFAT = bootSector.sectorsPerFAT32();
  FSectorsPerCluster = bootSector.sectorsPerCluster();
  FFirstFATSector = bootSector.reservedSectorCount();
  FRootDirClusterIndex = bootSector.rootCluster();
  FBootSectorCopySectorIndex = bootSector.backupBootSector();
  FFSInformationSectorIndex = bootSector.fsInformationSector();
  FClusterSize = FBytesPerSector * FSectorsPerCluster;
  FClusterCount = fatClusterCount(FSectorCount, dataBeginSector(), FSectorsPerCluster);
}

void ComponentFAT32BootSector::print(std::ostream& stream) const {
  stream << "FAT32BS " << sectorRange() << ": FAT " << fatBeginSector(0) << " Data " << dataBeginSector()
         << " ClusterSize " << clusterSize() << " ClusterCount " << clusterCount() << " RootCluster "
         << rootDirBeginClusterIndex();
}

void ComponentFAT32BootSector::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "SectorRange", sectorRange());
  Log::logField(logger, "FBytesPerSector", FBytesPerSector);
  Log::logField(logger, "FSectorCount", FSectorCount);
  Log::logField(logger, "FFATCount", FFATCount);
  Log::logField(logger, "FSectorsPerFAT", FSectorsPerFAT);
  Log::logField(logger, "FSectorsPerCluster", FSectorsPerCluster);
  Log::logField(logger, "FFirstFATSector", FFirstFATSector);
  Log::logField(logger, "FRootDirClusterIndex", FRootDirClusterIndex);
  Log::logField(logger, "FBootSectorCopySectorIndex", FBootSectorCopySectorIndex);
  Log::logField(logger, "FFSInformationSectorIndex", FFSInformationSectorIndex);
  Log::logField(logger, "FClusterSize", FClusterSize);
  Log::logField(logger, "FClusterCount", FClusterCount);
}

}  // namespace FileSystems
