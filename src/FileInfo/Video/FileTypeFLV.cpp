#include "FileInfo/Video/FileTypeFLV.h"

#include "FileInfo/FileInformation.h"
#include "FileInfo/Video/FLVParser.h"

namespace FileInf {

FileTypeFLV::~FileTypeFLV() = default;

FileTypeHandler* FileTypeFLV::create(Utils::DataView& view, unsigned long long size, FileInformation& info) {
  return new FileTypeFLV(view, size, info);
}

bool FileTypeFLV::analyze() {
  FLVParser parser(*this, 0, ~std::uint64_t{0});
  if (failed(parser.parse(Parser::flagMetaInfo | Parser::flagFileType | Parser::flagFileSize))) return false;

  if (parser.width() != 0 && parser.height() != 0) {
    FInfo.setWidth(parser.width());
    FInfo.setHeight(parser.height());
  }
  FInfo.setEncrypted(parser.encrypted());
  if (parser.audioFrequency() != 0) FInfo.setAudioFrequency(parser.audioFrequency());
  if (parser.audioChannels() != 0) FInfo.setAudioChannels(parser.audioChannels());
  if (parser.audioBitRate() != 0) FInfo.setAudioBitRate(parser.audioBitRate());
  if (parser.videoBitRate() != 0) FInfo.setVideoBitRate(parser.videoBitRate());
  // Compared in single precision: the float nearest to 0.1 does not count.
  if (parser.duration() > 0.1f) FInfo.setDuration(parser.duration());
  if (parser.fps() != 0.0f) FInfo.setVideoFramesPerSecond(parser.fps());
  if (!parser.timeStamp().empty()) FInfo.setTimeStamp(parser.timeStamp());
  FInfo.setFileType(parser.fileType());
  FInfo.setEstimatedFileSize(parser.fileSize());
  return true;
}

}  // namespace FileInf
