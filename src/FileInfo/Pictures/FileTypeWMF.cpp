#include "FileInfo/Pictures/FileTypeWMF.h"

#include "FileInfo/FileInformation.h"
#include "FileInfo/Pictures/WMFParser.h"

namespace FileInf {

FileTypeWMF::~FileTypeWMF() = default;

FileTypeHandler* FileTypeWMF::create(Utils::DataView& view, unsigned long long size, FileInformation& info) {
  return new FileTypeWMF(view, size, info);
}

bool FileTypeWMF::analyze() {
  WMFParser parser(*this, 0, ~std::uint64_t{0});
  if (failed(parser.parse(Parser::flagMetaInfo | Parser::flagFileType | Parser::flagFileSize)))
    return false;
  FInfo.setByteOrder(boLSB);
  FInfo.setEstimatedFileSize(parser.fileSize());
  FInfo.setWidth(parser.width());
  FInfo.setHeight(parser.height());
  FInfo.setFileType(parser.fileType());
  return true;
}

}  // namespace FileInf
