#include "FileInfo/CameraRaw/FileTypeDC2.h"

#include "FileInfo/FileInformation.h"
#include "Foundation/ByteOrder.h"

namespace FileInf {

namespace {

struct Camera {
  std::uint32_t fileLength;
  const char* model;
  std::uint32_t width, height, bitsPerPixel;
};

constexpr Camera cameras[] = {
    {62464, "DC20", 249, 242, 4},
    {124928, "DC20", 501, 242, 8},
    {1652736, "DCS200", 1536, 1024, 8},
};

}  // namespace

FileTypeDC2::~FileTypeDC2() = default;

FileTypeHandler* FileTypeDC2::create(Utils::DataView& view, unsigned long long size, FileInformation& info) {
  return new FileTypeDC2(view, size, info);
}

bool FileTypeDC2::analyze() {
  if (Utils::lsbtoh(at<std::uint16_t>(28)) != 0xFFFF) return false;
  const std::uint32_t fileLength = Utils::lsbtoh(at<std::uint32_t>(6));
  FInfo.setByteOrder(boLSB);
  FInfo.setEstimatedFileSize(fileLength);
  for (const Camera& c : cameras) {
    if (c.fileLength != fileLength) continue;
    FInfo.setDeviceBrand("Kodak");
    FInfo.setDeviceModel(c.model);
    FInfo.setWidth(c.width);
    FInfo.setHeight(c.height);
    FInfo.setBitsPerPixel(c.bitsPerPixel);
  }
  FInfo.setFileType(ftDC2);
  return true;
}

}  // namespace FileInf
