#include "FileInfo/Pictures/FileTypeGIF.h"

#include "FileInfo/FileInformation.h"
#include "Foundation/ByteOrder.h"

namespace FileInf {

FileTypeGIF::~FileTypeGIF() = default;

FileTypeHandler* FileTypeGIF::create(Utils::DataView& view, unsigned long long size, FileInformation& info) {
  return new FileTypeGIF(view, size, info);
}

bool FileTypeGIF::analyze() {
  const std::uint8_t* screen = atp<std::uint8_t>(6, 7);
  FInfo.setWidth(Utils::loadLE16(screen));
  FInfo.setHeight(Utils::loadLE16(screen + 2));
  FInfo.setBitsPerPixel(24);  // fixed, whatever the colour table holds
  FInfo.setByteOrder(boLSB);
  FInfo.setFileType(ftGIF);
  return true;
}

}  // namespace FileInf
