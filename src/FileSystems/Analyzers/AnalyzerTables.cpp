#include "FileSystems/Analyzers/AnalyzerTables.h"

#include "FileSystems/Analyzers/ComponentTables.h"
#include "FileSystems/FATTableEntries.h"
#include "Foundation/SaturatingMath.h"

#include <algorithm>
#include <limits>

namespace FileSystems {

namespace {

bool ratingPasses(std::uint32_t valid, std::uint32_t invalid) { return std::uint64_t{valid} >= 3ull * invalid; }

bool isErased(const std::uint8_t* sector) {
  return std::all_of(sector, sector + FATTable::kSectorBytes, [](std::uint8_t b) { return b == 0xFF; });
}

// Sector base + k × length, or false past the 64-bit range.
bool copySector(std::uint64_t base, std::uint64_t k, std::uint64_t length, std::uint64_t& sector) {
  const auto distance = Utils::checkedMul(k, length);
  const auto result = distance ? Utils::checkedAdd(base, *distance) : std::nullopt;
  if (!result) return false;
  sector = *result;
  return true;
}

bool startsTable(Utils::DataView& view, std::uint64_t sector, bool (*isFirstSector)(const std::uint8_t*)) {
  const std::uint8_t* bytes = FATTable::readSector(view, sector);
  return bytes != nullptr && isFirstSector(bytes);
}

template <typename Parser, typename TableComponent>
std::unique_ptr<Component> analyze1X(Parser& parser, std::uint32_t maxSectors, std::uint64_t (*sectorsOf)(std::uint64_t),
                                     const std::uint8_t* sector, std::uint64_t sectorIndex, Utils::DataView* view) {
  if (sector == nullptr || view == nullptr) return nullptr;
  if (!Parser::isFirstSector(sector) || isErased(sector)) return nullptr;
  std::vector<std::uint16_t> entries;
  if (!parser.readEntries(*view, sectorIndex, maxSectors, entries) || entries.empty()) return nullptr;
  std::uint32_t valid = 0;
  std::uint32_t invalid = 0;
  parser.evaluateChains(entries, valid, invalid);
  if (!ratingPasses(valid, invalid)) return nullptr;
  const std::uint64_t length = sectorsOf(entries.size());
  auto component = std::make_unique<TableComponent>(sectorIndex);
  component->addTable(entries);

  for (std::uint64_t k = 1;; ++k) {
    std::uint64_t copy = 0;
    if (!copySector(sectorIndex, k, length, copy) || !startsTable(*view, copy, Parser::isFirstSector)) break;
    std::vector<std::uint16_t> copyEntries;
    if (!parser.readEntries(*view, copy, static_cast<std::uint32_t>(length), copyEntries)) break;
    parser.evaluateChains(copyEntries, valid, invalid);
    if (!ratingPasses(valid, invalid) || sectorsOf(copyEntries.size()) != length) break;
    component->addTable(copyEntries);
  }
  return component;
}

std::uint64_t fat12Sectors(std::uint64_t entries) { return (entries * 12 / 8 + 511) / 512; }
std::uint64_t fat16Sectors(std::uint64_t entries) { return (entries * 2 + 511) / 512; }

// The table's length: from the first sector to the first that is unreadable,
// starts another copy or is no table sector, at most maxWalk sectors on.
template <typename Parser>
std::uint32_t walkTable(Utils::DataView& view, const std::uint8_t* first, std::uint64_t sectorIndex,
                        std::uint32_t maxWalk) {
  const FATTable::TableHead head(first, 8);
  std::uint32_t length = 1;
  for (; length <= maxWalk; ++length) {
    std::uint64_t next = 0;
    if (!copySector(sectorIndex, length, 1, next)) break;
    const std::uint8_t* bytes = FATTable::readSector(view, next);
    if (bytes == nullptr || head.startsCopy(bytes, Parser::isFirstSector) || !Parser::isTableSector(bytes)) break;
  }
  return length;
}

// Copies of `length` sectors from sectorIndex that start a table and rate well.
template <typename Parser, typename Rate>
std::uint32_t countCopies(Utils::DataView& view, std::uint64_t sectorIndex, std::uint32_t length, Rate rate) {
  std::uint32_t copies = 0;
  for (;; ++copies) {
    std::uint64_t copy = 0;
    if (!copySector(sectorIndex, copies, length, copy) || !startsTable(view, copy, Parser::isFirstSector)) break;
    std::uint32_t valid = 0;
    std::uint32_t invalid = 0;
    rate(copy, valid, invalid);
    if (!ratingPasses(valid, invalid)) break;
  }
  return copies;
}

}  // namespace

std::unique_ptr<Component> AnalyzerFAT12Table::analyze(const std::uint8_t* sector, std::uint64_t sectorIndex,
                                                       Utils::DataView* view) {
  return analyze1X<FAT12TableParser, ComponentFAT12Table>(FParser, kMaxSectors, fat12Sectors, sector, sectorIndex,
                                                          view);
}

std::unique_ptr<Component> AnalyzerFAT16Table::analyze(const std::uint8_t* sector, std::uint64_t sectorIndex,
                                                       Utils::DataView* view) {
  return analyze1X<FAT16TableParser, ComponentFAT16Table>(FParser, kMaxSectors, fat16Sectors, sector, sectorIndex,
                                                          view);
}

std::unique_ptr<Component> AnalyzerFAT32Table::analyze(const std::uint8_t* sector, std::uint64_t sectorIndex,
                                                       Utils::DataView* view) {
  if (sector == nullptr || view == nullptr || !FAT32TableParser::isFirstSector(sector)) return nullptr;
  const std::uint32_t length = walkTable<FAT32TableParser>(*view, sector, sectorIndex, FMaxWalk);
  // 511 sectors hold 65,408 entries, too few for FAT32.
  if (std::uint64_t{length} * 128 < 65518) return nullptr;
  const std::uint32_t copies = countCopies<FAT32TableParser>(
      *view, sectorIndex, length, [&](std::uint64_t first, std::uint32_t& valid, std::uint32_t& invalid) {
        FParser.evaluateChains(*view, first, length, valid, invalid);
      });
  return std::make_unique<ComponentFAT32Table>(sectorIndex, length, copies);
}

std::unique_ptr<Component> AnalyzerExFATTable::analyze(const std::uint8_t* sector, std::uint64_t sectorIndex,
                                                       Utils::DataView* view) {
  if (sector == nullptr || view == nullptr || !ExFATTableParser::isFirstSector(sector)) return nullptr;
  const std::uint32_t length = walkTable<ExFATTableParser>(*view, sector, sectorIndex, FMaxWalk);
  const std::uint32_t copies = countCopies<ExFATTableParser>(
      *view, sectorIndex, length, [&](std::uint64_t first, std::uint32_t& valid, std::uint32_t& invalid) {
        FParser.evaluateEntries(*view, first, length, valid, invalid);
      });
  return std::make_unique<ComponentExFATTable>(sectorIndex, length, copies);
}

}  // namespace FileSystems
