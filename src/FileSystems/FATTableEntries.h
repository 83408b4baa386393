#pragma once

// What the allocation-table parsers agree on: the media bytes a table may
// start with, the end-of-chain ranges as the parsers treat them, and the
// reading of one 512-byte table sector through a view.

#include <cstdint>

namespace Utils {
class DataView;
}

namespace FileSystems::FATTable {

inline constexpr std::uint32_t kSectorBytes = 512;

// F0 (removable media, floppies) and F8..FF; entry 0 holds it in its low byte.
inline bool isMediaByte(std::uint32_t value) { return value == 0xF0 || (value >= 0xF8 && value <= 0xFF); }

inline bool isFAT12EndOfChain(std::uint32_t v) { return v >= 0xFF0 && v <= 0xFFF; }
inline bool isFAT16EndOfChain(std::uint32_t v) { return v >= 0xFFF8 && v <= 0xFFFF; }
inline bool isFAT32EndOfChain(std::uint32_t v) { return v >= 0x0FFFFFF8 && v <= 0x0FFFFFFF; }

// The leading bytes of a table's first sector (its media entry and entry 1).
// A later sector starts another copy of the table only when it passes the
// first-sector test and repeats them: inside a full table many sectors begin
// with two end-of-chain values, which the test alone takes for a new table.
class TableHead {
 public:
  // first: the table's first sector; length: at most 8 bytes compared.
  TableHead(const std::uint8_t* first, std::uint32_t length) : FLength(length < 8 ? length : 8) {
    for (std::uint32_t i = 0; i < FLength; ++i) FBytes[i] = first[i];
  }
  bool startsCopy(const std::uint8_t* sector, bool (*isFirstSector)(const std::uint8_t*)) const {
    for (std::uint32_t i = 0; i < FLength; ++i)
      if (sector[i] != FBytes[i]) return false;
    return isFirstSector(sector);
  }

 private:
  std::uint8_t FBytes[8] = {};
  std::uint32_t FLength;
};

// `length` bytes at 512-byte sector `sector` of the view, or null when they
// cannot be read or the byte offset does not fit in 64 bits.
const std::uint8_t* readSector(Utils::DataView& view, std::uint64_t sector, std::uint32_t length = kSectorBytes);

}  // namespace FileSystems::FATTable
