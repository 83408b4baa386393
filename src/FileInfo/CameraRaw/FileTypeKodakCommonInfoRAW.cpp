#include "FileInfo/CameraRaw/FileTypeKodakCommonInfoRAW.h"

#include "FileInfo/FileInformation.h"
#include "Foundation/ByteOrder.h"

namespace FileInf {

FileTypeKodakCommonInfoRAW::~FileTypeKodakCommonInfoRAW() = default;

FileTypeHandler* FileTypeKodakCommonInfoRAW::create(Utils::DataView& view, unsigned long long size,
                                                    FileInformation& info) {
  return new FileTypeKodakCommonInfoRAW(view, size, info);
}

bool FileTypeKodakCommonInfoRAW::analyze() {
  const std::uint8_t* size = atp<std::uint8_t>(88, 4);
  FInfo.setWidth(Utils::loadLE16(size));
  FInfo.setHeight(Utils::loadLE16(size + 2));
  FInfo.setBitsPerPixel(24);
  FInfo.setByteOrder(boLSB);
  FInfo.setDeviceBrand("Kodak");
  FInfo.setFileType(ftKodakCommonInfoRAW);
  return true;
}

}  // namespace FileInf
