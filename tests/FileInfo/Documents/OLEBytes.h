#pragma once

// Compound files built sector by sector for the OLE2 tests.

#include "FileInfo/HandlerTestKit.h"

#include <cstdint>
#include <string>

namespace OLEBytes {

// A compound file with the given sector shift: header with byte order FFFE,
// no FAT sectors, no mini FAT, no DIFAT sectors, every header DIFAT entry -1,
// a mini stream cut-off of 4096 and no directory (-2).
class Compound {
 public:
  explicit Compound(std::uint16_t shift = 9);

  std::uint32_t sectorSize() const { return FSectorSize; }
  // Byte position of sector n.
  std::size_t at(std::uint32_t sector) const { return (std::size_t{sector} + 1) * FSectorSize; }

  // Makes `sector` the next FAT sector (header DIFAT slot, FAT count), fills
  // it with free (-1) entries and marks it -3 in the FAT.
  Compound& fatSector(std::uint32_t sector);
  // FAT entry `index` (over the FAT sectors in order) = value.
  Compound& fat(std::uint32_t index, std::int32_t value);
  // Links the sectors into one chain ending with -2.
  Compound& chain(std::initializer_list<std::uint32_t> sectors);
  Compound& header32(std::size_t offset, std::uint32_t value);
  // Directory entry `slot` of directory sector `sector`.
  Compound& entry(std::uint32_t sector, std::uint32_t slot, const std::u16string& name, std::uint8_t type,
                  std::uint32_t start, std::uint32_t size);
  HandlerTestKit::Bytes& bytes() { return FBytes; }
  operator const std::vector<std::uint8_t>&() const { return FBytes; }

 private:
  std::uint32_t FSectorSize;
  std::vector<std::uint32_t> FFat;
  HandlerTestKit::Bytes FBytes;
};

// The common small file: 512-byte sectors, FAT in sector 0, directory in
// sector 1 with a root entry (mini stream at `miniStart`, chained alone) and
// a stream entry of the given name.
Compound simpleFile(const std::u16string& streamName, std::uint16_t shift = 9, std::uint32_t miniStart = 7);

}  // namespace OLEBytes
