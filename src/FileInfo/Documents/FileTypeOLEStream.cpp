#include "FileInfo/Documents/FileTypeOLEStream.h"

#include "FileInfo/Documents/OLEStreamParser.h"
#include "FileInfo/FileInformation.h"

namespace FileInf {

FileTypeOLEStream::~FileTypeOLEStream() = default;

FileTypeHandler* FileTypeOLEStream::create(Utils::DataView& view, unsigned long long size, FileInformation& info) {
  return new FileTypeOLEStream(view, size, info);
}

bool FileTypeOLEStream::analyze() {
  OLEStreamParser parser(*this, 0, ~std::uint64_t{0});
  if (failed(parser.parse(Parser::flagMetaInfo | Parser::flagFileType | Parser::flagFileSize))) return false;
  FInfo.setEstimatedFileSize(parser.fileSize());
  FInfo.setFileType(parser.fileType());
  return true;
}

}  // namespace FileInf
