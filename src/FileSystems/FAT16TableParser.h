#pragma once

#include <cstdint>
#include <vector>

namespace Utils {
class DataView;
}

namespace FileSystems {

// Judges FAT16 table sectors and rates a table's cluster chains. Stateless;
// reads only through the view given.
class FAT16TableParser {
 public:
  // sector: 512 bytes. Entry 0 = 0xFF00 + a media byte (F0, F8-FF), entry 1
  // an end-of-chain value with its two volume-flag bits set or clear; no
  // examined entry is 1 or 0xFFF0-0xFFF7.
  static bool isFirstSector(const std::uint8_t* sector);
  static bool isTableSector(const std::uint8_t* sector);

  // As FAT12TableParser::readEntries, two bytes an entry.
  bool readEntries(Utils::DataView& view, std::uint64_t firstSector, std::uint32_t sectorCount,
                   std::vector<std::uint16_t>& entries) const;
  void evaluateChains(const std::vector<std::uint16_t>& entries, std::uint32_t& valid, std::uint32_t& invalid) const;
};

namespace detail {
// The chain rating shared by FAT12 and FAT16 (positions taken as 16-bit numbers).
void evaluate16BitChains(const std::vector<std::uint16_t>& entries, bool (*isEndOfChain)(std::uint32_t),
                         std::uint32_t& valid, std::uint32_t& invalid);
}  // namespace detail

}  // namespace FileSystems
