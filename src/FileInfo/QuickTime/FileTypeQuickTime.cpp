#include "FileInfo/QuickTime/FileTypeQuickTime.h"

#include "FileInfo/FileInformation.h"
#include "FileInfo/QuickTime/QTParserNew.h"

#include <algorithm>

namespace FileInf {

FileTypeQuickTime::~FileTypeQuickTime() = default;

FileTypeHandler* FileTypeQuickTime::create(Utils::DataView& view, unsigned long long size, FileInformation& info) {
  return new FileTypeQuickTime(view, size, info);
}

bool FileTypeQuickTime::analyze() {
  // The file's own size, not the view's: identification's views pad the last
  // block with zeros, and the atoms must fit in the file.
  QTParserNew parser(*this, 0, std::min(size(), byteSize()));
  parser.setLayoutEnabled(qtlContiguous, true);
  if (failed(parser.parse(Parser::flagMetaInfo | Parser::flagFileType | Parser::flagFileSize))) return false;

  FInfo.setFileType(parser.fileType());
  if (parser.timeStamp().getUnixTime() != 0) FInfo.setTimeStamp(parser.timeStamp().timeStringLocal(true, true, false));
  if (parser.duration() > 0.1f) FInfo.setDuration(parser.duration());
  if (parser.width() != 0 && parser.height() != 0) {
    FInfo.setWidth(parser.width());
    FInfo.setHeight(parser.height());
  }
  if (parser.audioChannels() != 0) FInfo.setAudioChannels(parser.audioChannels());
  if (parser.audioFrequency() != 0) FInfo.setAudioFrequency(parser.audioFrequency());
  if (parser.audioBitRate() != 0) FInfo.setAudioBitRate(parser.audioBitRate());
  return true;
}

}  // namespace FileInf
