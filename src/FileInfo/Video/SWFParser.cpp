#include "FileInfo/Video/SWFParser.h"

#include "Foundation/ByteOrder.h"
#include "Foundation/ZLibDecompressor.h"

#include <algorithm>
#include <cstring>

namespace FileInf {

namespace {

constexpr std::uint32_t swfHeaderSize = 8;
// The longest body a compressed file may announce (128 MiB).
constexpr std::uint32_t maxBodyLength = 0x8000000;
// Body bytes taken as the RECT; the longest RECT needs 17.
constexpr std::uint32_t rectWindow = 32;
constexpr std::uint32_t firstChunk = 504;
// Input read beyond the body's last byte while the stream has not ended: the
// end of its last block and its checksum, which take more than 5 bytes in
// real streams (zlib-flate's end 7 bytes after the last body byte).
constexpr int trailerBytes = 64;

// Input fed per pass once the first has run: big steps while much of the body
// is still to come, single bytes near its end, so that little input is fed
// beyond the stream's end.
std::uint32_t chunkLength(std::uint32_t remaining) {
  if (remaining > 0x80000) return 8192;
  if (remaining > 0x8000) return 512;
  return 1;
}

// The RECT's bit fields, most significant bit first.
class BitReader {
 public:
  BitReader(const std::uint8_t* bytes, std::uint32_t length) : FBytes(bytes), FLength(length) {}

  std::uint32_t take(std::uint32_t count) {
    std::uint32_t value = 0;
    for (std::uint32_t i = 0; i < count; ++i, ++FBit) {
      const std::uint32_t byte = FBit / 8;
      const std::uint32_t bit = byte < FLength ? (FBytes[byte] >> (7 - FBit % 8)) & 1u : 0u;
      value = value << 1 | bit;
    }
    return value;
  }

  // A two's-complement field of `count` bits; 0 bits give 0.
  std::int64_t takeSigned(std::uint32_t count) {
    const std::int64_t value = take(count);
    if (count == 0 || (value & (std::int64_t{1} << (count - 1))) == 0) return value;
    return value - (std::int64_t{1} << count);
  }

