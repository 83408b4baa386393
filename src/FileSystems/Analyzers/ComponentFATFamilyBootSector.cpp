#include "FileSystems/Analyzers/ComponentFATFamilyBootSector.h"

#include "Foundation/Log.h"

#include <ostream>

namespace FileSystems {

ComponentFATFamilyBootSector::ComponentFATFamilyBootSector(std::uint32_t type, const char* tag, std::uint64_t sector,
                                                           const Geometry& geometry)
    : Component(type),
      FTag(tag),
      FGeometry(geometry),
      FClusterSize(geometry.bytesPerSector * geometry.sectorsPerCluster) {
  setSingleSector(sector);
}

void ComponentFATFamilyBootSector::setLayout(std::uint32_t dataBeginSector, std::uint32_t clusterCount,
                                             std::optional<std::uint32_t> rootArea,
                                             std::optional<std::uint32_t> rootCluster) {
  FDataBeginSector = dataBeginSector;
  FClusterCount = clusterCount;
  FRootArea = rootArea;
  FRootCluster = rootCluster;
}

void ComponentFATFamilyBootSector::print(std::ostream& stream) const {
  stream << FTag << sectorRange() << ": FAT " << fatBeginSector(0);
  if (FRootArea) stream << " Root " << *FRootArea;
  stream << " Data " << dataBeginSector() << " ClusterSize " << clusterSize() << " ClusterCount " << clusterCount();
  if (FRootCluster) stream << " RootCluster " << *FRootCluster;
}

void ComponentFATFamilyBootSector::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "SectorRange", sectorRange());
  Log::logField(logger, "FBytesPerSector", FGeometry.bytesPerSector);
  Log::logField(logger, "FSectorCount", FGeometry.sectorCount);
  Log::logField(logger, "FFATCount", FGeometry.fatCount);
  Log::logField(logger, "FSectorsPerFAT", FGeometry.sectorsPerFAT);
  Log::logField(logger, "FSectorsPerCluster", FGeometry.sectorsPerCluster);
  Log::logField(logger, "FFirstFATSector", FGeometry.firstFATSector);
  logOwnFields(logger);
  Log::logField(logger, "FClusterSize", FClusterSize);
  Log::logField(logger, "FClusterCount", FClusterCount);
}

}  // namespace FileSystems
