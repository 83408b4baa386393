#include "FileInfo/Video/RMParser.h"

#include "FileInfo/Video/RMRecords.h"
#include "Foundation/ByteOrder.h"
#include "Foundation/Log.h"

#include <algorithm>
#include <cstring>

namespace FileInf {

namespace {

constexpr std::uint32_t fourCC(const char (&id)[5]) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(id[0])) << 24 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(id[1])) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(id[2])) << 8 | static_cast<std::uint8_t>(id[3]);
}

std::string upToNul(const std::uint8_t* bytes, std::size_t length) {
  if (length == 0) return {};
  const char* text = reinterpret_cast<const char*>(bytes);
  const void* nul = std::memchr(text, 0, length);
  return std::string(text, nul ? static_cast<const char*>(nul) - text : length);
}

}  // namespace

RMParser::~RMParser() = default;

void RMParser::reset() {
  FAudioChannels = 0;
  FAudioFrequency = 0;
  FTitle.clear();
  FAuthor.clear();
  FCopyright.clear();
  FBitRate = 0;
  FWidth = 0;
  FHeight = 0;
  FBitsPerPixel = 0;
  FDuration = 0.0f;
}

ParseResult RMParser::doParse() {
  const RMChunkFileHeader header = RMChunkFileHeader::read(*this, 0);
  std::uint64_t position = header.length;
  bool video = false;
  const std::uint32_t maxVisits = header.headerCount + 10u;  // wraps in 32 bits, as the format's readers do
  for (std::uint32_t visits = 0; visits < maxVisits; ++visits) {
    RMChunkHeader chunk;
    try {
      chunk = RMChunkHeader::read(*this, position);
    } catch (const Utils::DataAccessError&) {
      break;  // the data ends here: the file does too
    }
    LOG_DEBUG << chunk.name << " at " << std::hex << position << std::dec << " size " << chunk.length;

    std::uint64_t next = position + chunk.length;
    switch (chunk.identifier) {
      case fourCC("PROP"): {
        const RMChunkFileProperties prop = RMChunkFileProperties::read(*this, position);
        FBitRate = prop.averageBitRate;
        FDuration = static_cast<float>(prop.durationMs / 1000.0);
        break;
      }
      case fourCC("MDPR"):
        if (parseMediaProperties(position)) video = true;
        break;
      case fourCC("CONT"): parseContentDescription(position); break;
      case fourCC("DATA"): break;
      case fourCC("INDX"): {
        const RMChunkIndex index = RMChunkIndex::read(*this, position);
        if (index.length == RMChunkIndex::size) {
          // A bare index header: its entries (14 bytes each) follow it, or
          // the next index says where the walk goes on.
          if (index.nextIndex != 0 && index.nextIndex > position)
            next = index.nextIndex;
          else
            next = position + static_cast<std::uint32_t>(RMChunkIndex::size + 14u * index.entryCount);
        }
        break;
      }
      default:
        // Not a chunk of this format (a metadata block, the next file): the
        // file ends before it.
        next = position;
        break;
    }
    // A chunk that does not move the walk (size 0, or an index whose entry
    // count wraps its length to 0) would be visited again and again: the file
    // ends at it.
    if (next <= position) break;
    position = next;
  }

  // The walk stops at the first header it cannot read, which may lie past the
  // data when the last chunk's size reaches beyond it.
  setFileSize(std::min(position, byteSize()));
  setFileType(video ? ftRMV : ftRMA);
  return ParseResult::Parsed;
}

bool RMParser::parseMediaProperties(std::uint64_t position) {
  atp<std::uint8_t>(position, RMChunkMediaProperties::size);
  std::uint64_t at = position + RMChunkMediaProperties::size;
  const std::uint8_t nameLength = this->at<std::uint8_t>(at);
  at += 1 + nameLength;
  const std::uint8_t typeLength = this->at<std::uint8_t>(at);
  const std::string mediaType = upToNul(atp<std::uint8_t>(at + 1, typeLength), typeLength);
  at += 1 + typeLength + 4;  // the type-specific data's length is not needed

  if (mediaType.starts_with("video/")) {
    const RMVideoProperties v = RMVideoProperties::read(*this, at);
    FWidth = v.width;
    FHeight = v.height;
    FBitsPerPixel = v.bitsPerPixel;
    return true;
  }
  if (mediaType.starts_with("audio/")) {
    const std::uint16_t version = RMAudioProperties::readVersion(*this, at);
    if (version == 4 || version == 5) {
      const RMAudioProperties a = version == 4 ? RMAudioProperties::read4(*this, at) : RMAudioProperties::read5(*this, at);
      FAudioFrequency = std::max<std::uint32_t>(FAudioFrequency, a.frequency);
      FAudioChannels = std::max<std::uint32_t>(FAudioChannels, a.channels);
    }
  }
  return false;
}

std::string RMParser::readText(std::uint64_t& position) {
  const std::uint16_t length = Utils::msbtoh(at<std::uint16_t>(position));
  const std::string text = upToNul(atp<std::uint8_t>(position + 2, length), length);
  position += 2 + std::uint64_t{length};
  return text;
}

void RMParser::parseContentDescription(std::uint64_t position) {
  std::uint64_t at = position + RMChunkHeader::size;
  FTitle = readText(at);
  FAuthor = readText(at);
  FCopyright = readText(at);
}

}  // namespace FileInf
