#include "Defragmenter/QuickTime/Impl/VideoFrameParserAv1.h"

#include "BlockIO/DataView.h"
#include "Defragmenter/CodecUnits.h"

#include <algorithm>

namespace ContentRecognition::QuickTime {

namespace {

// A sequence header is compared with av1C's up to this length.
constexpr std::uint64_t kMaxComparedHeader = 1024;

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
    const auto peek = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, kAv1MaxObuHeaderBytes));
    const std::uint8_t* bytes = read(p, peek);
    if (bytes == nullptr) return false;
    Av1ObuHeader obu;
    if (!readAv1ObuHeader(bytes, peek, left, obu)) return false;
    // Only the last OBU may leave out its size.
    if (!obu.Sized && obu.HeaderLength + obu.PayloadLength != left) return false;
    switch (obu.Type) {
      case kAv1TemporalDelimiter:
        if (p != 0 || obu.PayloadLength != 0) return false;
        break;
      case kAv1SequenceHeader:
        if (frameSeen || obu.PayloadLength == 0) return false;
        if (!sequenceHeader.empty() && obu.HeaderLength + obu.PayloadLength == sequenceHeader.size() &&
            sequenceHeader.size() <= kMaxComparedHeader) {
          const std::uint8_t* whole = read(p, static_cast<std::uint32_t>(sequenceHeader.size()));
          if (whole == nullptr) return false;
          if (std::equal(sequenceHeader.begin(), sequenceHeader.end(), whole)) score += 4;
        }
        break;
      case kAv1FrameHeader:
      case kAv1Frame:
        if (obu.PayloadLength == 0) return false;
        frameSeen = true;
        headerOpen = obu.Type == kAv1FrameHeader;
        break;
      case kAv1TileGroup:
      case kAv1RedundantFrameHeader:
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
    Av1ObuHeader obu;
    if (!readAv1ObuHeader(bytes + p, std::min<std::uint64_t>(left, kAv1MaxObuHeaderBytes), left, obu)) return {};
    const std::uint64_t whole = obu.HeaderLength + obu.PayloadLength;
    if (obu.Type == kAv1SequenceHeader && obu.Sized) return {bytes + p, bytes + p + whole};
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

bool VideoFrameParserAv1::examineRebuiltFrame(const std::uint8_t* bytes, std::size_t size) const {
  return av1ObusWellFormed(FSequenceHeader, bytes, size, nullptr);
}

bool av1ObusWellFormed(const std::vector<std::uint8_t>& sequenceHeader, const std::uint8_t* bytes, std::size_t size,
                       std::uint32_t* confirmedBytes) {
  if (size == 0) return false;
  const auto read = [bytes](std::uint64_t at, std::uint32_t) { return bytes + at; };
  return walkObus(sequenceHeader, size, read, confirmedBytes);
}

}  // namespace ContentRecognition::QuickTime
