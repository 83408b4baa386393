#pragma once

#include "Defragmenter/QuickTime/Impl/FrameParser.h"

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
};

}  // namespace ContentRecognition::QuickTime
