#include "FileInfo/Pictures/FileTypeQTK.h"

#include "FileInfo/FileInformation.h"
#include "FileInfo/Pictures/QTKParser.h"

namespace FileInf {

FileTypeQTK::~FileTypeQTK() = default;

FileTypeHandler* FileTypeQTK::create(Utils::DataView& view, unsigned long long size, FileInformation& info) {
  return new FileTypeQTK(view, size, info);
}

bool FileTypeQTK::analyze() {
  QTKParser parser(*this, 0, ~std::uint64_t{0});
  if (failed(parser.parse(Parser::flagMetaInfo | Parser::flagFileType | Parser::flagFileSize)))
    return false;
  if (parser.width() != 0 && parser.height() != 0) {
    FInfo.setWidth(parser.width());
    FInfo.setHeight(parser.height());
  }
  if (!parser.make().empty()) FInfo.setDeviceBrand(parser.make());
  if (!parser.model().empty()) FInfo.setDeviceModel(parser.model());
  FInfo.setFileType(ftQTK);
  return true;
}

}  // namespace FileInf
