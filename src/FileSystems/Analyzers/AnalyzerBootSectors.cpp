#include "FileSystems/Analyzers/AnalyzerBootSectors.h"

#include "BlockIO/DataView.h"
#include "FileSystems/Analyzers/BootSectorRecords.h"
#include "FileSystems/Analyzers/ComponentFAT1XBootSector.h"
#include "FileSystems/Analyzers/ComponentExFATBootSector.h"
#include "FileSystems/Analyzers/ComponentFAT32BootSector.h"
#include "FileSystems/FAT32TableParser.h"
#include "FileSystems/FATTableEntries.h"
#include "Foundation/SaturatingMath.h"

#include <array>
#include <cstring>
#include <limits>

namespace FileSystems {

namespace {

using SectorCopy = std::array<std::uint8_t, kSectorBytes>;

bool isSectorSize(std::uint32_t bytesPerSector) {
  return bytesPerSector == 512 || bytesPerSector == 1024 || bytesPerSector == 2048 || bytesPerSector == 4096;
}

bool isClusterSectorCount(std::uint32_t sectorsPerCluster) {
  return sectorsPerCluster != 0 && sectorsPerCluster <= 128 && (sectorsPerCluster & (sectorsPerCluster - 1)) == 0;
}

// Sector `base` + `delta` in 512-byte sectors, or false when it does not fit.
bool addSectors(std::uint64_t base, std::uint64_t delta, std::uint64_t& result) {
  const auto sum = Utils::checkedAdd(base, delta);
  if (!sum) return false;
  result = *sum;
  return true;
}

// True when the 512 bytes at sector `fatSector` start an allocation table of
// the kind that isFirstSector judges.
bool tableStartsAt(Utils::DataView* view, std::uint64_t fatSector, bool (*isFirstSector)(const std::uint8_t*)) {
  if (view == nullptr) return false;
  const std::uint8_t* bytes = FATTable::readSector(*view, fatSector);
  return bytes != nullptr && isFirstSector(bytes);
}

// The backup at `backupSector` matches the boot sector byte for byte.
bool backupMatches(Utils::DataView* view, std::uint64_t backupSector, const SectorCopy& bootSector) {
  if (view == nullptr) return false;
  const std::uint8_t* bytes = FATTable::readSector(*view, backupSector);
  return bytes != nullptr && std::memcmp(bytes, bootSector.data(), kSectorBytes) == 0;
}

// Whether the boot sector at sectorIndex, whose backup lies `backupDistance`
// sectors on and whose table begins `fatDistance` sectors on (both in
// 512-byte sectors), is rather the backup of a main boot sector
// backupDistance sectors earlier: the table is missing where this sector puts
// it and present where the main one would put it. mainSector gets its index.
bool isBackupOfLostMain(Utils::DataView* view, std::uint64_t sectorIndex, std::uint64_t backupDistance,
                        std::uint64_t fatDistance, bool (*isFirstSector)(const std::uint8_t*),
                        std::uint64_t& mainSector) {
  if (backupDistance == 0 || sectorIndex < backupDistance) return false;
  const std::uint64_t candidate = sectorIndex - backupDistance;
  std::uint64_t fatHere = 0;
  std::uint64_t fatThere = 0;
  if (!addSectors(sectorIndex, fatDistance, fatHere) || !addSectors(candidate, fatDistance, fatThere)) return false;
  if (tableStartsAt(view, fatHere, isFirstSector) || !tableStartsAt(view, fatThere, isFirstSector)) return false;
  mainSector = candidate;
  return true;
}

}  // namespace

std::unique_ptr<Component> AnalyzerFAT1XBootSector::analyze(const std::uint8_t* sector, std::uint64_t sectorIndex,
                                                            Utils::DataView*) {
  if (sector == nullptr) return nullptr;
  const FATBootSector bootSector(sector);
  if (!bootSector.hasSignature()) return nullptr;
  const bool fat12 = bootSector.fat1XTypeIs("FAT12   ");
  if (!fat12 && !bootSector.fat1XTypeIs("FAT16   ")) return nullptr;

  const std::uint32_t bytesPerSector = bootSector.bytesPerSector();
  const std::uint32_t sectorsPerCluster = bootSector.sectorsPerCluster();
  const std::uint32_t reserved = bootSector.reservedSectorCount();
  if (!isSectorSize(bytesPerSector) || !isClusterSectorCount(sectorsPerCluster)) return nullptr;
  if (reserved < 1 || reserved > 128) return nullptr;
  const std::uint32_t clusterSize = bytesPerSector * sectorsPerCluster;
  if (clusterSize < 512 || clusterSize > (fat12 ? 4096u : 65536u)) return nullptr;

  if (fat12) return std::make_unique<ComponentFAT12BootSector>(sectorIndex, bootSector);
  return std::make_unique<ComponentFAT16BootSector>(sectorIndex, bootSector);
}

std::unique_ptr<Component> AnalyzerFAT32BootSector::analyze(const std::uint8_t* sector, std::uint64_t sectorIndex,
                                                            Utils::DataView* view) {
  if (sector == nullptr) return nullptr;
  const FATBootSector bootSector(sector);
  if (!bootSector.hasSignature() || !bootSector.fat32TypeIsFAT32()) return nullptr;

  const std::uint32_t bytesPerSector = bootSector.bytesPerSector();
  const std::uint32_t sectorsPerCluster = bootSector.sectorsPerCluster();
  const std::uint32_t reserved = bootSector.reservedSectorCount();
  if (!isSectorSize(bytesPerSector) || !isClusterSectorCount(sectorsPerCluster)) return nullptr;
  const std::uint32_t clusterSize = bytesPerSector * sectorsPerCluster;
  if (clusterSize < 512 || clusterSize > 65536) return nullptr;
  if (reserved < 1 || reserved > 32768) return nullptr;

  // Later reads may invalidate the view's pointer: work on a copy.
  SectorCopy copy;
  std::memcpy(copy.data(), sector, kSectorBytes);
  const FATBootSector own(copy.data());
  // Field 50 and the reserved count are in the file system's own sectors.
  const std::uint64_t ratio = bytesPerSector / kSectorBytes;
  const std::uint64_t backupDistance = std::uint64_t{own.backupBootSector()} * ratio;

  if (backupDistance != 0) {
    std::uint64_t backupSector = 0;
    if (addSectors(sectorIndex, backupDistance, backupSector) && backupMatches(view, backupSector, copy)) {
      auto main = std::make_unique<ComponentFAT32BootSector>(sectorIndex, own, false);
      main->addRelatedComponent(std::make_unique<ComponentFAT32BootSector>(backupSector, own, true));
      return main;
    }
    std::uint64_t mainSector = 0;
    if (isBackupOfLostMain(view, sectorIndex, backupDistance, std::uint64_t{reserved} * ratio,
                           FAT32TableParser::isFirstSector, mainSector)) {
      auto main = std::make_unique<ComponentFAT32BootSector>(mainSector, own, false);
      main->addRelatedComponent(std::make_unique<ComponentFAT32BootSector>(sectorIndex, own, true));
      return main;
    }
  }
  return std::make_unique<ComponentFAT32BootSector>(sectorIndex, own, false);
}

std::unique_ptr<Component> AnalyzerExFATBootSector::analyze(const std::uint8_t* sector, std::uint64_t sectorIndex,
                                                            Utils::DataView* view) {
  if (sector == nullptr) return nullptr;
  const ExFATBootSector bootSector(sector);
  if (!bootSector.hasSignature() || !bootSector.nameIsExFAT() || !bootSector.mustBeZeroIsZero()) return nullptr;
  const std::uint32_t bytesPerSector = bootSector.bytesPerSector();
  if (bytesPerSector < 512 || bytesPerSector > 4096) return nullptr;
  const std::uint32_t clusterSize = bytesPerSector * bootSector.sectorsPerCluster();  // 32 bits: wraps to 0
  if (clusterSize < 512 || clusterSize > 32u * 1024 * 1024) return nullptr;

  SectorCopy copy;
  std::memcpy(copy.data(), sector, kSectorBytes);
  const ExFATBootSector own(copy.data());
  // The backup boot sector is the file system's own sector 12.
  const std::uint64_t ratio = bytesPerSector / kSectorBytes;
  const std::uint64_t backupDistance = 12 * ratio;

  std::uint64_t backupSector = 0;
  if (addSectors(sectorIndex, backupDistance, backupSector) && backupMatches(view, backupSector, copy)) {
    auto main = std::make_unique<ComponentExFATBootSector>(sectorIndex, own, false);
    main->addRelatedComponent(std::make_unique<ComponentExFATBootSector>(backupSector, own, true));
    return main;
  }
  std::uint64_t mainSector = 0;
  if (isBackupOfLostMain(view, sectorIndex, backupDistance, std::uint64_t{own.fatOffset()} * ratio,
                         ExFATTableParser::isFirstSector, mainSector)) {
    auto main = std::make_unique<ComponentExFATBootSector>(mainSector, own, false);
    main->addRelatedComponent(std::make_unique<ComponentExFATBootSector>(sectorIndex, own, true));
    return main;
  }
  return std::make_unique<ComponentExFATBootSector>(sectorIndex, own, false);
}

}  // namespace FileSystems
