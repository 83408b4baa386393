#pragma once

#include "Defragmenter/QuickTime/Impl/FrameParser.h"

#include <cstddef>
#include <cstdint>

namespace ContentRecognition::QuickTime {

// H.264 samples in MP4/QuickTime form: NAL units, each behind its length as
// a 4-byte big-endian number. Accepted: units that tile the sample exactly,
// with at least one slice (types 1 and 5), only slices after the first, and
// before it only SEI, parameter sets and delimiters (6 to 9), as encoders
// write at the start of a stream; weight 4 per unit. Also the delimiter-led
// form of action cameras (00 00 00 02 09), weight 5, or 11 when the camera's
// frame record in the 16 bytes before the sample holds the sample's size; a
// record with another size rejects it. Reads the view only.
class VideoFrameParserAvc1 : public VideoFrameParser {
 public:
  using VideoFrameParser::VideoFrameParser;

  bool examineFrame(const FrameInfo& frame, std::uint32_t* confirmedBytes) const override;
  bool judgesRebuiltFrames() const override { return true; }
  // avcUnitsWellFormed.
  bool rebuiltFrameWellFormed(const std::uint8_t* bytes, std::size_t size) const override;
};

// True when the length-prefixed units tile a whole sample's bytes exactly
// and no unit holds a sequence that H.264's emulation prevention rules out
// (00 00 00, 00 00 01, 00 00 02, or 00 00 03 before a byte above 03). Every
// encoder's units obey it; foreign bytes with runs of zeros do not.
bool avcUnitsWellFormed(const std::uint8_t* bytes, std::size_t size);

// The rule above over one unit's bytes, which H.264 and HEVC share.
bool emulationPreventionObeyed(const std::uint8_t* unit, std::size_t length);

}  // namespace ContentRecognition::QuickTime
