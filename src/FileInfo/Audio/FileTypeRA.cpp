#include "FileInfo/Audio/FileTypeRA.h"

#include "FileInfo/Audio/RAParser.h"
#include "FileInfo/FileInformation.h"

namespace FileInf {

FileTypeRA::~FileTypeRA() = default;

FileTypeHandler* FileTypeRA::create(Utils::DataView& view, unsigned long long size, FileInformation& info) {
  return new FileTypeRA(view, size, info);
}

bool FileTypeRA::analyze() {
  RAParser parser(*this, 0, ~std::uint64_t{0});
  if (failed(parser.parse(Parser::flagMetaInfo | Parser::flagFileType | Parser::flagFileSize))) return false;

  FInfo.setFileType(parser.fileType());
  if (parser.fileSize() != 0) FInfo.setEstimatedFileSize(parser.fileSize());
  if (parser.audioChannels() != 0) FInfo.setAudioChannels(parser.audioChannels());
  if (parser.audioFrequency() != 0) FInfo.setAudioFrequency(parser.audioFrequency());
  if (!parser.title().empty()) FInfo.setTitle(parser.title());
  if (!parser.copyright().empty()) FInfo.setCopyright(parser.copyright());
  if (!parser.author().empty()) FInfo.setAuthor(parser.author());
  return true;
}

}  // namespace FileInf
