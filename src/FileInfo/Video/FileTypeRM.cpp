#include "FileInfo/Video/FileTypeRM.h"

#include "FileInfo/FileInformation.h"
#include "FileInfo/Video/RMParser.h"

namespace FileInf {

FileTypeRM::~FileTypeRM() = default;

FileTypeHandler* FileTypeRM::create(Utils::DataView& view, unsigned long long size, FileInformation& info) {
  return new FileTypeRM(view, size, info);
}

bool FileTypeRM::analyze() {
  RMParser parser(*this, 0, ~std::uint64_t{0});
  if (failed(parser.parse(Parser::flagMetaInfo | Parser::flagFileType | Parser::flagFileSize))) return false;

  FInfo.setFileType(parser.fileType());
  if (parser.fileSize() != 0) FInfo.setEstimatedFileSize(parser.fileSize());
  if (parser.audioChannels() != 0) FInfo.setAudioChannels(parser.audioChannels());
  if (parser.audioFrequency() != 0) FInfo.setAudioFrequency(parser.audioFrequency());
  if (!parser.title().empty()) FInfo.setTitle(parser.title());
  if (!parser.copyright().empty()) FInfo.setCopyright(parser.copyright());
  if (!parser.author().empty()) FInfo.setAuthor(parser.author());
  // Compared in double precision: 100 ms (0.1f lies just above 0.1) counts.
  if (static_cast<double>(parser.duration()) > 0.1) FInfo.setDuration(parser.duration());
  if (parser.bitRate() != 0) FInfo.setBitRate(parser.bitRate());
  if (parser.width() != 0 && parser.height() != 0) {
    FInfo.setWidth(parser.width());
    FInfo.setHeight(parser.height());
  }
  if (parser.bitsPerPixel() != 0) FInfo.setBitsPerPixel(parser.bitsPerPixel());
  return true;
}

}  // namespace FileInf
