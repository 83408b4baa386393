#include "FileSystems/Analyzers/ComponentTables.h"

#include "Foundation/Log.h"
#include "Foundation/SaturatingMath.h"

#include <limits>
#include <ostream>

namespace FileSystems {

namespace {

// [begin, begin + length), the end held at the 64-bit limit.
Utils::Extent rangeOf(std::uint64_t begin, std::uint64_t length) {
  return Utils::Extent(begin, Utils::satAdd(begin, length));
}

}  // namespace

ComponentFAT1XTable::ComponentFAT1XTable(std::uint32_t type, const char* tag, std::uint64_t firstSector)
    : Component(type), FTag(tag), FFirstSector(firstSector) {
  setSingleSector(firstSector);
}

void ComponentFAT1XTable::addTable(std::vector<std::uint16_t>& entries) {
  // The parser reserves room for a whole table; a level-2 scan keeps
  // thousands of short candidates, each holding only what it read.
  entries.shrink_to_fit();
  FTables.push_back(std::make_unique<std::vector<std::uint16_t>>(std::move(entries)));
  entries.clear();
  const std::uint64_t perCopy = sectorsForEntries(FTables.front()->size());
  // At most a few hundred copies of a table that itself fits 32 bits: no overflow.
  setSectorRange(rangeOf(FFirstSector, FTables.size() * perCopy));
}

std::uint32_t ComponentFAT1XTable::sectorsPerFAT() const {
  if (FTables.empty()) return 0;
  return static_cast<std::uint32_t>(sectorRange().size() / FTables.size());
}

void ComponentFAT1XTable::print(std::ostream& stream) const {
  stream << FTag << sectorRange() << ": FATCount " << fatCount() << " FATSectors " << sectorsPerFAT();
}

void ComponentFAT1XTable::log(Log::ObjectLogger& logger) const { Log::logField(logger, "SectorRange", sectorRange()); }

ComponentFAT32XTable::ComponentFAT32XTable(std::uint32_t type, const char* tag, std::uint64_t firstSector,
                                           std::uint32_t sectorsPerFAT, std::uint32_t fatCount)
    : Component(type), FTag(tag), FSectorsPerFAT(sectorsPerFAT), FFATCount(fatCount) {
  setSectorRange(rangeOf(firstSector, static_cast<std::uint32_t>(sectorsPerFAT * fatCount)));
}

void ComponentFAT32XTable::print(std::ostream& stream) const {
  stream << FTag << sectorRange() << ": FATCount " << FFATCount << " FATSectors " << FSectorsPerFAT;
}

void ComponentFAT32XTable::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "SectorRange", sectorRange());
  Log::logField(logger, "FSectorsPerFAT", FSectorsPerFAT);
  Log::logField(logger, "FFATCount", FFATCount);
}

ComponentFATDirectory::ComponentFATDirectory(std::uint64_t firstSector, std::uint32_t validSectorCount,
                                             std::uint32_t zeroSectorCount, std::vector<FATDirectoryEntry>& entries,
                                             bool containsFirstSector, std::uint32_t selfReferenceClusterIndex,
                                             bool rootDirectory, std::uint32_t highClusterIndex,
                                             std::uint32_t highClusterFileSize)
    : Component(ctFATDirectory),
      FValidSectorCount(validSectorCount),
      FZeroSectorCount(zeroSectorCount),
      FSelfReferenceClusterIndex(selfReferenceClusterIndex),
      FHighClusterIndex(highClusterIndex),
      FHighClusterFileSize(highClusterFileSize),
      FContainsFirstSector(containsFirstSector),
      FRootDirectory(rootDirectory) {
  entries.clear();
  setSectorRange(rangeOf(firstSector, std::uint64_t{validSectorCount} + zeroSectorCount));
}

void ComponentFATDirectory::print(std::ostream& stream) const {
  stream << "DIR " << sectorRange() << ": ValidCount " << FValidSectorCount << " ZeroCount " << FZeroSectorCount
         << " ContainsStart " << (FContainsFirstSector ? "true" : "false") << " Root "
         << (FRootDirectory ? "true" : "false") << " SelfReference " << FSelfReferenceClusterIndex << " HighCluster "
         << FHighClusterIndex;
}

void ComponentFATDirectory::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "SectorRange", sectorRange());
  Log::logField(logger, "FValidSectorCount", FValidSectorCount);
  Log::logField(logger, "FZeroSectorCount", FZeroSectorCount);
  Log::logField(logger, "FSelfReferenceClusterIndex", FSelfReferenceClusterIndex);
  Log::logField(logger, "FHighClusterIndex", FHighClusterIndex);
  Log::logField(logger, "FHighClusterFileSize", FHighClusterFileSize);
  Log::logField(logger, "FContainsFirstSector", FContainsFirstSector);
  Log::logField(logger, "FRootDirectory", FRootDirectory);
}

}  // namespace FileSystems
