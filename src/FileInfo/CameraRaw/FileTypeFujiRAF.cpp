#include "FileInfo/CameraRaw/FileTypeFujiRAF.h"

#include "FileInfo/FileInformation.h"
#include "FileInfo/Jpeg/JPEGParser.h"
#include "FileInfo/Tiff/ExifReader.h"
#include "FileInfo/Tiff/TiffParser.h"
#include "Foundation/ByteOrder.h"

namespace FileInf {

namespace {
constexpr std::uint32_t maxRecords = 512;
constexpr std::uint16_t tagPictureSize = 0x121;
// From the APP1 marker to the TIFF header: marker, length, "Exif" and two NULs.
constexpr std::uint64_t rafExifHeaderSkip = 10;
}  // namespace

FileTypeFujiRAF::~FileTypeFujiRAF() = default;

FileTypeHandler* FileTypeFujiRAF::create(Utils::DataView& view, unsigned long long size, FileInformation& info) {
  return new FileTypeFujiRAF(view, size, info);
}

bool FileTypeFujiRAF::analyze() {
  const std::uint32_t jpeg = Utils::msbtoh(at<std::uint32_t>(84));
  const std::uint32_t rawHeader = Utils::msbtoh(at<std::uint32_t>(92));
  const std::uint32_t records = Utils::msbtoh(at<std::uint32_t>(rawHeader));
  if (records > maxRecords) return false;

  // Positions are 32-bit sums, as the format's offsets are.
  std::uint32_t position = rawHeader + 4;
  for (std::uint32_t i = 0; i < records; ++i) {
    const std::uint16_t tag = Utils::msbtoh(at<std::uint16_t>(position));
    const std::uint16_t length = Utils::msbtoh(at<std::uint16_t>(static_cast<std::uint32_t>(position + 2)));
    if (tag == tagPictureSize) {
      FInfo.setHeight(Utils::msbtoh(at<std::uint16_t>(static_cast<std::uint32_t>(position + 4))));
      FInfo.setWidth(Utils::msbtoh(at<std::uint16_t>(static_cast<std::uint32_t>(position + 6))));
    }
    position += 4 + length;
  }

  JPEGParser preview(*this, jpeg, ~std::uint64_t{0});
  if (failed(preview.parse(Parser::flagMetaInfo | Parser::flagFileType | Parser::flagFileSize)))
    return false;
  FInfo.setFileType(ftRAF);
  if (preview.exifOffset() == 0) return true;

  TiffParser tiff(*this, jpeg + preview.exifOffset() + rafExifHeaderSkip);
  if (failed(tiff.parse())) return false;
  FInfo.setByteOrder(tiff.byteOrder());
  readExifInformation(tiff, FInfo);
  return true;
}

}  // namespace FileInf
