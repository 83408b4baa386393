#include "FileInfo/Audio/FileTypeAIFF.h"

#include "FileInfo/Audio/AIFFParser.h"
#include "FileInfo/FileInformation.h"

namespace FileInf {

FileTypeAIFF::~FileTypeAIFF() = default;

FileTypeHandler* FileTypeAIFF::create(Utils::DataView& view, unsigned long long size, FileInformation& info) {
  return new FileTypeAIFF(view, size, info);
}

bool FileTypeAIFF::analyze() {
  AIFFParser parser(*this, 0, ~std::uint64_t{0});
  if (failed(parser.parse(Parser::flagMetaInfo | Parser::flagFileType | Parser::flagFileSize))) return false;

  if (parser.bitRate() != 0) FInfo.setAudioBitRate(parser.bitRate());
  if (parser.duration() > 0.1f) FInfo.setDuration(parser.duration());
  if (parser.channels() != 0) FInfo.setAudioChannels(parser.channels());
  if (parser.frequency() != 0) FInfo.setAudioFrequency(parser.frequency());
  if (!parser.author().empty()) FInfo.setAuthor(parser.author());
  if (!parser.copyright().empty()) FInfo.setCopyright(parser.copyright());
  FInfo.setFileType(parser.fileType());
  FInfo.setEstimatedFileSize(parser.fileSize());
  return true;
}

}  // namespace FileInf
