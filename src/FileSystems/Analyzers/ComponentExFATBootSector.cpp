#include "FileSystems/Analyzers/ComponentExFATBootSector.h"

#include "Foundation/Log.h"

namespace FileSystems {

ComponentExFATBootSector::ComponentExFATBootSector(std::uint64_t sector, const ExFATBootSector& bootSector, bool copy)
    : ComponentFATFamilyBootSector(copy ? ctExFATBootSectorCopy : ctExFATBootSector, "ExFATBS ", sector,
                                   {bootSector.bytesPerSector(), bootSector.volumeLength(), bootSector.fatCount(),
                                    bootSector.fatLength(), bootSector.sectorsPerCluster(), bootSector.fatOffset()}),
      FRootDirClusterIndex(bootSector.rootCluster()),
      FBootSectorCopySectorIndex(copy ? 0 : 12) {
  setLayout(bootSector.clusterHeapOffset(), bootSector.clusterCount(), std::nullopt, FRootDirClusterIndex);
}

void ComponentExFATBootSector::logOwnFields(Log::ObjectLogger& logger) const {
  Log::logField(logger, "FRootDirClusterIndex", FRootDirClusterIndex);
  Log::logField(logger, "FBootSectorCopySectorIndex", FBootSectorCopySectorIndex);
}

}  // namespace FileSystems
