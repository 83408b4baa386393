#include "FileInfo/Video/FileTypeASF.h"

#include "FileInfo/FileInformation.h"
#include "FileInfo/Video/ASFParser.h"

namespace FileInf {

FileTypeASF::~FileTypeASF() = default;

FileTypeHandler* FileTypeASF::create(Utils::DataView& view, unsigned long long size, FileInformation& info) {
  return new FileTypeASF(view, size, info);
}

bool FileTypeASF::analyze() {
  ASFParser parser(*this, 0, ~std::uint64_t{0});
  // A header walk that stopped early still gives what it collected.
  if (failed(parser.parse(Parser::flagMetaInfo | Parser::flagFileType | Parser::flagFileSize))) return false;

  FInfo.setFileType(parser.fileType());
  if (parser.fileSize() != 0) FInfo.setEstimatedFileSize(parser.fileSize());
  if (parser.width() != 0 && parser.height() != 0) {
    FInfo.setWidth(parser.width());
    FInfo.setHeight(parser.height());
  }
  if (parser.bitRate() != 0) FInfo.setBitRate(parser.bitRate());
  // The float nearest 0.1 is slightly above it: one tenth of a second counts.
  if (static_cast<double>(parser.duration()) > 0.1) FInfo.setDuration(parser.duration());
  if (parser.timeStamp().getUnixTime() != 0) FInfo.setTimeStamp(parser.timeStamp().timeStringLocal(true, true, false));
  if (parser.bitsPerPixel() != 0) FInfo.setBitsPerPixel(parser.bitsPerPixel());
  if (parser.videoChannels() != 0) FInfo.setVideoChannels(parser.videoChannels());
  if (parser.audioChannels() != 0) FInfo.setAudioChannels(parser.audioChannels());
  if (parser.videoBitRate() != 0) FInfo.setVideoBitRate(parser.videoBitRate());
  if (parser.audioBitRate() != 0) FInfo.setAudioBitRate(parser.audioBitRate());
  // Both streams' rates known: their sum replaces the file's maximum.
  if (parser.videoBitRate() != 0 && parser.audioBitRate() != 0)
    FInfo.setBitRate(parser.videoBitRate() + parser.audioBitRate());
  if (parser.horizontalPPM() != 0) FInfo.setHorizontalPixelsPerMeter(parser.horizontalPPM());
  if (parser.verticalPPM() != 0) FInfo.setVerticalPixelsPerMeter(parser.verticalPPM());
  if (!parser.author().empty()) FInfo.setAuthor(parser.author());
  if (!parser.title().empty()) FInfo.setTitle(parser.title());
  if (!parser.description().empty()) FInfo.setDescription(parser.description());
  if (!parser.copyright().empty()) FInfo.setCopyright(parser.copyright());
  return true;
}

}  // namespace FileInf
