#include "FileInfo/Video/FileTypeMPEG.h"

#include "FileInfo/FileInformation.h"
#include "FileInfo/Video/MPEGPSParser.h"

#include <algorithm>

namespace FileInf {

FileTypeMPEG::~FileTypeMPEG() = default;

FileTypeHandler* FileTypeMPEG::create(Utils::DataView& view, unsigned long long size, FileInformation& info) {
  return new FileTypeMPEG(view, size, info);
}

bool FileTypeMPEG::analyze() {
  // The file's own size: identification's views pad the last block with
  // zeros, which would read as a damaged pack behind the last one.
  MPEGPSParser parser(*this, 0, std::min(size(), byteSize()));
  if (failed(parser.parse(Parser::flagMetaInfo | Parser::flagFileType))) return false;

  FInfo.setFileType(parser.fileType());
  if (parser.width() != 0 && parser.height() != 0) {
    FInfo.setWidth(parser.width());
    FInfo.setHeight(parser.height());
  }
  if (parser.bitRate() != 0) FInfo.setBitRate(parser.bitRate());
  if (parser.videoChannels() != 0) FInfo.setVideoChannels(parser.videoChannels());
  if (parser.audioChannels() != 0) FInfo.setAudioChannels(parser.audioChannels());
  if (parser.fps() > 0.0f) FInfo.setVideoFramesPerSecond(parser.fps());
  if (parser.videoBitRate() != 0) FInfo.setVideoBitRate(parser.videoBitRate());
  if (parser.audioFrequency() > 1) FInfo.setAudioFrequency(parser.audioFrequency());
  if (parser.audioBitRate() != 0) FInfo.setAudioBitRate(parser.audioBitRate());
  // Both known: their sum describes the content better than the mux rate.
  if (parser.videoBitRate() != 0 && parser.audioBitRate() != 0)
    FInfo.setBitRate(parser.videoBitRate() + parser.audioBitRate());
  return true;
}

}  // namespace FileInf
