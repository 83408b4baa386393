#include "FileInfo/Pictures/ICOParser.h"

#include "FileInfo/Pictures/ICORecords.h"

#include <algorithm>

namespace FileInf {

ICOParser::~ICOParser() = default;

void ICOParser::reset() {
  FWidth = 0;
  FHeight = 0;
}

ParseResult ICOParser::doParse() {
  const ICOHeader header = ICOHeader::read(*this, 0);
  if (header.reserved != 0) return ParseResult::NotMine;
  if (header.type == 1)
    setFileType(ftICO);
  else if (header.type == 2)
    setFileType(ftCUR);
  else
    return ParseResult::NotMine;

  const std::uint64_t directoryEnd = std::uint64_t{header.count} * ICODirEntry::size + ICOHeader::size;
  for (std::uint32_t i = 0; i < header.count; ++i) {
    const ICODirEntry entry = ICODirEntry::read(*this, ICOHeader::size + std::uint64_t{i} * ICODirEntry::size);
    if (entry.reserved != 0 && entry.reserved != 0xFF) return ParseResult::NotMine;
    if (entry.imageOffset < directoryEnd) return ParseResult::NotMine;
    // Summed in 64 bits: an end past 4 GiB stays large instead of wrapping to
    // a small size that would cut the file short.
    const std::uint64_t end = std::uint64_t{entry.imageOffset} + entry.imageSize;
    if (end > fileSize()) setFileSize(end);
    FWidth = std::max<std::uint32_t>(FWidth, entry.width == 0 ? 256 : entry.width);
    FHeight = std::max<std::uint32_t>(FHeight, entry.height == 0 ? 256 : entry.height);
  }
  return ParseResult::Parsed;
}

}  // namespace FileInf
