#include "FileInfo/Pictures/PSPParser.h"

#include "FileInfo/Pictures/PSPRecords.h"
#include "Foundation/ByteOrder.h"
#include "Foundation/Log.h"

#include <cstring>
#include <ios>

namespace FileInf {

namespace {

enum : std::uint16_t { blockImageAttributes = 0, blockCreator = 1 };

enum : std::uint16_t {
  keywordTitle = 0,
  keywordCreateTime = 1,
  keywordModifyTime = 2,
  keywordArtist = 3,
  keywordCopyright = 4,
  keywordDescription = 5,
};

// The length of a block from its two length words. Creator content starts
// with "~FL", which makes the second word look huge with 0x7E in its low byte;
// then the first word is the length.
std::uint32_t blockLength(std::uint32_t length1, std::uint32_t length2) {
  if ((length2 & 0xFF) == 0x7E && length2 > 0x100000) return length1;
  return length1 > length2 ? length1 : length2;
}

}  // namespace

PSPParser::~PSPParser() = default;

void PSPParser::reset() {
  FWidth = 0;
  FHeight = 0;
  FBpp = 0;
  FTitle.clear();
  FArtist.clear();
  FCopyright.clear();
  FDescription.clear();
  FCreateTime = Utils::SystemTime();
  FModifyTime = Utils::SystemTime();
}

ParseResult PSPParser::doParse() {
  if (!PSPHeader::read(*this, 0).hasSignature()) return ParseResult::NotMine;

  // Positions are 64-bit: a block length near 4 GiB moves past the data and
  // ends the walk instead of wrapping back onto a block already seen.
  std::uint64_t position = PSPHeader::size;
  for (;;) {
    const PSPBlockHeader block = PSPBlockHeader::readOrZero(*this, position);
    if (!block.hasTag()) break;
    // The texts carry the "0x" themselves, so the line's own base prefix is off.
    LOG_DEBUG << std::noshowbase << std::hex << "At 0x" << position << " BlockType 0x" << block.type << " IDCL 0x" << block.length1
              << " TBL 0x" << block.length2;

    const std::uint32_t length = blockLength(block.length1, block.length2);
    if (block.type == blockImageAttributes) {
      const PSPImageAttributesChunk attributes = PSPImageAttributesChunk::read(*this, position + PSPBlockHeader::size);
      FWidth = attributes.width;
      FHeight = attributes.height;
      FBpp = attributes.bitDepth;
    } else if (block.type == blockCreator) {
      readCreatorFields(position + 10);
    }
    // A block of length 0 is the last one; the file ends at its start.
    if (length == 0) break;
    position += 10 + std::uint64_t{length};
  }
  setFileSize(position);
  setFileType(ftPSP);
  return ParseResult::Parsed;
}

void PSPParser::readCreatorFields(std::uint64_t position) {
  for (;;) {
    const PSPCreatorKeywordChunk field = PSPCreatorKeywordChunk::readOrZero(*this, position);
    if (!field.hasTag()) return;
    const std::uint64_t dataPosition = position + PSPCreatorKeywordChunk::size;
    std::string* text = nullptr;
    Utils::SystemTime* time = nullptr;
    switch (field.keyword) {
      case keywordTitle: text = &FTitle; break;
      case keywordCreateTime: time = &FCreateTime; break;
      case keywordModifyTime: time = &FModifyTime; break;
      case keywordArtist: text = &FArtist; break;
      case keywordCopyright: text = &FCopyright; break;
      case keywordDescription: text = &FDescription; break;
      default: break;
    }
    if (text != nullptr) {
      // Bytes that are not there leave the field out (no allocation before the
      // view has supplied them).
      if (const auto* bytes = atpnothrow<char>(dataPosition, field.dataLength)) {
        const void* nul = std::memchr(bytes, 0, field.dataLength);
        text->assign(bytes, nul ? static_cast<const char*>(nul) - bytes : field.dataLength);
      }
    } else if (time != nullptr) {
      // Read as 4 bytes whatever the field's length says.
      if (const auto* bytes = atpnothrow<std::uint8_t>(dataPosition, 4)) time->setUnixTime(Utils::loadLE32(bytes));
    }
    position = dataPosition + field.dataLength;
  }
}

}  // namespace FileInf
