#include "FileInfo/Video/FileTypeMagicLantern.h"

#include "FileInfo/FileInformation.h"
#include "FileInfo/Video/MLVParser.h"

#include <algorithm>

namespace FileInf {

FileTypeMagicLantern::~FileTypeMagicLantern() = default;

FileTypeHandler* FileTypeMagicLantern::create(Utils::DataView& view, unsigned long long size,
                                              FileInformation& info) {
  return new FileTypeMagicLantern(view, size, info);
}

bool FileTypeMagicLantern::analyze() {
  MLVParser parser(*this, 0, std::min(size(), byteSize()));
  if (failed(parser.parse(Parser::flagMetaInfo | Parser::flagFileType | Parser::flagFileSize))) return false;
  FInfo.setFileType(parser.fileType());
  FInfo.setFileSize(parser.fileSize());
  if (parser.videoFPS() > 0.0f) FInfo.setVideoFramesPerSecond(parser.videoFPS());
  if (parser.width() != 0) FInfo.setWidth(parser.width());
  if (parser.height() != 0) FInfo.setHeight(parser.height());
  if (parser.duration() > 0.0f) FInfo.setDuration(parser.duration());
  if (!parser.model().empty()) FInfo.setDeviceModel(parser.model());
  return true;
}

}  // namespace FileInf
