#include "FileInfo/Documents/FileTypePDF.h"

#include "FileInfo/Documents/PDFParser.h"
#include "FileInfo/FileInformation.h"

namespace FileInf {

FileTypePDF::~FileTypePDF() = default;

FileTypeHandler* FileTypePDF::create(Utils::DataView& view, unsigned long long size, FileInformation& info) {
  return new FileTypePDF(view, size, info);
}

bool FileTypePDF::analyze() {
  PDFParser parser(*this, 0, ~std::uint64_t{0});
  if (failed(parser.parse(Parser::flagMetaInfo | Parser::flagFileType | Parser::flagFileSize))) return false;
  FInfo.setFileType(parser.fileType());
  FInfo.setEstimatedFileSize(parser.fileSize());
  return true;
}

}  // namespace FileInf
