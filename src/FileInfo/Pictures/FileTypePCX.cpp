#include "FileInfo/Pictures/FileTypePCX.h"

#include "FileInfo/FileInformation.h"
#include "Foundation/ByteOrder.h"

namespace FileInf {

FileTypePCX::~FileTypePCX() = default;

FileTypeHandler* FileTypePCX::create(Utils::DataView& view, unsigned long long size, FileInformation& info) {
  return new FileTypePCX(view, size, info);
}

bool FileTypePCX::analyze() {
  const std::uint8_t* header = atp<std::uint8_t>(0, 128);
  const std::uint32_t bitsPerPlane = header[3];
  const std::uint32_t planes = header[65];
  if (bitsPerPlane != 1 && bitsPerPlane != 2 && bitsPerPlane != 4 && bitsPerPlane != 8) return false;
  if (planes != 1 && planes != 3 && planes != 4) return false;

  const std::uint32_t xMin = Utils::loadLE16(header + 4);
  const std::uint32_t yMin = Utils::loadLE16(header + 6);
  const std::uint32_t xMax = Utils::loadLE16(header + 8);
  const std::uint32_t yMax = Utils::loadLE16(header + 10);
  FInfo.setFileType(ftPCX);
  FInfo.setByteOrder(boLSB);
  // Unsigned 32-bit on purpose: a window with max < min shows as a huge size.
  FInfo.setWidth(xMax - xMin + 1);
  FInfo.setHeight(yMax - yMin + 1);
  FInfo.setBitsPerPixel(bitsPerPlane * planes);
  return true;
}

}  // namespace FileInf
