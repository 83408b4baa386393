#include "FileSystems/Analyzers/AnalyzerFATDirectory.h"

#include "FileSystems/Analyzers/ComponentTables.h"
#include "FileSystems/FATDirectoryEntryChecks.h"
#include "FileSystems/FATTableEntries.h"
#include "Foundation/SaturatingMath.h"

#include <limits>

namespace FileSystems {

namespace {

const std::uint8_t* sectorAt(Utils::DataView* view, std::uint64_t sectorIndex, std::uint64_t offset) {
  const auto sector = Utils::checkedAdd(sectorIndex, offset);
  if (view == nullptr || !sector) return nullptr;
  return FATTable::readSector(*view, *sector);
}

}  // namespace

std::unique_ptr<Component> AnalyzerFATDirectory::analyze(const std::uint8_t* sector, std::uint64_t sectorIndex,
                                                         Utils::DataView* view) {
  if (sector == nullptr) return nullptr;
  const EFATSectorKind kind = FParser.parse(sector, true);
  if (kind == fskNotDirectory || kind == fskEmpty) return nullptr;

  const bool start = kind == fskRootStart || kind == fskSubdirectoryStart;
  const bool root = kind == fskRootStart;
  std::uint32_t ownCluster = 0;
  if (start && FParser.currentDirectoryIndex() >= 0)
    ownCluster = directoryEntryClusterValue(FParser.entries()[static_cast<std::size_t>(FParser.currentDirectoryIndex())]);
  std::uint32_t highCluster = FParser.highClusterIndex();
  std::uint32_t highClusterSize = FParser.highClusterFileSize();
  std::vector<FATDirectoryEntry> entries;
  entries.swap(FParser.entries());

  // The walk: directory sectors of kind 4 belong to the run; an empty sector
  // ends it and lets the tail follow; anything else ends it without a tail.
  std::uint32_t valid = 1;
  bool endedEmpty = false;
  for (; valid < kMaxSectors; ++valid) {
    const std::uint8_t* next = sectorAt(view, sectorIndex, valid);
    if (next == nullptr) {
      endedEmpty = true;
      break;
    }
    const EFATSectorKind nextKind = FParser.parse(next, true);
    if (nextKind == fskNotDirectory) break;
    if (nextKind == fskEmpty) {
      endedEmpty = true;
      break;
    }
    if (FParser.highClusterIndex() > highCluster) {
      highCluster = FParser.highClusterIndex();
      highClusterSize = FParser.highClusterFileSize();
    }
    if (nextKind != fskDirectory) break;  // the start of another directory
  }

  // The tail: empty sectors up to the next multiple of 128 sectors.
  std::uint32_t zero = 0;
  if (endedEmpty) {
    const std::uint32_t limit = (valid + 127) / 128 * 128;
    for (std::uint32_t at = valid; at < limit; ++at, ++zero) {
      const std::uint8_t* next = sectorAt(view, sectorIndex, at);
      if (next == nullptr || FParser.parse(next, false) != fskEmpty) break;
    }
  }
  return std::make_unique<ComponentFATDirectory>(sectorIndex, valid, zero, entries, start, ownCluster, root,
                                                 highCluster, highClusterSize);
}

}  // namespace FileSystems
