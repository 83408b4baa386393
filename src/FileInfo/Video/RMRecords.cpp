#include "FileInfo/Video/RMRecords.h"

#include "Foundation/ByteOrder.h"

namespace FileInf {

RMChunkFileHeader RMChunkFileHeader::read(Utils::DataView& view, std::uint64_t offset) {
  const std::uint8_t* b = view.atp<std::uint8_t>(offset, size);
  RMChunkFileHeader h;
  h.length = Utils::loadBE32(b + 4);
  // The short form drops the 16-bit object version before the count.
  h.headerCount = h.length == shortSize ? Utils::loadBE32(b + 12) : Utils::loadBE32(b + 14);
  return h;
}

RMChunkHeader RMChunkHeader::read(Utils::DataView& view, std::uint64_t offset) {
  const std::uint8_t* b = view.atp<std::uint8_t>(offset, size);
  RMChunkHeader c;
  c.identifier = Utils::loadBE32(b);
  c.name.assign(reinterpret_cast<const char*>(b), 4);
  c.length = Utils::loadBE32(b + 4);
  return c;
}

RMChunkFileProperties RMChunkFileProperties::read(Utils::DataView& view, std::uint64_t offset) {
  const std::uint8_t* b = view.atp<std::uint8_t>(offset, size);
  RMChunkFileProperties p;
  p.averageBitRate = Utils::loadBE32(b + 14);
  p.durationMs = Utils::loadBE32(b + 30);
  return p;
}

RMVideoProperties RMVideoProperties::read(Utils::DataView& view, std::uint64_t offset) {
  const std::uint8_t* b = view.atp<std::uint8_t>(offset, size);
  RMVideoProperties v;
  v.width = Utils::loadBE16(b + 12);
  v.height = Utils::loadBE16(b + 14);
  v.bitsPerPixel = Utils::loadBE16(b + 16);
  return v;
}

std::uint16_t RMAudioProperties::readVersion(Utils::DataView& view, std::uint64_t offset) {
  return Utils::loadBE16(view.atp<std::uint8_t>(offset, size) + 4);
}

RMAudioProperties RMAudioProperties::read4(Utils::DataView& view, std::uint64_t offset) {
  const std::uint8_t* b = view.atp<std::uint8_t>(offset, size4);
  RMAudioProperties a;
  a.frequency = Utils::loadBE16(b + 48);
  a.channels = Utils::loadBE16(b + 54);
  return a;
}

RMAudioProperties RMAudioProperties::read5(Utils::DataView& view, std::uint64_t offset) {
  const std::uint8_t* b = view.atp<std::uint8_t>(offset, size5);
  RMAudioProperties a;
  a.frequency = Utils::loadBE16(b + 54);
  a.channels = Utils::loadBE16(b + 60);
  return a;
}

RMChunkIndex RMChunkIndex::read(Utils::DataView& view, std::uint64_t offset) {
  const std::uint8_t* b = view.atp<std::uint8_t>(offset, size);
  RMChunkIndex i;
  i.length = Utils::loadBE32(b + 4);
  i.entryCount = Utils::loadBE32(b + 10);
  i.nextIndex = Utils::loadBE32(b + 16);
  return i;
}

}  // namespace FileInf
