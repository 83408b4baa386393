#include "FileInfo/Tiff/FileTypeTIFF.h"

#include "FileInfo/FileInformation.h"
#include "FileInfo/Tiff/ExifReader.h"
#include "FileInfo/Tiff/TiffAnalyzer.h"
#include "FileInfo/Tiff/TiffParser.h"

namespace FileInf {

FileTypeHandler* FileTypeTIFF::create(Utils::DataView& view, unsigned long long size, FileInformation& info) {
  return new FileTypeTIFF(view, size, info);
}

FileTypeTIFF::FileTypeTIFF(Utils::DataView& view, std::uint64_t size, FileInformation& info)
    : FileTypeHandler(view, size, info) {}

FileTypeTIFF::~FileTypeTIFF() = default;

bool FileTypeTIFF::analyze() {
  TiffParser parser(*this, 0);
  if (failed(parser.parse())) return false;
  TiffAnalyzer analyzer(parser, true);
  if (!analyzer.allOK()) return false;
  FInfo.setFileType(analyzer.fileType());
  FInfo.setByteOrder(parser.tiff()->byteOrder());
  FInfo.setEstimatedFileSize(analyzer.fileSize());
  readExifInformation(parser, FInfo);
  return true;
}

}  // namespace FileInf