 private:
  const std::uint8_t* FBytes;
  std::uint32_t FLength;
  std::uint32_t FBit = 0;
};

}  // namespace

SWFParser::~SWFParser() = default;

void SWFParser::reset() {
  FCompressed = false;
  FWidth = 0;
  FHeight = 0;
}

std::uint32_t SWFParser::rectLength(std::uint8_t first) {
  const std::uint32_t bits = first >> 3;
  return (5 + 4 * bits + 7) / 8;
}

ParseResult SWFParser::doParse() {
  const std::uint8_t* header = atp<std::uint8_t>(0, swfHeaderSize);
  const bool plain = std::memcmp(header, "FWS", 3) == 0;
  const bool compressed = std::memcmp(header, "CWS", 3) == 0;
  if (!plain && !compressed) return ParseResult::NotMine;
  FCompressed = compressed;
  if (!wantMetaInfo() && !wantFileSize()) return ParseResult::Parsed;

  // The length of the whole file in its plain form, header included.
  const std::uint32_t fileLength = Utils::loadLE32(header + 4);
  std::uint8_t rect[rectWindow] = {};
  std::uint32_t rectBytes = 0;
  if (compressed) {
    const ParseResult inflated = inflateBody(fileLength - swfHeaderSize, rect, rectBytes);
    if (inflated != ParseResult::Parsed) return inflated;
  } else {
    setFileSize(fileLength);
    // Read by its own length, so that a small file is read whole.
    rectBytes = rectLength(at<std::uint8_t>(swfHeaderSize));
    std::memcpy(rect, atp<std::uint8_t>(swfHeaderSize, rectBytes), rectBytes);
  }
  if (rectBytes != 0) decodeRect(rect, rectBytes);
  return ParseResult::Parsed;
}

ParseResult SWFParser::inflateBody(std::uint32_t bodyLength, std::uint8_t (&rect)[32], std::uint32_t& rectBytes) {
  // A length field below 8 wraps to a huge body and fails here too.
  if (bodyLength > maxBodyLength) return ParseResult::NotMine;
  Compress::ZLibDecompressor stream;
  const std::uint64_t viewEnd = byteSize();
  std::uint64_t input = swfHeaderSize;
  std::uint64_t produced = 0;
  bool rectTaken = false;
  bool first = true;
  // 0 only for a length field of 16: an empty body runs no pass.
  std::uint32_t remaining = bodyLength - swfHeaderSize;
  while (remaining != 0) {
    const std::uint64_t wanted = first ? firstChunk : chunkLength(remaining);
    first = false;
    // A file that ends with the view is read up to there.
    const std::uint64_t chunk = input < viewEnd ? std::min(wanted, viewEnd - input) : 0;
    if (chunk > 0) {
      const std::uint8_t* data = atp<std::uint8_t>(input, static_cast<std::uint32_t>(chunk));
      if (stream.write(data, static_cast<std::uint32_t>(chunk)) != ErrorCodes::resOK) return ParseResult::NotMine;
      input += chunk;
    }

    const std::uint32_t available = stream.available();
    if (rectTaken) {
      produced += available;
      if (stream.skip(available) != ErrorCodes::resOK) return ParseResult::NotMine;
    } else if (available >= rectWindow) {
      std::uint32_t count = 0;
      if (stream.read(rect, rectWindow, count) != ErrorCodes::resOK) return ParseResult::NotMine;
      rectBytes = count;
      produced += count;
      rectTaken = true;
    }

    // No more output will come once the stream has ended or the view has: what
    // waits is counted now, and the body must be complete.
    if (chunk == 0 || stream.streamEnded()) {
      if (!rectTaken) {
        std::uint32_t count = 0;
        if (stream.read(rect, rectWindow, count) != ErrorCodes::resOK) return ParseResult::NotMine;
        if (count == 0 || count < rectLength(rect[0])) return ParseResult::NotMine;
        rectBytes = count;
        produced += count;
        rectTaken = true;
      }
      const std::uint32_t rest = stream.available();
      produced += rest;
      if (stream.skip(rest) != ErrorCodes::resOK) return ParseResult::NotMine;
      if (produced < bodyLength) return stream.streamEnded() ? ParseResult::NotMine : ParseResult::CutShort;
    }
    remaining = produced < bodyLength ? bodyLength - static_cast<std::uint32_t>(produced) : 0;
  }

  // The stream's last bytes (the end of its last block, its checksum) may
  // still be unread when the body is out; fed one at a time up to the end.
  for (int i = 0; i < trailerBytes && !stream.streamEnded() && input < viewEnd; ++i) {
    const std::uint8_t byte = at<std::uint8_t>(input);
    // A damaged end (a wrong checksum) is not counted.
    if (stream.write(&byte, 1) != ErrorCodes::resOK) break;
    ++input;
  }
  // The file ends with its zlib stream: input fed beyond the stream's end is
  // not the file's.
  setFileSize(input - stream.pendingInput());
  return ParseResult::Parsed;
}

void SWFParser::decodeRect(const std::uint8_t* rect, std::uint32_t length) {
  BitReader bits(rect, length);
  const std::uint32_t fieldBits = bits.take(5);
  std::int64_t xMin = bits.takeSigned(fieldBits);
  std::int64_t xMax = bits.takeSigned(fieldBits);
  std::int64_t yMin = bits.takeSigned(fieldBits);
  std::int64_t yMax = bits.takeSigned(fieldBits);
  if (xMin > xMax) std::swap(xMin, xMax);
  if (yMin > yMax) std::swap(yMin, yMax);
  // Twips, 20 to the pixel; a part pixel is dropped.
  FWidth = static_cast<std::uint32_t>((xMax - xMin) / 20);
  FHeight = static_cast<std::uint32_t>((yMax - yMin) / 20);
}

}  // namespace FileInf
