#pragma once

#include "Defragmenter/QuickTime/Impl/FrameParser.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ContentRecognition::QuickTime {

// AV1 samples (av01): one temporal unit as a run of OBUs that fills the
// sample exactly. Each header with the forbidden and reserved bits clear,
// an extension's reserved bits clear and a type of sequence header,
// temporal delimiter, frame header, tile group, metadata, frame, redundant
// frame header, tile list or padding; a size field (leb128, at most 8
// bytes, below 2^32) within the sample, which only the last OBU may leave
// out. A temporal delimiter only first, a sequence header only before the
// first frame, tile groups and redundant headers only after a frame
// header; at least one frame or frame header. Weight 4 per OBU, 4 more for
// a sequence header equal to av1C's. Reads the view only.
class VideoFrameParserAv1 : public VideoFrameParser {
 public:
  using VideoFrameParser::VideoFrameParser;

  void attachTrack(std::shared_ptr<LogicalFile> file, std::uint64_t trackIndex,
                   std::uint64_t descriptionIndex) override;
  bool examineFrame(const FrameInfo& frame, std::uint32_t* confirmedBytes) const override;
  bool examinesRebuiltFrames() const override { return true; }
  bool examineRebuiltFrame(const std::uint8_t* bytes, std::size_t size) const override;

 private:
  // The sequence header OBU of av1C's configOBUs; empty when it has none.
  std::vector<std::uint8_t> FSequenceHeader;
};

// The checks of examineFrame over a sample held in memory.
[[nodiscard]] bool av1ObusWellFormed(const std::vector<std::uint8_t>& sequenceHeader, const std::uint8_t* bytes, std::size_t size,
                       std::uint32_t* confirmedBytes);

// The first sequence header OBU among av1C's configOBUs (after its 4 bytes),
// header and size field included; empty when there is none or it is damaged.
std::vector<std::uint8_t> av1ConfigSequenceHeader(const std::vector<std::uint8_t>& configuration);

}  // namespace ContentRecognition::QuickTime
