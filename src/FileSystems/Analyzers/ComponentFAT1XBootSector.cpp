#include "FileSystems/Analyzers/ComponentFAT1XBootSector.h"

#include "Foundation/Log.h"

namespace FileSystems {

std::uint32_t fatClusterCount(std::uint64_t sectorCount, std::uint32_t dataBeginSector,
                              std::uint32_t sectorsPerCluster) {
  if (sectorsPerCluster == 0) return 0;
  return static_cast<std::uint32_t>((sectorCount - dataBeginSector) / sectorsPerCluster);
}

ComponentFAT1XBootSector::ComponentFAT1XBootSector(std::uint32_t type, const char* tag, std::uint64_t sector,
                                                   const FATBootSector& bootSector)
    : ComponentFATFamilyBootSector(
          type, tag, sector,
          {bootSector.bytesPerSector(), bootSector.sectorCount(), bootSector.fatCount(), bootSector.sectorsPerFAT16(),
           bootSector.sectorsPerCluster(), bootSector.reservedSectorCount()}) {
  const std::uint32_t bytesPerSector = bootSector.bytesPerSector();
  // Rounded up, as FAT itself counts them: a partial last sector of
  // root entries still occupies a whole sector before the data area.
  FRootDirSectorCount =
      bytesPerSector == 0
          ? 0
          : static_cast<std::uint32_t>((std::uint64_t{bootSector.rootEntryCount()} * 32 + bytesPerSector - 1) /
                                       bytesPerSector);
  const std::uint32_t dataBegin = rootDirBeginSector() + FRootDirSectorCount;
  setLayout(dataBegin, fatClusterCount(sectorCount(), dataBegin, bootSector.sectorsPerCluster()), rootDirBeginSector(),
            std::nullopt);
}

void ComponentFAT1XBootSector::logOwnFields(Log::ObjectLogger& logger) const {
  Log::logField(logger, "FRootDirSectorCount", FRootDirSectorCount);
}

}  // namespace FileSystems
