#include "FileInfo/Pictures/FileTypeICO.h"

#include "FileInfo/FileInformation.h"
#include "FileInfo/Pictures/ICOParser.h"

namespace FileInf {

FileTypeICO::~FileTypeICO() = default;

FileTypeHandler* FileTypeICO::create(Utils::DataView& view, unsigned long long size, FileInformation& info) {
  return new FileTypeICO(view, size, info);
}

bool FileTypeICO::analyze() {
  ICOParser parser(*this, 0, ~std::uint64_t{0});
  if (failed(parser.parse(Parser::flagMetaInfo | Parser::flagFileType | Parser::flagFileSize)))
    return false;
  if (parser.width() != 0 && parser.height() != 0) {
    FInfo.setWidth(parser.width());
    FInfo.setHeight(parser.height());
  }
  FInfo.setFileType(parser.fileType());
  FInfo.setEstimatedFileSize(parser.fileSize());
  return true;
}

}  // namespace FileInf
