#include "FileInfo/Pictures/WMFRecords.h"

#include "Foundation/ByteOrder.h"

namespace FileInf {

EMFHeader EMFHeader::read(Utils::DataView& view, std::uint64_t offset) {
  const std::uint8_t* b = view.atp<std::uint8_t>(offset, size);
  EMFHeader h;
  h.recordType = Utils::loadLE32(b);
  h.boundsLeft = static_cast<std::int32_t>(Utils::loadLE32(b + 8));
  h.boundsTop = static_cast<std::int32_t>(Utils::loadLE32(b + 12));
  h.boundsRight = static_cast<std::int32_t>(Utils::loadLE32(b + 16));
  h.boundsBottom = static_cast<std::int32_t>(Utils::loadLE32(b + 20));
  h.signature = Utils::loadLE32(b + 40);
  h.fileSize = Utils::loadLE32(b + 48);
  return h;
}

ALDHeader ALDHeader::read(Utils::DataView& view, std::uint64_t offset) {
  const std::uint8_t* b = view.atp<std::uint8_t>(offset, size);
  ALDHeader h;
  h.key = Utils::loadLE32(b);
  h.left = static_cast<std::int16_t>(Utils::loadLE16(b + 6));
  h.top = static_cast<std::int16_t>(Utils::loadLE16(b + 8));
  h.right = static_cast<std::int16_t>(Utils::loadLE16(b + 10));
  h.bottom = static_cast<std::int16_t>(Utils::loadLE16(b + 12));
  h.unitsPerInch = Utils::loadLE16(b + 14);
  return h;
}

WMFHeader WMFHeader::read(Utils::DataView& view, std::uint64_t offset) {
  const std::uint8_t* b = view.atp<std::uint8_t>(offset, size);
  WMFHeader h;
  h.sizeInWords = Utils::loadLE32(b + 6);
  return h;
}

}  // namespace FileInf
