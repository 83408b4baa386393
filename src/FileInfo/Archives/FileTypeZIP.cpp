#include "FileInfo/Archives/FileTypeZIP.h"

#include "FileInfo/Archives/ZIPParser.h"
#include "FileInfo/FileInformation.h"

namespace FileInf {

FileTypeZIP::~FileTypeZIP() = default;

FileTypeHandler* FileTypeZIP::create(Utils::DataView& view, unsigned long long size, FileInformation& info) {
  return new FileTypeZIP(view, size, info);
}

bool FileTypeZIP::analyze() {
  ZIPParser parser(*this, 0, ~std::uint64_t{0});
  if (failed(parser.parse(Parser::flagMetaInfo | Parser::flagFileType | Parser::flagFileSize))) return false;
  if (parser.compressedSize() != 0) FInfo.setCompressedSize(parser.compressedSize());
  if (parser.uncompressedSize() != 0) FInfo.setUncompressedSize(parser.uncompressedSize());
  if (parser.fileCount() != 0) FInfo.setFileCount(parser.fileCount());
  if (parser.directoryCount() != 0) FInfo.setDirectoryCount(parser.directoryCount());
  FInfo.setEstimatedFileSize(parser.fileSize());
  FInfo.setEncrypted(parser.encrypted());
  FInfo.setFileType(parser.fileType());
  return true;
}

}  // namespace FileInf
