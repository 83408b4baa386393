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

// `length` bytes at 512-byte sector `sector` of the view, or null when they
// cannot be read or the byte offset does not fit in 64 bits.
const std::uint8_t* readSector(Utils::DataView& view, std::uint64_t sector, std::uint32_t length = kSectorBytes);

}  // namespace FileSystems::FATTable
