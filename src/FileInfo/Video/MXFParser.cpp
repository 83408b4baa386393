#include "FileInfo/Video/MXFParser.h"

#include "Foundation/ByteOrder.h"
#include "Foundation/Log.h"
#include "Foundation/SaturatingMath.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace FileInf {

namespace {

constexpr std::uint64_t footerOffsetField = 48;
constexpr std::uint64_t searchWindow = 8192;
constexpr std::uint8_t labelPrefix[4] = {0x06, 0x0E, 0x2B, 0x34};
constexpr std::uint64_t keyAndLengthByte = 17;
constexpr std::uint32_t longestLength = 8;

}  // namespace

std::string MXFUUID::text() const {
  char out[16 * 3 + 2];
  char* p = out;
  *p++ = '{';
  for (int i = 0; i < 16; ++i) {
    std::snprintf(p, 4, i == 15 ? "%02X" : "%02X,", bytes[i]);
    p += i == 15 ? 2 : 3;
  }
  *p++ = '}';
  return std::string(out, static_cast<std::size_t>(p - out));
}

MXFParser::~MXFParser() = default;

const std::uint8_t* MXFParser::bytesAt(std::uint64_t offset, std::uint32_t length) {
  if (!rangeFits(offset, length, FDataLength)) return nullptr;
  return data(offset, length);
}

std::uint64_t MXFParser::walkStart(std::uint32_t footerOffset) {
  if (footerOffset == 0) return 0;
  MXFUUID key;
  if (const std::uint8_t* bytes = bytesAt(footerOffset, sizeof key.bytes))
    std::memcpy(key.bytes, bytes, sizeof key.bytes);
  if (key.hasLabelPrefix()) return 0;
  // The footer offset points into a packet (or past the data): the walk
  // starts at the first label of the nearest window below it that has one.
  std::uint64_t n = footerOffset;
  while (n > searchWindow) {
    n -= searchWindow;
    if (n >= FDataLength) continue;  // nothing to find there
    const std::int64_t hit = find(labelPrefix, sizeof labelPrefix, n, std::min(n + searchWindow, FDataLength));
    if (hit >= 0) return static_cast<std::uint64_t>(hit);
  }
  return 0;
}

ParseResult MXFParser::doParse() {
  FDataLength = endOffset() - beginOffset();
  if (!rangeFits(footerOffsetField, 4, FDataLength)) throw Utils::DataAccessError(footerOffsetField, 4);
  const std::uint32_t footerOffset = Utils::msbtoh(at<std::uint32_t>(footerOffsetField));

  std::uint64_t p = walkStart(footerOffset);
  for (;;) {
    MXFUUID key;
    const std::uint8_t* keyBytes = bytesAt(p, sizeof key.bytes);
    if (keyBytes == nullptr) break;
    std::memcpy(key.bytes, keyBytes, sizeof key.bytes);
    if (!key.hasLabelPrefix()) break;
    const std::uint8_t* lengthByte = bytesAt(p + 16, 1);
    if (lengthByte == nullptr) break;
    const std::uint8_t b = *lengthByte;
    std::uint64_t length = b;
    std::uint32_t lengthBytes = 0;
    if (b >= 0x80) {
      lengthBytes = b & 0x7F;
      if (lengthBytes > longestLength) break;
      const std::uint8_t* bytes = bytesAt(p + keyAndLengthByte, lengthBytes);
      if (bytes == nullptr) break;
      length = 0;
      for (std::uint32_t i = 0; i < lengthBytes; ++i) length = (length << 8) | bytes[i];
      LOG_DEBUG << std::noshowbase << std::hex << "Chunk at 0x" << p << " size 0x" << length << " Tag " << key.text();
    } else {
      LOG_DEBUG << std::noshowbase << std::hex << "Chunk at 0x" << p << " size 0x" << length;
    }
    // A length whose sum wraps around would move the walk back or nowhere:
    // the packet cannot be real, and the file ends in front of it.
    const std::uint64_t header = keyAndLengthByte + lengthBytes;
    const auto packetEnd = Utils::checkedAdd(p, header);
    const auto next = packetEnd ? Utils::checkedAdd(*packetEnd, length) : std::nullopt;
    if (!next) break;
    p = *next;
  }
  // A last packet that declares more than the data holds ends with the data.
  setFileSize(std::min(p, FDataLength));
  setFileType(ftMXF);
  return ParseResult::Parsed;
}

}  // namespace FileInf
