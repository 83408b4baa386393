#include "FileInfo/Audio/FileTypeMP3.h"

#include "FileInfo/Audio/MP3Parser.h"
#include "FileInfo/FileInformation.h"

namespace FileInf {

FileTypeMP3::~FileTypeMP3() = default;

FileTypeHandler* FileTypeMP3::create(Utils::DataView& view, unsigned long long size, FileInformation& info) {
  return new FileTypeMP3(view, size, info);
}

bool FileTypeMP3::analyze() {
  MP3Parser parser(*this, 0, ~std::uint64_t{0});
  if (failed(parser.parse(Parser::flagMetaInfo | Parser::flagFileType | Parser::flagFileSize))) return false;

  FInfo.setFileType(parser.fileType());
  if (parser.fileSize() != 0) FInfo.setEstimatedFileSize(parser.fileSize());
  // Compared in double precision: 100 ms (0.1f lies just above 0.1) counts.
  if (static_cast<double>(parser.duration()) > 0.1) FInfo.setDuration(parser.duration());
  const Utils::SystemTime time = parser.timeStamp();
  if (time.getUnixTime() != 0) FInfo.setTimeStamp(time.timeStringLocal(true, true, false));
  if (parser.audioChannels() != 0) FInfo.setAudioChannels(parser.audioChannels());
  if (parser.audioBitRate() != 0) FInfo.setAudioBitRate(parser.audioBitRate());
  if (parser.audioFrequency() != 0) FInfo.setAudioFrequency(parser.audioFrequency());
  if (!parser.title().empty()) FInfo.setTitle(parser.title());
  if (!parser.artist().empty()) FInfo.setArtist(parser.artist());
  if (!parser.album().empty()) FInfo.setAlbum(parser.album());
  if (!parser.genre().empty()) FInfo.setGenre(parser.genre());
  if (!parser.copyright().empty()) FInfo.setCopyright(parser.copyright());
  if (!parser.originalFileName().empty()) FInfo.setOriginalFileName(parser.originalFileName());
  if (parser.trackNumber() > 0) FInfo.setTrackNumber(parser.trackNumber());
  return true;
}

}  // namespace FileInf
