#include "FileInfo/Video/FileTypeSWF.h"

#include "FileInfo/FileInformation.h"
#include "FileInfo/Video/SWFParser.h"

namespace FileInf {

FileTypeSWF::~FileTypeSWF() = default;

FileTypeHandler* FileTypeSWF::create(Utils::DataView& view, unsigned long long size, FileInformation& info) {
  return new FileTypeSWF(view, size, info);
}

bool FileTypeSWF::analyze() {
  // The whole view as a 64-bit size: a file of 4 GiB or more is not cut to
  // its size modulo 2^32.
  SWFParser parser(*this, 0, byteSize());
  if (failed(parser.parse(Parser::flagMetaInfo | Parser::flagFileType | Parser::flagFileSize))) return false;

  FInfo.setEstimatedFileSize(parser.fileSize());
  FInfo.setFileType(ftSWF);
  FInfo.setWidth(parser.width());
  FInfo.setHeight(parser.height());
  FInfo.setMisc1(parser.compressed() ? "Compressed" : "Uncompressed");
  return true;
}

}  // namespace FileInf
