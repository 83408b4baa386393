#include "FileSystems/Analyzers/ComponentFAT32BootSector.h"

#include "FileSystems/Analyzers/ComponentFAT1XBootSector.h"
#include "Foundation/Log.h"

namespace FileSystems {

ComponentFAT32BootSector::ComponentFAT32BootSector(std::uint64_t sector, const FATBootSector& bootSector, bool copy)
    : ComponentFATFamilyBootSector(
          copy ? ctFAT32BootSectorCopy : ctFAT32BootSector, "FAT32BS ", sector,
          {bootSector.bytesPerSector(), bootSector.sectorCount(), bootSector.fatCount(), bootSector.sectorsPerFAT32(),
           bootSector.sectorsPerCluster(), bootSector.reservedSectorCount()}),
      FRootDirClusterIndex(bootSector.rootCluster()),
      FBootSectorCopySectorIndex(bootSector.backupBootSector()),
      FFSInformationSectorIndex(bootSector.fsInformationSector()) {
  const std::uint32_t dataBegin = fatBeginSector(0) + fatCount() * fatSectorCount();
  setLayout(dataBegin, fatClusterCount(sectorCount(), dataBegin, bootSector.sectorsPerCluster()), std::nullopt,
            FRootDirClusterIndex);
}

void ComponentFAT32BootSector::logOwnFields(Log::ObjectLogger& logger) const {
  Log::logField(logger, "FRootDirClusterIndex", FRootDirClusterIndex);
  Log::logField(logger, "FBootSectorCopySectorIndex", FBootSectorCopySectorIndex);
  Log::logField(logger, "FFSInformationSectorIndex", FFSInformationSectorIndex);
}

}  // namespace FileSystems
