#include "FileInfo/Documents/OLEBytes.h"

namespace OLEBytes {

Compound::Compound(std::uint16_t shift) : FSectorSize(std::uint32_t{1} << shift) {
  FBytes.resize(FSectorSize);
  FBytes.raw(0, {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1});
  FBytes.le16(26, shift == 12 ? 4 : 3).le16(28, 0xFFFE).le16(30, shift).le16(32, 6);
  FBytes.le32(48, 0xFFFFFFFE).le32(56, 4096).le32(60, 0xFFFFFFFE).le32(68, 0xFFFFFFFE);
  for (std::size_t i = 0; i < 109; ++i) FBytes.le32(76 + 4 * i, 0xFFFFFFFF);
}

Compound& Compound::fatSector(std::uint32_t sector) {
  const std::uint32_t count = static_cast<std::uint32_t>(FFat.size());
  FBytes.le32(76 + 4 * count, sector).le32(44, count + 1);
  FFat.push_back(sector);
  for (std::uint32_t i = 0; i < FSectorSize; ++i) FBytes.u8(at(sector) + i, 0xFF);
  return fat(sector, -3);
}

Compound& Compound::fat(std::uint32_t index, std::int32_t value) {
  const std::uint32_t perSector = FSectorSize / 4;
  FBytes.le32(at(FFat.at(index / perSector)) + 4 * (index % perSector), static_cast<std::uint32_t>(value));
  return *this;
}

Compound& Compound::chain(std::initializer_list<std::uint32_t> sectors) {
  const std::uint32_t* s = sectors.begin();
  for (std::size_t i = 0; i < sectors.size(); ++i)
    fat(s[i], i + 1 < sectors.size() ? static_cast<std::int32_t>(s[i + 1]) : -2);
  return *this;
}

Compound& Compound::header32(std::size_t offset, std::uint32_t value) {
  FBytes.le32(offset, value);
  return *this;
}

Compound& Compound::entry(std::uint32_t sector, std::uint32_t slot, const std::u16string& name, std::uint8_t type,
                          std::uint32_t start, std::uint32_t size) {
  const std::size_t e = at(sector) + 128 * std::size_t{slot};
  FBytes.resize(std::max(FBytes.size(), at(sector) + FSectorSize));
  for (std::size_t i = 0; i < name.size(); ++i) FBytes.le16(e + 2 * i, name[i]);
  FBytes.le16(e + 64, static_cast<std::uint16_t>(2 * name.size() + 2));
  FBytes.u8(e + 66, type).le32(e + 116, start).le32(e + 120, size);
  return *this;
}

Compound simpleFile(const std::u16string& streamName, std::uint16_t shift, std::uint32_t miniStart) {
  Compound c(shift);
  c.fatSector(0).header32(48, 1).chain({1});
  c.entry(1, 0, u"Root Entry", 5, miniStart, 64).entry(1, 1, streamName, 2, 0, 64);
  if (miniStart < 0x80000000u) c.chain({miniStart});
  c.bytes().resize(c.at(miniStart < 0x80000000u ? miniStart : 1) + c.sectorSize());
  return c;
}

}  // namespace OLEBytes
