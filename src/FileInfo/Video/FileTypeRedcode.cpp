#include "FileInfo/Video/FileTypeRedcode.h"

#include "FileInfo/FileInformation.h"
#include "FileInfo/Video/R3DParser.h"

#include <algorithm>

namespace FileInf {

FileTypeRedcode::~FileTypeRedcode() = default;

FileTypeHandler* FileTypeRedcode::create(Utils::DataView& view, unsigned long long size, FileInformation& info) {
  return new FileTypeRedcode(view, size, info);
}

bool FileTypeRedcode::analyze() {
  R3DParser parser(*this, 0, std::min(size(), byteSize()));
  if (failed(parser.parse(Parser::flagMetaInfo | Parser::flagFileType | Parser::flagFileSize))) return false;
  FInfo.setFileType(parser.fileType());
  FInfo.setFileSize(parser.fileSize());
  return true;
}

}  // namespace FileInf
