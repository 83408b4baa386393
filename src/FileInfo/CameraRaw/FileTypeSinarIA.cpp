#include "FileInfo/CameraRaw/FileTypeSinarIA.h"

#include "FileInfo/FileInformation.h"
#include "Foundation/ByteOrder.h"
#include "Foundation/StringUtils.h"

#include <cstring>

namespace FileInf {

namespace {
constexpr std::uint32_t sinarMaxEntries = 64;
constexpr std::uint32_t directoryStart = 12;
constexpr std::uint32_t sinarEntrySize = 16;
constexpr std::uint32_t metaSize = 96;
constexpr std::uint32_t cameraNameOffset = 20;
constexpr std::uint32_t cameraNameSize = 64;
}  // namespace

FileTypeSinarIA::~FileTypeSinarIA() = default;

FileTypeHandler* FileTypeSinarIA::create(Utils::DataView& view, unsigned long long size, FileInformation& info) {
  return new FileTypeSinarIA(view, size, info);
}

bool FileTypeSinarIA::analyze() {
  const std::uint32_t entries = Utils::loadLE32(atp<std::uint8_t>(0, 12) + 4);
  if (entries > sinarMaxEntries) return false;

  for (std::uint32_t i = 0; i < entries; ++i) {
    std::uint8_t entry[sinarEntrySize];
    std::memcpy(entry, atp<std::uint8_t>(directoryStart + std::uint64_t{sinarEntrySize} * i, sinarEntrySize), sinarEntrySize);
    if (std::memcmp(entry + 8, "META", 4) != 0) continue;

    const std::uint8_t* meta = atp<std::uint8_t>(Utils::loadLE32(entry), metaSize);
    FInfo.setWidth(Utils::loadLE16(meta + 84));
    FInfo.setHeight(Utils::loadLE16(meta + 86));
    FInfo.setBitsPerPixel(24);
    // "Brand Model", cut at the first NUL or after 64 bytes.
    const std::string name = Utils::stringAt(reinterpret_cast<const char*>(meta + cameraNameOffset), 0, cameraNameSize);
    const std::size_t blank = name.find(' ');
    if (blank == std::string::npos) {
      FInfo.setDeviceModel(name);
    } else {
      FInfo.setDeviceBrand(name.substr(0, blank));
      FInfo.setDeviceModel(name.substr(blank + 1));
    }
  }
  FInfo.setFileType(ftIA);
  FInfo.setByteOrder(boLSB);
  return true;
}

}  // namespace FileInf
