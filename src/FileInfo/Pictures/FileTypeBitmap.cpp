#include "FileInfo/Pictures/FileTypeBitmap.h"

#include "FileInfo/FileInformation.h"
#include "Foundation/ByteOrder.h"

#include <cstdlib>

namespace FileInf {

namespace {
constexpr std::uint32_t bmpFileHeaderSize = 14;
constexpr std::uint32_t coreHeaderSize = 12;
constexpr std::uint32_t infoHeaderSize = 40;

// The later Windows headers (52 and 56 bytes with colour masks, 108 and 124
// bytes with colour spaces) begin with the 40-byte layout. Graphics programs
// write 124 bytes by default, so refusing them would leave most new bitmaps
// without a type.
bool extendsInfoHeader(std::uint32_t size) {
  return size == infoHeaderSize || size == 52 || size == 56 || size == 108 || size == 124;
}
}  // namespace

FileTypeBitmap::~FileTypeBitmap() = default;

FileTypeHandler* FileTypeBitmap::create(Utils::DataView& view, unsigned long long size, FileInformation& info) {
  return new FileTypeBitmap(view, size, info);
}

bool FileTypeBitmap::analyze() {
  // Identification compares only the first byte, so the second one decides here.
  const EFileType type = at<std::uint8_t>(1) == 'R' ? ftBMPRaw : ftBMP;

  const std::uint8_t* header = atp<std::uint8_t>(0, bmpFileHeaderSize);
  if (Utils::loadLE16(header + 6) != 0 || Utils::loadLE16(header + 8) != 0) return false;

  const std::uint32_t infoSize = Utils::lsbtoh(at<std::uint32_t>(bmpFileHeaderSize));
  if (infoSize == coreHeaderSize) {
    const std::uint8_t* core = atp<std::uint8_t>(bmpFileHeaderSize, coreHeaderSize);
    FInfo.setFileType(type);
    FInfo.setByteOrder(boLSB);
    FInfo.setWidth(Utils::loadLE16(core + 4));
    FInfo.setHeight(Utils::loadLE16(core + 6));
    FInfo.setBitsPerPixel(Utils::loadLE16(core + 10));
    return true;
  }
  if (extendsInfoHeader(infoSize)) {
    const std::uint8_t* info = atp<std::uint8_t>(bmpFileHeaderSize, infoHeaderSize);
    const auto width = static_cast<std::int32_t>(Utils::loadLE32(info + 4));
    const auto height = static_cast<std::int32_t>(Utils::loadLE32(info + 8));
    FInfo.setFileType(type);
    FInfo.setByteOrder(boLSB);
    // The format has no negative widths; the field's bits are stored as they are.
    FInfo.setWidth(static_cast<std::uint32_t>(width));
    // A top-down bitmap stores its height negative. The magnitude is taken in
    // 64 bits so that INT32_MIN does not overflow.
    FInfo.setHeight(static_cast<std::uint32_t>(std::llabs(static_cast<long long>(height))));
    FInfo.setBitsPerPixel(Utils::loadLE16(info + 14));
    FInfo.setHorizontalPixelsPerMeter(Utils::loadLE32(info + 24));
    FInfo.setVerticalPixelsPerMeter(Utils::loadLE32(info + 28));
    return true;
  }
  return false;
}

}  // namespace FileInf
