#include "FileSystems/FAT32TableParser.h"

#include "BlockIO/RangeSet.h"
#include "FileSystems/FATTableEntries.h"
#include "Foundation/ByteOrder.h"

#include <set>

namespace FileSystems {

namespace {

bool fat32EntryFails(std::uint32_t v) { return v == 1 || (v >= 0x0FFFFFF0 && v <= 0x0FFFFFF7) || v > 0x0FFFFFFF; }
bool exFATEntryFails(std::uint32_t v) { return v == 1 || (v >= 0xFFFFFFF9 && v <= 0xFFFFFFFE); }

}  // namespace

bool FAT32TableParser::isFirstSector(const std::uint8_t* sector) {
  // The top four bits are reserved: mkfs writes 0x0FFFFFF8 0x0FFFFFFF, other
  // systems 0xFFFFFFF8 and 0xFFFFFFFF. Bits 27 and 26 of entry 1 are the
  // clean-shutdown and no-error flags.
  const std::uint32_t entry0 = Utils::loadLE32(sector) & 0x0FFFFFFF;
  const std::uint32_t entry1 = Utils::loadLE32(sector + 4) & 0x0FFFFFFF;
  if ((entry0 & 0x0FFFFF00) != 0x0FFFFF00 || !FATTable::isMediaByte(entry0 & 0xFF)) return false;
  if (!FATTable::isFAT32EndOfChain(entry1 | 0x0C000000)) return false;
  for (std::uint32_t i = 2; i < 128; ++i)
    if (fat32EntryFails(Utils::loadLE32(sector + 4 * i))) return false;
  return true;
}

bool FAT32TableParser::isTableSector(const std::uint8_t* sector) {
  for (std::uint32_t i = 0; i < 128; ++i)
    if (fat32EntryFails(Utils::loadLE32(sector + 4 * i))) return false;
  return true;
}

void FAT32TableParser::evaluateChains(Utils::DataView& view, std::uint64_t firstSector, std::uint32_t sectorCount,
                                      std::uint32_t& valid, std::uint32_t& invalid) {
  valid = invalid = 0;
  FWindow.forget();
  const std::uint32_t n = sectorCount * 128;
  Utils::RangeSet<std::uint32_t> visited;  // merged ranges: a long contiguous chain costs one entry
  std::set<std::uint32_t> heads;
  auto isVisited = [&](std::uint32_t c) { return visited.fullyContainsRange(Utils::Range<std::uint32_t>(c, 1)); };
  for (std::uint32_t c = 2; c < n; ++c) {
    if (isVisited(c)) continue;
    std::uint32_t v = entry(view, firstSector, sectorCount, c);
    if (v == 0) continue;
    if (v == 1) {
      ++invalid;
      continue;
    }
    // Each step marks a new cluster visited, so the walk ends within n steps.
    for (;;) {
      if (heads.erase(v) != 0) break;  // that chain is the tail of this one
      if (FATTable::isFAT32EndOfChain(v)) {
        ++valid;
        break;
      }
      if (v < 2 || v >= n || isVisited(v)) {
        ++invalid;
        break;
      }
      visited.add(Utils::Range<std::uint32_t>(v, 1));
      v = entry(view, firstSector, sectorCount, v);
    }
    heads.insert(c);
    if (heads.size() >= kMaxChainHeads) return;
  }
}

bool ExFATTableParser::isFirstSector(const std::uint8_t* sector) {
  if (Utils::loadLE32(sector) != 0xFFFFFFF8 || Utils::loadLE32(sector + 4) != 0xFFFFFFFF) return false;
  for (std::uint32_t i = 2; i < 128; ++i)
    if (exFATEntryFails(Utils::loadLE32(sector + 4 * i))) return false;
  return true;
}

bool ExFATTableParser::isTableSector(const std::uint8_t* sector) {
  for (std::uint32_t i = 0; i < 128; ++i)
    if (exFATEntryFails(Utils::loadLE32(sector + 4 * i))) return false;
  return true;
}

void ExFATTableParser::evaluateEntries(Utils::DataView& view, std::uint64_t firstSector, std::uint32_t sectorCount,
                                       std::uint32_t& valid, std::uint32_t& invalid) {
  valid = invalid = 0;
  FWindow.forget();
  const std::uint32_t n = sectorCount * 128;
  const std::uint64_t highest = std::uint64_t{n} + 2;
  for (std::uint32_t i = 2; i < n; ++i) {
    const std::uint32_t v = entry(view, firstSector, sectorCount, i);
    if (v == 0 || v == 0xFFFFFFFF || (v >= 2 && v <= highest)) ++valid;
    else ++invalid;
  }
}

}  // namespace FileSystems
