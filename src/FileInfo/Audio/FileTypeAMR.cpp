#include "FileInfo/Audio/FileTypeAMR.h"

#include "FileInfo/Audio/AMRParser.h"
#include "FileInfo/FileInformation.h"

namespace FileInf {

FileTypeAMR::~FileTypeAMR() = default;

FileTypeHandler* FileTypeAMR::create(Utils::DataView& view, unsigned long long size, FileInformation& info) {
  return new FileTypeAMR(view, size, info);
}

bool FileTypeAMR::analyze() {
  AMRParser parser(*this, 0, ~std::uint64_t{0});
  if (failed(parser.parse(Parser::flagMetaInfo | Parser::flagFileType | Parser::flagFileSize))) return false;

  if (parser.bitRate() != 0) FInfo.setAudioBitRate(parser.bitRate());
  if (parser.duration() > 0.1f) FInfo.setDuration(parser.duration());
  FInfo.setFileType(ftAMR);
  FInfo.setEstimatedFileSize(parser.fileSize());
  return true;
}

}  // namespace FileInf
