#include "FileInfo/Archives/FileTypeRAR.h"

#include "FileInfo/Archives/RARParser.h"
#include "FileInfo/FileInformation.h"

namespace FileInf {

FileTypeRAR::~FileTypeRAR() = default;

FileTypeHandler* FileTypeRAR::create(Utils::DataView& view, unsigned long long size, FileInformation& info) {
  return new FileTypeRAR(view, size, info);
}

bool FileTypeRAR::analyze() {
  RARParser parser(*this, 0, ~std::uint64_t{0});
  if (failed(parser.parse(Parser::flagMetaInfo | Parser::flagFileType | Parser::flagFileSize))) return false;
  if (parser.compressedSize() != 0) FInfo.setCompressedSize(parser.compressedSize());
  if (parser.uncompressedSize() != 0) FInfo.setUncompressedSize(parser.uncompressedSize());
  if (parser.fileCount() != 0) FInfo.setFileCount(parser.fileCount());
  FInfo.setDirectoryCount(parser.directoryCount());
  FInfo.setEstimatedFileSize(parser.fileSize());
  FInfo.setEncrypted(parser.encrypted());
  FInfo.setFileType(ftRAR);
  return true;
}

}  // namespace FileInf
