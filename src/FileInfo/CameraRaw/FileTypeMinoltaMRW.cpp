#include "FileInfo/CameraRaw/FileTypeMinoltaMRW.h"

#include "FileInfo/FileInformation.h"
#include "FileInfo/Tiff/ExifReader.h"
#include "FileInfo/Tiff/TiffParser.h"

#include <cstring>

namespace FileInf {

namespace {
constexpr std::uint32_t headRead = 512;
constexpr std::uint32_t firstPlace = 32;
constexpr std::uint32_t lastPlace = 507;
}  // namespace

FileTypeMinoltaMRW::~FileTypeMinoltaMRW() = default;

FileTypeHandler* FileTypeMinoltaMRW::create(Utils::DataView& view, unsigned long long size, FileInformation& info) {
  return new FileTypeMinoltaMRW(view, size, info);
}

bool FileTypeMinoltaMRW::analyze() {
  const std::uint8_t* head = atp<std::uint8_t>(0, headRead);
  static constexpr std::uint8_t tiffHeader[4] = {0x4D, 0x4D, 0x00, 0x2A};
  std::uint64_t found = 0;
  for (std::uint32_t p = firstPlace; p <= lastPlace && found == 0; ++p)
    if (std::memcmp(head + p, tiffHeader, sizeof tiffHeader) == 0) found = p;
  if (found == 0) return false;

  TiffParser tiff(*this, found);
  if (failed(tiff.parse())) return false;
  FInfo.setFileType(ftMRW);
  FInfo.setByteOrder(tiff.byteOrder());
  readExifInformation(tiff, FInfo);
  return true;
}

}  // namespace FileInf
