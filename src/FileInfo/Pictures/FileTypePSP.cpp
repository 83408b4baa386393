#include "FileInfo/Pictures/FileTypePSP.h"

#include "FileInfo/FileInformation.h"
#include "FileInfo/Pictures/PSPParser.h"

namespace FileInf {

FileTypePSP::~FileTypePSP() = default;

FileTypeHandler* FileTypePSP::create(Utils::DataView& view, unsigned long long size, FileInformation& info) {
  return new FileTypePSP(view, size, info);
}

bool FileTypePSP::analyze() {
  // The whole view as a 64-bit size: a file of 4 GiB or more is not cut to
  // its size modulo 2^32.
  PSPParser parser(*this, 0, byteSize());
  if (failed(parser.parse(Parser::flagMetaInfo | Parser::flagFileType | Parser::flagFileSize)))
    return false;

  FInfo.setEstimatedFileSize(parser.fileSize());
  FInfo.setByteOrder(boLSB);
  if (parser.width() != 0) FInfo.setWidth(parser.width());
  if (parser.height() != 0) FInfo.setHeight(parser.height());
  if (parser.bpp() != 0) FInfo.setBitsPerPixel(parser.bpp());
  if (!parser.artist().empty()) FInfo.setArtist(parser.artist());
  if (!parser.description().empty()) FInfo.setDescription(parser.description());
  if (!parser.copyright().empty()) FInfo.setCopyright(parser.copyright());
  if (!parser.title().empty()) FInfo.setTitle(parser.title());

  const Utils::SystemTime* time = nullptr;
  if (parser.createTime().getUnixTime() != 0)
    time = &parser.createTime();
  else if (parser.modifyTime().getUnixTime() != 0)
    time = &parser.modifyTime();
  if (time != nullptr) FInfo.setTimeStamp(time->timeStringGMT(true, true, false));

  FInfo.setFileType(ftPSP);
  return true;
}

}  // namespace FileInf
