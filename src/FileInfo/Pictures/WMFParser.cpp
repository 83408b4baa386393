#include "FileInfo/Pictures/WMFParser.h"

#include "FileInfo/Pictures/WMFRecords.h"
#include "Foundation/ByteOrder.h"

#include <cstdlib>

namespace FileInf {

namespace {

// |b - a| + 1 between inclusive bounds, in 32 bits as the format's readers keep it.
std::uint32_t inclusiveExtent(std::int32_t a, std::int32_t b) {
  const std::int64_t distance = std::llabs(std::int64_t{b} - a);
  return static_cast<std::uint32_t>(distance + 1);
}

// Metafile units to pixels at 96 per inch, rounded half up.
std::uint32_t toPixels(std::int16_t a, std::int16_t b, std::uint16_t unitsPerInch) {
  const std::int32_t distance = std::abs(std::int32_t{b} - a);
  return static_cast<std::uint32_t>(distance * 96.0 / unitsPerInch + 0.5);
}

}  // namespace

WMFParser::~WMFParser() = default;

void WMFParser::reset() {
  FWidth = 0;
  FHeight = 0;
}

ParseResult WMFParser::doParse() {
  if (at<std::uint8_t>(0) == 1) {
    const EMFHeader header = EMFHeader::read(*this, 0);
    if (header.signature != EMFHeader::emfSignature) return ParseResult::NotMine;
    FWidth = inclusiveExtent(header.boundsLeft, header.boundsRight);
    FHeight = inclusiveExtent(header.boundsTop, header.boundsBottom);
    setFileSize(header.fileSize);
    setFileType(ftEMF);
    return ParseResult::Parsed;
  }
  if (Utils::lsbtoh(at<std::uint32_t>(0)) == ALDHeader::placeableKey) {
    const ALDHeader placeable = ALDHeader::read(*this, 0);
    if (placeable.unitsPerInch != 0) {
      FWidth = toPixels(placeable.left, placeable.right, placeable.unitsPerInch);
      FHeight = toPixels(placeable.top, placeable.bottom, placeable.unitsPerInch);
    }
    const WMFHeader header = WMFHeader::read(*this, ALDHeader::size);
    setFileSize(ALDHeader::size + static_cast<std::uint32_t>(header.sizeInWords * 2));
    setFileType(ftWMF);
    return ParseResult::Parsed;
  }
  return ParseResult::NotMine;
}

}  // namespace FileInf
