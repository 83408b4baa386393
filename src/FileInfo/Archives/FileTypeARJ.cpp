#include "FileInfo/Archives/FileTypeARJ.h"

#include "FileInfo/Archives/ARJParser.h"
#include "FileInfo/FileInformation.h"

namespace FileInf {

FileTypeARJ::~FileTypeARJ() = default;

FileTypeHandler* FileTypeARJ::create(Utils::DataView& view, unsigned long long size, FileInformation& info) {
  return new FileTypeARJ(view, size, info);
}

bool FileTypeARJ::analyze() {
  ARJParser parser(*this, 0, ~std::uint64_t{0});
  if (failed(parser.parse(Parser::flagMetaInfo | Parser::flagFileType | Parser::flagFileSize))) return false;
  if (parser.compressedSize() != 0) FInfo.setCompressedSize(parser.compressedSize());
  if (parser.uncompressedSize() != 0) FInfo.setUncompressedSize(parser.uncompressedSize());
  if (parser.fileCount() != 0) FInfo.setFileCount(parser.fileCount());
  // Unlike the RAR handler's, no directory count for an archive without any.
  if (parser.directoryCount() != 0) FInfo.setDirectoryCount(parser.directoryCount());
  FInfo.setEstimatedFileSize(parser.fileSize());
  FInfo.setEncrypted(parser.encrypted());
  FInfo.setFileType(ftARJ);
  return true;
}

}  // namespace FileInf
