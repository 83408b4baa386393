#pragma once

#include <cstdint>
#include <vector>

namespace Utils {
class DataView;
}

namespace FileSystems {

// Judges FAT12 table sectors (two 12-bit entries in three bytes, groups
// running on across sector ends) and rates a table's cluster chains.
// Stateless; reads only through the view given.
class FAT12TableParser {
 public:
  // sector: 512 bytes. Entry 0 holds a media byte (F0, F8-FF) with the rest
  // of its bits set, entry 1 an end-of-chain value; no examined entry is 1.
  static bool isFirstSector(const std::uint8_t* sector);
  // bytes: 510 bytes from the sector's first whole three-byte group.
  static bool isTableSector(const std::uint8_t* bytes);

  // Appends the entries of up to sectorCount sectors from firstSector,
  // stopping before a sector that is unreadable, starts another copy of this
  // table (FATTable::TableHead) or is no table sector; false only when the
  // first sector cannot be read.
  bool readEntries(Utils::DataView& view, std::uint64_t firstSector, std::uint32_t sectorCount,
                   std::vector<std::uint16_t>& entries) const;
  // Follows every chain once: valid counts chains that end in an
  // end-of-chain value, invalid those that end anywhere else.
  void evaluateChains(const std::vector<std::uint16_t>& entries, std::uint32_t& valid, std::uint32_t& invalid) const;
};

}  // namespace FileSystems
