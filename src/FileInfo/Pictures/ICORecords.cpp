#include "FileInfo/Pictures/ICORecords.h"

#include "Foundation/ByteOrder.h"

namespace FileInf {

ICOHeader ICOHeader::read(Utils::DataView& view, std::uint64_t offset) {
  const std::uint8_t* b = view.atp<std::uint8_t>(offset, size);
  ICOHeader h;
  h.reserved = Utils::loadLE16(b);
  h.type = Utils::loadLE16(b + 2);
  h.count = Utils::loadLE16(b + 4);
  return h;
}

ICODirEntry ICODirEntry::read(Utils::DataView& view, std::uint64_t offset) {
  const std::uint8_t* b = view.atp<std::uint8_t>(offset, size);
  ICODirEntry e;
  e.width = b[0];
  e.height = b[1];
  e.colorCount = b[2];
  e.reserved = b[3];
  e.planesOrHotSpotX = Utils::loadLE16(b + 4);
  e.bitCountOrHotSpotY = Utils::loadLE16(b + 6);
  e.imageSize = Utils::loadLE32(b + 8);
  e.imageOffset = Utils::loadLE32(b + 12);
  return e;
}

}  // namespace FileInf
