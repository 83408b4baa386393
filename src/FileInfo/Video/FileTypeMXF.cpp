#include "FileInfo/Video/FileTypeMXF.h"

#include "FileInfo/FileInformation.h"
#include "FileInfo/Video/MXFParser.h"

#include <algorithm>

namespace FileInf {

FileTypeMXF::~FileTypeMXF() = default;

FileTypeHandler* FileTypeMXF::create(Utils::DataView& view, unsigned long long size, FileInformation& info) {
  return new FileTypeMXF(view, size, info);
}

bool FileTypeMXF::analyze() {
  MXFParser parser(*this, 0, std::min(size(), byteSize()));
  if (failed(parser.parse(Parser::flagMetaInfo | Parser::flagFileType | Parser::flagFileSize))) return false;
  FInfo.setFileType(parser.fileType());
  if (parser.fileSize() != 0) FInfo.setEstimatedFileSize(parser.fileSize());
  return true;
}

}  // namespace FileInf
