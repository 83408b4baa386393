#include "FileInfo/Pictures/FileTypePNG.h"

#include "FileInfo/FileInformation.h"
#include "Foundation/ByteOrder.h"

#include <cstring>

namespace FileInf {

FileTypePNG::~FileTypePNG() = default;

FileTypeHandler* FileTypePNG::create(Utils::DataView& view, unsigned long long size, FileInformation& info) {
  return new FileTypePNG(view, size, info);
}

bool FileTypePNG::analyze() {
  // Both reads come before any test: a file too short for the IHDR fields is
  // refused whatever its first chunk is.
  std::uint8_t chunk[8];
  std::memcpy(chunk, atp<std::uint8_t>(8, sizeof chunk), sizeof chunk);
  std::uint8_t ihdr[13];
  std::memcpy(ihdr, atp<std::uint8_t>(16, sizeof ihdr), sizeof ihdr);

  if (std::memcmp(chunk + 4, "IHDR", 4) != 0) return false;
  FInfo.setFileType(ftPNG);
  FInfo.setByteOrder(boMSB);
  FInfo.setWidth(Utils::loadBE32(ihdr));
  FInfo.setHeight(Utils::loadBE32(ihdr + 4));
  FInfo.setBitsPerPixel(ihdr[8]);  // bits per sample, not per pixel
  return true;
}

}  // namespace FileInf
