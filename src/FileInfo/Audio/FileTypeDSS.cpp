#include "FileInfo/Audio/FileTypeDSS.h"

#include "FileInfo/Audio/DSSParser.h"
#include "FileInfo/FileInformation.h"

namespace FileInf {

FileTypeDSS::~FileTypeDSS() = default;

FileTypeHandler* FileTypeDSS::create(Utils::DataView& view, unsigned long long size, FileInformation& info) {
  return new FileTypeDSS(view, size, info);
}

bool FileTypeDSS::analyze() {
  DSSParser parser(*this, 0, ~std::uint64_t{0});
  if (failed(parser.parse(Parser::flagMetaInfo | Parser::flagFileType | Parser::flagFileSize))) return false;

  if (parser.bitRate() != 0) FInfo.setAudioBitRate(parser.bitRate());
  if (parser.duration() > 0.1f) FInfo.setDuration(parser.duration());
  // Held as UTC, so the GMT text shows the recorder's digits in every zone.
  if (parser.timeStamp().getUnixTime() != 0) FInfo.setTimeStamp(parser.timeStamp().timeStringGMT(true, true, false));
  FInfo.setFileType(parser.fileType());
  FInfo.setEstimatedFileSize(parser.fileSize());
  return true;
}

}  // namespace FileInf
