#include "FileInfo/Documents/FileTypeDWG.h"

#include "FileInfo/Documents/DWGParser.h"
#include "FileInfo/FileInformation.h"

namespace FileInf {

FileTypeDWG::~FileTypeDWG() = default;

FileTypeHandler* FileTypeDWG::create(Utils::DataView& view, unsigned long long size, FileInformation& info) {
  return new FileTypeDWG(view, size, info);
}

bool FileTypeDWG::analyze() {
  DWGParser parser(*this, 0, ~std::uint64_t{0});
  if (failed(parser.parse(Parser::flagMetaInfo | Parser::flagFileType | Parser::flagFileSize))) return false;
  FInfo.setEstimatedFileSize(parser.fileSize());
  FInfo.setFileType(ftDWG);
  FInfo.setMisc1(parser.version());
  return true;
}

}  // namespace FileInf
