#include "FileSystems/FAT12TableParser.h"

#include "FileSystems/FAT16TableParser.h"
#include "FileSystems/FATTableEntries.h"

#include <algorithm>

namespace FileSystems {

namespace {

// Bytes read per sector: the sector and the first two bytes of the next, so a
// three-byte group that straddles the sector end can be decoded.
constexpr std::uint32_t kReadLength = FATTable::kSectorBytes + 2;

std::uint32_t lowEntry(const std::uint8_t* group) { return group[0] | (std::uint32_t{group[1]} & 0x0F) << 8; }
std::uint32_t highEntry(const std::uint8_t* group) { return group[1] >> 4 | std::uint32_t{group[2]} << 4; }

bool groupHasOne(const std::uint8_t* group) { return lowEntry(group) == 1 || highEntry(group) == 1; }

}  // namespace

bool FAT12TableParser::isFirstSector(const std::uint8_t* sector) {
  const std::uint32_t entry0 = lowEntry(sector);
  const std::uint32_t entry1 = highEntry(sector);
  // mkfs writes F8 FF FF on disks and F0 FF FF on floppies.
  if ((entry0 & 0xF00) != 0xF00 || !FATTable::isMediaByte(entry0 & 0xFF)) return false;
  if (entry1 < 0xFF8) return false;
  for (std::uint32_t offset = 3; offset <= 507; offset += 3)
    if (groupHasOne(sector + offset)) return false;
  return true;
}

bool FAT12TableParser::isTableSector(const std::uint8_t* bytes) {
  for (std::uint32_t offset = 0; offset <= 507; offset += 3)
    if (groupHasOne(bytes + offset)) return false;
  return true;
}

bool FAT12TableParser::readEntries(Utils::DataView& view, std::uint64_t firstSector, std::uint32_t sectorCount,
                                   std::vector<std::uint16_t>& entries) const {
  // Bounded by what a real FAT12 table holds (4,096 entries, 12 sectors).
  entries.reserve(entries.size() + std::min<std::size_t>(sectorCount, 12) * 4096 / 12 + 16);
  const std::uint8_t* sector = FATTable::readSector(view, firstSector, kReadLength);
  if (sector == nullptr) return false;
  const FATTable::TableHead head(sector, 3);
  const std::uint64_t end = firstSector + sectorCount;
  std::uint64_t current = firstSector;
  std::uint32_t position = 0;
  while (current < end) {
    entries.push_back(static_cast<std::uint16_t>(lowEntry(sector + position)));
    entries.push_back(static_cast<std::uint16_t>(highEntry(sector + position)));
    position += 3;
    if (position < FATTable::kSectorBytes) continue;
    ++current;
    position -= FATTable::kSectorBytes;
    sector = FATTable::readSector(view, current, kReadLength);
    if (sector == nullptr || head.startsCopy(sector, isFirstSector) || !isTableSector(sector + position)) {
      // The last group ran into the refused sector: its two entries are not the table's.
      if (position != 0) entries.resize(entries.size() - 2);
      break;
    }
  }
  return true;
}

void FAT12TableParser::evaluateChains(const std::vector<std::uint16_t>& entries, std::uint32_t& valid,
                                      std::uint32_t& invalid) const {
  detail::evaluate16BitChains(entries, FATTable::isFAT12EndOfChain, valid, invalid);
}

}  // namespace FileSystems
