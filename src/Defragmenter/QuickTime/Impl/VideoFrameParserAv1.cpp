#include "Defragmenter/QuickTime/Impl/VideoFrameParserAv1.h"

#include "BlockIO/DataView.h"

#include <algorithm>

namespace ContentRecognition::QuickTime {

namespace {

enum : std::uint8_t {
  kSequenceHeader = 1,
  kTemporalDelimiter = 2,
  kFrameHeader = 3,
  kTileGroup = 4,
  kMetadata = 5,
  kFrame = 6,
  kRedundantFrameHeader = 7,
  kTileList = 8,
  kPadding = 15,
};

// Header, extension and the longest size field.
constexpr std::uint32_t kMaxHeaderBytes = 10;
// A sequence header is compared with av1C's up to this length.
constexpr std::uint64_t kMaxComparedHeader = 1024;

// One OBU's header as read from up to kMaxHeaderBytes bytes at its start.
struct ObuHeader {
  std::uint8_t Type = 0;
  std::uint64_t HeaderLength = 0;  // header, extension and size field
  std::uint64_t PayloadLength = 0;
};

// False for a header no encoder writes, or a size past `left` bytes.
bool readObuHeader(const std::uint8_t* bytes, std::uint64_t available, std::uint64_t left, ObuHeader& obu) {
  if (available < 1) return false;
  const std::uint8_t head = bytes[0];
  if ((head & 0x80) != 0 || (head & 1) != 0) return false;
  obu.Type = static_cast<std::uint8_t>(head >> 3 & 0x0F);
  if (obu.Type == 0 || (obu.Type > kTileList && obu.Type != kPadding)) return false;
  const bool extension = (head & 4) != 0;
  const bool sized = (head & 2) != 0;
  std::uint64_t p = 1;
  if (extension) {
    if (available < 2 || (bytes[1] & 7) != 0) return false;
    p = 2;
  }
  if (!sized) {
    if (left < p) return false;
    obu.HeaderLength = p;
    obu.PayloadLength = left - p;
    return true;
  }
  std::uint64_t value = 0;
  for (int i = 0;; ++i) {
    if (i == 8 || p >= available) return false;
    const std::uint8_t byte = bytes[p++];
    value |= std::uint64_t{byte & 0x7Fu} << (7 * i);
    if ((byte & 0x80) == 0) break;
  }
  if (value > 0xFFFFFFFFu || p > left || value > left - p) return false;
  obu.HeaderLength = p;
  obu.PayloadLength = value;
  return true;
}

// Walks the OBUs of a sample of `size` bytes; read(offset, length) answers
// the sample's bytes at an offset or null.
template <typename Read>
bool walkObus(const std::vector<std::uint8_t>& sequenceHeader, std::uint64_t size, Read&& read,
              std::uint32_t* confirmed) {
  std::uint32_t score = 0;
  bool frameSeen = false;
  bool headerOpen = false;
  // Each step advances by the header's byte or more and never passes the size.
  for (std::uint64_t p = 0; p < size;) {
    const std::uint64_t left = size - p;
    const auto peek = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, kMaxHeaderBytes));
    const std::uint8_t* bytes = read(p, peek);
    if (bytes == nullptr) return false;
    ObuHeader obu;
    if (!readObuHeader(bytes, peek, left, obu)) return false;
    const bool sized = (bytes[0] & 2) != 0;
    // Only the last OBU may leave out its size.
    if (!sized && obu.HeaderLength + obu.PayloadLength != left) return false;
    switch (obu.Type) {
      case kTemporalDelimiter:
        if (p != 0 || obu.PayloadLength != 0) return false;
        break;
      case kSequenceHeader:
        if (frameSeen || obu.PayloadLength == 0) return false;
        if (!sequenceHeader.empty() && obu.HeaderLength + obu.PayloadLength == sequenceHeader.size() &&
            sequenceHeader.size() <= kMaxComparedHeader) {
          const std::uint8_t* whole = read(p, static_cast<std::uint32_t>(sequenceHeader.size()));
          if (whole == nullptr) return false;
          if (std::equal(sequenceHeader.begin(), sequenceHeader.end(), whole)) score += 4;
        }
        break;
      case kFrameHeader:
      case kFrame:
        if (obu.PayloadLength == 0) return false;
        frameSeen = true;
        headerOpen = obu.Type == kFrameHeader;
        break;
      case kTileGroup:
      case kRedundantFrameHeader:
        if (!headerOpen || obu.PayloadLength == 0) return false;
        break;
      default:
        break;
    }
    score += 4;
    p += obu.HeaderLength + obu.PayloadLength;
  }
  if (confirmed != nullptr) *confirmed = score;
  return frameSeen;
}

}  // namespace

std::vector<std::uint8_t> av1ConfigSequenceHeader(const std::vector<std::uint8_t>& configuration) {
  // The marker bit and version 1 in the first byte.
  if (configuration.size() < 5 || configuration[0] != 0x81) return {};
  const std::uint8_t* bytes = configuration.data();
  std::uint64_t p = 4;
  const std::uint64_t size = configuration.size();
  while (p < size) {
    const std::uint64_t left = size - p;
    ObuHeader obu;
    if (!readObuHeader(bytes + p, std::min<std::uint64_t>(left, kMaxHeaderBytes), left, obu)) return {};
    const std::uint64_t whole = obu.HeaderLength + obu.PayloadLength;
    if (obu.Type == kSequenceHeader && (bytes[p] & 2) != 0) return {bytes + p, bytes + p + whole};
    p += whole;
    if (whole == 0) return {};
  }
  return {};
}

void VideoFrameParserAv1::attachTrack(std::shared_ptr<LogicalFile> file, std::uint64_t trackIndex,
                                      std::uint64_t descriptionIndex) {
  VideoFrameParser::attachTrack(std::move(file), trackIndex, descriptionIndex);
  FSequenceHeader = av1ConfigSequenceHeader(FDescription.Configuration);
}

bool VideoFrameParserAv1::examineFrame(const FrameInfo& frame, std::uint32_t* confirmedBytes) const {
  const std::uint64_t offset = frame.OffsetInSource;
  if (frame.Size == 0 || offset + frame.Size < offset) return false;
  const auto read = [&](std::uint64_t at, std::uint32_t length) { return FView.data(offset + at, length); };
  return walkObus(FSequenceHeader, frame.Size, read, confirmedBytes);
}

bool av1ObusWellFormed(const std::vector<std::uint8_t>& sequenceHeader, const std::uint8_t* bytes, std::size_t size,
                       std::uint32_t* confirmedBytes) {
  if (size == 0) return false;
  const auto read = [bytes](std::uint64_t at, std::uint32_t) { return bytes + at; };
  return walkObus(sequenceHeader, size, read, confirmedBytes);
}

}  // namespace ContentRecognition::QuickTime
