#include "FileInfo/Video/FileTypeRIFF.h"

#include "FileInfo/FileInformation.h"
#include "FileInfo/Video/RIFFParser.h"

namespace FileInf {

FileTypeRIFF::~FileTypeRIFF() = default;

FileTypeHandler* FileTypeRIFF::create(Utils::DataView& view, unsigned long long size, FileInformation& info) {
  return new FileTypeRIFF(view, size, info);
}

bool FileTypeRIFF::analyze() {
  RIFFParser parser(*this, 0, ~std::uint64_t{0});
  if (failed(parser.parse(Parser::flagMetaInfo | Parser::flagFileType | Parser::flagFileSize))) return false;

  FInfo.setFileType(parser.fileType());
  FInfo.setEstimatedFileSize(parser.fileSize());
  if (parser.width() != 0 && parser.height() != 0) {
    FInfo.setWidth(parser.width());
    FInfo.setHeight(parser.height());
  }
  if (parser.bitRate() != 0) FInfo.setBitRate(parser.bitRate());
  if (parser.audioChannels() != 0) FInfo.setAudioChannels(parser.audioChannels());
  if (parser.fps() > 0) FInfo.setVideoFramesPerSecond(parser.fps());
  // A stream header whose rate is below its scale gives 1 Hz: not shown.
  if (parser.audioFrequency() > 1) FInfo.setAudioFrequency(parser.audioFrequency());
  if (parser.audioBitRate() != 0) FInfo.setAudioBitRate(parser.audioBitRate());
  return true;
}

}  // namespace FileInf
