#include "FileInfo/Video/MPEGPSParser.h"

#include "FileInfo/Audio/MP3FrameHeader.h"
#include "Foundation/Log.h"

#include <algorithm>

namespace FileInf {

namespace {

constexpr std::uint32_t packStartCode = 0x000001BA;
constexpr std::uint32_t systemHeaderCode = 0x000001BB;
constexpr std::uint32_t programEndCode = 0x000001B9;
constexpr std::uint32_t sequenceHeaderCode = 0x000001B3;

constexpr std::uint32_t variableBitRate = 0xFFFFFFFF;
constexpr std::uint32_t packLimitWithoutSize = 500;
constexpr std::uint32_t packLimitWithSize = 0x7FFFFFFF;
constexpr std::uint32_t canonSearchLength = 128;
// Filler between two streams is searched in pieces of this size.
constexpr std::uint32_t fillerChunk = 4096;

bool isAudioStream(std::uint32_t id) { return id >= 0xC0 && id <= 0xDF; }
bool isVideoStream(std::uint32_t id) { return id >= 0xE0 && id <= 0xEF; }

constexpr float frameRates[16] = {0.0f, 23.976f, 24.0f, 25.0f, 29.97f, 30.0f, 50.0f, 59.94f, 60.0f};

}  // namespace

MPEGPSParser::~MPEGPSParser() = default;

void MPEGPSParser::reset() {
  FBitPosition = 0;
  FRecordedSize = 0;
  FWidth = FHeight = 0;
  FVideoBitRate = FAudioBitRate = FBitRate = 0;
  FVideoChannels = FAudioChannels = 0;
  FAudioFrequency = 0;
  FFps = 0.0f;
  FStreamPackets.clear();
}

// Fetches only the bytes that hold the bits asked for, so a start code in the
// last four bytes of the data can still be read. Never reads past the data.
std::uint32_t MPEGPSParser::peekBits(unsigned n, std::uint64_t ahead) {
  const std::uint64_t bit = FBitPosition + ahead;
  const std::uint64_t first = bit / 8;
  const std::uint32_t count = static_cast<std::uint32_t>((bit % 8 + n + 7) / 8);
  if (!rangeFits(first, count, FDataLength)) throw Utils::DataAccessError(first, count);
  const std::uint8_t* bytes = datathrow(first, count);
  std::uint64_t value = 0;
  for (std::uint32_t i = 0; i < count; ++i) value = (value << 8) | bytes[i];
  value >>= count * 8 - (bit % 8) - n;
  return static_cast<std::uint32_t>(value & ((std::uint64_t{1} << n) - 1));
}

std::uint32_t MPEGPSParser::readBits(unsigned n) {
  const std::uint32_t value = peekBits(n);
  FBitPosition += n;
  return value;
}

void MPEGPSParser::skipPacket() {
  const std::uint32_t length = readBits(16);
  skipBits(std::uint64_t{length} * 8);
}

std::uint32_t MPEGPSParser::nextStartCode() {
  std::uint32_t code = readBits(32);
  if (code < 256 && FBitPosition % 8 == 0) {
    // A run of zero bytes (a stream followed by the empty rest of a card):
    // its end is searched in pieces rather than stepped over byte by byte.
    // The step below would stop two bytes before the first non-zero byte.
    const std::uint64_t start = bytePosition() - 4;
    std::uint64_t at = start + 3;  // the first three bytes are zero
    while (at < FDataLength) {
      const std::uint32_t length = static_cast<std::uint32_t>(std::min<std::uint64_t>(fillerChunk, FDataLength - at));
      const std::uint8_t* bytes = data(at, length);
      if (bytes == nullptr) return 0;
      const std::uint8_t* other = std::find_if(bytes, bytes + length, [](std::uint8_t b) { return b != 0; });
      at += static_cast<std::uint64_t>(other - bytes);
      if (other != bytes + length) break;
    }
    if (at >= FDataLength) return 0;  // zeros up to the end of the data
    FBitPosition = (at - 2) * 8;
    try {
      return readBits(32);
    } catch (const Utils::DataAccessError&) {
      return 0;
    }
  }
  while (code < 256) {  // three zero bytes: step one byte on
    FBitPosition -= 24;
    try {
      code = readBits(32);
    } catch (const Utils::DataAccessError&) {
      return 0;  // zeros up to the end of the data: no code, reported as unhandled
    }
  }
  return code;
}

ParseResult MPEGPSParser::doParse() {
  FDataLength = endOffset() - beginOffset();
  const std::uint32_t packLimit = wantFileSize() ? packLimitWithSize : packLimitWithoutSize;
  bool endedAtDataEnd = false;
  for (;;) {
    // A stream (segment) begins.
    if (peekBits(32) != packStartCode) return ParseResult::NotMine;
    setFileType(peekBits(4, 32) == 2 ? ftMPEG1 : ftMPEG2);
    std::uint32_t packs = 0;
    bool failedPack = false;
    for (;;) {
      if (FDataLength - std::min(bytePosition(), FDataLength) < 4) {
        endedAtDataEnd = true;
        break;
      }
      const std::uint32_t code = nextStartCode();
      if (code == packStartCode) {
        const PackEnd end = parsePack();
        if (end == PackEnd::failed) {
          failedPack = true;
          break;
        }
        if (end == PackEnd::dataEnd) {
          endedAtDataEnd = true;
          break;
        }
        if (++packs >= packLimit) break;
        recordSize();
      } else if (code == programEndCode) {
        recordSize();
        break;
      }
    }

    if (!failedPack) {
      FAudioChannels = FVideoChannels = 0;  // a further stream counts the map again
      for (const auto& [id, count] : FStreamPackets) {
        if (isAudioStream(id)) ++FAudioChannels;
        if (isVideoStream(id)) ++FVideoChannels;
      }
    }
    if (FVideoBitRate == variableBitRate)
      FVideoBitRate = (FBitRate != 0 && FAudioBitRate != 0) ? FBitRate - FAudioBitRate : 0;
    if (endedAtDataEnd) FRecordedSize = FDataLength;
    if (wantFileSize()) setFileSize(FRecordedSize);
    if (failedPack) return ParseResult::Partial;
    if (!wantFileSize() || endedAtDataEnd) return ParseResult::Parsed;

    const std::int64_t next = findFollowingSegment();
    if (next < 0) return ParseResult::Parsed;
    FBitPosition = static_cast<std::uint64_t>(next) * 8;
  }
}

std::int64_t MPEGPSParser::findFollowingSegment() {
  std::uint64_t position = FRecordedSize;
  while (position < FDataLength) {
    const std::uint32_t length = static_cast<std::uint32_t>(std::min<std::uint64_t>(fillerChunk, FDataLength - position));
    const std::uint8_t* bytes = data(position, length);
    if (bytes == nullptr) return -1;
    const std::uint8_t* other = std::find_if(bytes, bytes + length, [](std::uint8_t b) { return b != 0xFF; });
    position += static_cast<std::uint64_t>(other - bytes);
    if (other != bytes + length) break;
  }
  if (!rangeFits(position, 4, FDataLength)) return -1;
  const std::uint8_t* code = data(position, 4);
  if (code == nullptr || code[0] != 0x00 || code[1] != 0x00 || code[2] != 0x01 || code[3] != 0xBA) return -1;
  return static_cast<std::int64_t>(position);
}

void MPEGPSParser::parsePackHeader() {
  if (fileType() == ftMPEG1) {
    skipBits(41);  // '0010', system clock reference and its markers
    FBitRate = readBits(22) * 400;
    skipBits(1);
  } else {
    skipBits(48);  // '01', system clock reference with extension and markers
    FBitRate = readBits(22) * 400;
    skipBits(7);
    const std::uint32_t stuffing = readBits(3);
    skipBits(std::uint64_t{stuffing} * 8);
  }
}

MPEGPSParser::PackEnd MPEGPSParser::parsePack() {
  try {
    parsePackHeader();
    if (nextStartCode() == systemHeaderCode)
      skipPacket();
    else
      FBitPosition -= 32;

    for (;;) {
      recordSize();
      // Streams written without an end code end with their last pack, here
      // at the end of the data, or are cut by it.
      if (FDataLength - std::min(bytePosition(), FDataLength) < 4) return PackEnd::dataEnd;
      const std::uint32_t code = nextStartCode();
      const std::uint32_t id = code & 0xFF;
      if (code == packStartCode || code == programEndCode) {
        FBitPosition -= 32;
        return PackEnd::nextCode;
      }
      if (code == 0x000001BD || code == 0x000001BE) {
        ++FStreamPackets[id];
      } else if (code == 0x000001BF) {
        ++FStreamPackets[id];
        if (wantFileType()) {
          const std::uint64_t saved = FBitPosition;
          checkCanonTag();
          FBitPosition = saved;
        }
      } else if (code >= 0x000001C0 && code <= 0x000001EF) {
        const std::int32_t count = ++FStreamPackets[id];
        if (wantMetaInfo()) {
          const std::uint64_t saved = FBitPosition;
          skipPESHeader();
          if (count == 1) {
            const bool read = isAudioStream(id) ? parseAudioHeader() : parseSequenceHeader();
            if (!read) return PackEnd::failed;
          }
          FBitPosition = saved;
        }
      } else {
        LOG_DEBUG << std::noshowbase << std::hex << "Unhandled start code 0x" << code << " at 0x" << (FBitPosition - 32) / 8;
        return PackEnd::failed;
      }
      skipPacket();
    }
  } catch (const Utils::DataAccessError& e) {
    // Only a read cut by the end of the data ends the stream there; a read
    // that failed inside the data (an unreadable sector) is no stream end.
    if (e.offset() + e.length() > FDataLength) return PackEnd::dataEnd;
    throw;
  }
}

void MPEGPSParser::skipPESHeader() {
  if (fileType() == ftMPEG1) {
    skipBits(16);
    while (peekBits(8) == 0xFF) skipBits(8);
    if (peekBits(2) == 1) skipBits(16);  // buffer scale and size
    const std::uint32_t marker = peekBits(4);
    if (marker == 2)
      skipBits(40);
    else if (marker == 3)
      skipBits(80);
    else if (peekBits(8) == 0x0F)
      skipBits(8);
    return;
  }
  // The payload begins where the header's own data length says: stuffing
  // bytes behind the optional fields must not be taken for a frame header.
  skipBits(16 + 16);
  const std::uint32_t headerLength = readBits(8);
  skipBits(std::uint64_t{headerLength} * 8);
}

bool MPEGPSParser::parseAudioHeader() {
  if (readBits(12) != 0xFFF) return false;
  const std::uint32_t id = readBits(1);
  const std::uint32_t layer = readBits(2);
  if (layer == 0) return false;
  skipBits(1);
  const std::uint32_t bitRateIndex = readBits(4);
  const std::uint32_t frequencyIndex = readBits(2);
  // The frame's own ID bit picks the tables: MPEG-1 audio keeps its rates
  // inside MPEG-2 streams; ID 0 is the lower-sampling-frequency audio of
  // ISO/IEC 13818-3.
  const unsigned version = 2 + id;
  const std::uint32_t frequency = MP3FrameHeader::samplingRates[version][frequencyIndex];
  if (frequency != 0) FAudioFrequency = frequency;
  FAudioBitRate = MP3FrameHeader::bitRateKbps[version][layer][bitRateIndex] * 1000u;
  return true;
}

bool MPEGPSParser::parseSequenceHeader() {
  const std::uint32_t code = nextStartCode();
  if (code != sequenceHeaderCode) return code < 0x00000100 || code > 0x000001FF;
  FWidth = readBits(12);
  FHeight = readBits(12);
  skipBits(4);
  const std::uint32_t rateCode = readBits(4);
  if (rateCode >= 1 && rateCode <= 8) FFps = frameRates[rateCode];
  const std::uint32_t rate = readBits(18);
  FVideoBitRate = rate == 0x3FFFF ? variableBitRate : rate * 400;
  return true;
}

void MPEGPSParser::checkCanonTag() {
  const std::uint32_t length = readBits(16);
  const std::uint64_t payload = bytePosition();
  static constexpr char canon[] = {'C', 'A', 'N', 'O', 'N'};
  const std::uint64_t end = std::min(payload + std::min(length, canonSearchLength), FDataLength);
  if (find(canon, sizeof canon, payload, end) >= 0) setFileType(ftMOD);
}

void MPEGPSParser::log(Log::ObjectLogger& logger) const {
  Parser::log(logger);
  Log::logField(logger, "FBitPosition", FBitPosition);
  Log::logField(logger, "FWidth", FWidth);
  Log::logField(logger, "FHeight", FHeight);
  Log::logField(logger, "FBitRate", FBitRate);
}

}  // namespace FileInf
