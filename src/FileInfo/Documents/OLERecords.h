#pragma once

#include "BlockIO/DataView.h"

#include <array>
#include <cstdint>
#include <string>

namespace FileInf {

// The 512-byte compound-file header (little-endian). Sector numbers are
// signed: every negative value (free, end of chain, FAT, DIFAT) is no sector.
struct OLEHeader {
  static constexpr std::uint32_t size = 512;
  static constexpr std::uint32_t headerDifatCount = 109;
  std::uint16_t byteOrder = 0;  // 0xFFFE
  std::uint16_t sectorShift = 0;
  std::uint32_t fatSectorCount = 0;
  std::int32_t firstDirectorySector = -2;
  std::uint32_t miniStreamCutoff = 0;
  std::int32_t firstMiniFatSector = -2;
  std::uint32_t miniFatSectorCount = 0;
  std::int32_t firstDifatSector = -2;
  std::uint32_t difatSectorCount = 0;
  std::array<std::int32_t, headerDifatCount> difat{};

  // Throws Utils::DataAccessError when the bytes are not there.
  static OLEHeader read(Utils::DataView& view, std::uint64_t offset);
};

// One 128-byte directory entry, as far as the parser reads it.
struct OLEDirectoryEntry {
  static constexpr std::uint32_t size = 128;
  std::u16string name;  // up to the first 0 unit, at most 64 units
  std::uint8_t objectType = 0;  // 0 empty, 1 storage, 2 stream, 5 root
  std::uint32_t startSector = 0;
  std::uint32_t streamSize = 0;  // low 32 bits

  // Decodes the entry from its 128 bytes.
  static OLEDirectoryEntry decode(const std::uint8_t* bytes);
};

}  // namespace FileInf
