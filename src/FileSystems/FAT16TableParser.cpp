#include "FileSystems/FAT16TableParser.h"

#include "FileSystems/FATTableEntries.h"
#include "Foundation/ByteOrder.h"

#include <algorithm>
#include <bitset>
#include <memory>

namespace FileSystems {

namespace {

bool fat16EntryFails(std::uint32_t v) { return v == 1 || (v >= 0xFFF0 && v <= 0xFFF7); }

}  // namespace

bool FAT16TableParser::isFirstSector(const std::uint8_t* sector) {
  const std::uint32_t entry0 = Utils::loadLE16(sector);
  const std::uint32_t entry1 = Utils::loadLE16(sector + 2);
  // mkfs writes F8 (disks) or F0 (floppies); bits 15 and 14 of entry 1 are
  // the clean-shutdown and no-error flags, either way.
  if ((entry0 & 0xFF00) != 0xFF00 || !FATTable::isMediaByte(entry0 & 0xFF)) return false;
  if (!FATTable::isFAT16EndOfChain(entry1 | 0xC000)) return false;
  for (std::uint32_t i = 2; i < 256; ++i)
    if (fat16EntryFails(Utils::loadLE16(sector + 2 * i))) return false;
  return true;
}

bool FAT16TableParser::isTableSector(const std::uint8_t* sector) {
  for (std::uint32_t i = 0; i < 256; ++i)
    if (fat16EntryFails(Utils::loadLE16(sector + 2 * i))) return false;
  return true;
}

bool FAT16TableParser::readEntries(Utils::DataView& view, std::uint64_t firstSector, std::uint32_t sectorCount,
                                   std::vector<std::uint16_t>& entries) const {
  // Room for the range, but never more than a real FAT16 table holds: the
  // count may come from a damaged boot sector.
  entries.reserve(entries.size() + std::min<std::size_t>(sectorCount, 256) * 256 + 16);
  const std::uint8_t* sector = FATTable::readSector(view, firstSector);
  if (sector == nullptr) return false;
  const FATTable::TableHead head(sector, 4);
  const std::uint64_t end = firstSector + sectorCount;
  std::uint64_t current = firstSector;
  std::uint32_t position = 0;
  while (current < end) {
    entries.push_back(Utils::loadLE16(sector + position));
    position += 2;
    if (position < FATTable::kSectorBytes) continue;
    ++current;
    position -= FATTable::kSectorBytes;
    sector = FATTable::readSector(view, current);
    if (sector == nullptr || head.startsCopy(sector, isFirstSector) || !isTableSector(sector)) break;
  }
  return true;
}

void FAT16TableParser::evaluateChains(const std::vector<std::uint16_t>& entries, std::uint32_t& valid,
                                      std::uint32_t& invalid) const {
  detail::evaluate16BitChains(entries, FATTable::isFAT16EndOfChain, valid, invalid);
}

namespace detail {

void evaluate16BitChains(const std::vector<std::uint16_t>& entries, bool (*isEndOfChain)(std::uint32_t),
                         std::uint32_t& valid, std::uint32_t& invalid) {
  valid = invalid = 0;
  const std::size_t n = entries.size();
  // Positions are 16-bit numbers: a list longer than 65,536 entries wraps.
  auto visited = std::make_unique<std::bitset<65536>>();
  auto heads = std::make_unique<std::bitset<65536>>();
  auto entryAt = [&](std::size_t c) { return std::uint32_t{entries[c & 0xFFFF]}; };
  for (std::size_t c = 2; c < n; ++c) {
    if (visited->test(c & 0xFFFF)) continue;
    std::uint32_t v = entryAt(c);
    if (v == 0) continue;
    if (v == 1) {
      ++invalid;
      continue;
    }
    // Each step marks a new cluster visited, so the walk ends within 65,536 steps.
    for (;;) {
      if (v < 65536 && heads->test(v)) {
        heads->reset(v);  // that chain is the tail of this one
        break;
      }
      if (isEndOfChain(v)) {
        ++valid;
        break;
      }
      if (v < 2 || v >= n) {
        ++invalid;
        break;
      }
      if (visited->test(v)) {
        ++invalid;
        break;
      }
      visited->set(v);
      v = entryAt(v);
    }
    heads->set(c & 0xFFFF);
  }
}

}  // namespace detail

}  // namespace FileSystems
