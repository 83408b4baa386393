#include "FileInfo/Documents/OLERecords.h"

#include "Foundation/ByteOrder.h"

namespace FileInf {

namespace {
std::int32_t loadSector(const std::uint8_t* b) { return static_cast<std::int32_t>(Utils::loadLE32(b)); }
}  // namespace

OLEHeader OLEHeader::read(Utils::DataView& view, std::uint64_t offset) {
  const std::uint8_t* b = view.atp<std::uint8_t>(offset, size);
  OLEHeader h;
  h.byteOrder = Utils::loadLE16(b + 28);
  h.sectorShift = Utils::loadLE16(b + 30);
  h.fatSectorCount = Utils::loadLE32(b + 44);
  h.firstDirectorySector = loadSector(b + 48);
  h.miniStreamCutoff = Utils::loadLE32(b + 56);
  h.firstMiniFatSector = loadSector(b + 60);
  h.miniFatSectorCount = Utils::loadLE32(b + 64);
  h.firstDifatSector = loadSector(b + 68);
  h.difatSectorCount = Utils::loadLE32(b + 72);
  for (std::uint32_t i = 0; i < headerDifatCount; ++i) h.difat[i] = loadSector(b + 76 + 4 * i);
  return h;
}

OLEDirectoryEntry OLEDirectoryEntry::decode(const std::uint8_t* b) {
  OLEDirectoryEntry e;
  for (std::uint32_t i = 0; i < 64; ++i) {
    const char16_t unit = static_cast<char16_t>(Utils::loadLE16(b + 2 * i));
    if (unit == 0) break;
    e.name.push_back(unit);
  }
  e.objectType = b[66];
  e.startSector = Utils::loadLE32(b + 116);
  e.streamSize = Utils::loadLE32(b + 120);
  return e;
}

}  // namespace FileInf
