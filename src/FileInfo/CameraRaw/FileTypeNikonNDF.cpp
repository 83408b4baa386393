#include "FileInfo/CameraRaw/FileTypeNikonNDF.h"

#include "FileInfo/FileInformation.h"
#include "FileInfo/Jpeg/JPEGParser.h"
#include "FileInfo/Tiff/ExifReader.h"
#include "FileInfo/Tiff/TiffParser.h"
#include "Foundation/ByteOrder.h"

#include <cstring>

namespace FileInf {

FileTypeNikonNDF::~FileTypeNikonNDF() = default;

FileTypeHandler* FileTypeNikonNDF::create(Utils::DataView& view, unsigned long long size, FileInformation& info) {
  return new FileTypeNikonNDF(view, size, info);
}

bool FileTypeNikonNDF::analyze() {
  if (std::memcmp(atp<std::uint8_t>(6, 4), "Exif", 4) != 0) return false;
  TiffParser tiff(*this, 12);
  if (failed(tiff.parse())) return false;
  FInfo.setFileType(ftNDF);
  readExifInformation(tiff, FInfo);

  // The Exif block's length counts from offset 4; the marker stream behind it
  // continues a JPEG whose start-of-image marker is not in the file.
  const std::uint16_t exifLength = Utils::msbtoh(at<std::uint16_t>(4));
  JPEGParser stream(*this, std::uint64_t{exifLength} + 4, ~std::uint64_t{0});
  stream.setParseFlag(jpfRequireSOI, false);
  if (failed(stream.parse(Parser::flagMetaInfo | Parser::flagFileType | Parser::flagFileSize)))
    return false;
  if (stream.bpp() != 0) FInfo.setBitsPerPixel(stream.bpp());
  if (stream.width() != 0) FInfo.setWidth(stream.width());
  if (stream.height() != 0) FInfo.setHeight(stream.height());
  return true;
}

}  // namespace FileInf
