#pragma once

#include "Defragmenter/QuickTime/Impl/FrameParser.h"

namespace ContentRecognition::QuickTime {

// Motion-JPEG samples: at least 16 bytes that begin with a start-of-image
// marker and the first byte of the next marker (FF D8 FF); weight 3.
// Decodes nothing else.
class VideoFrameParserJpeg : public VideoFrameParser {
 public:
  using VideoFrameParser::VideoFrameParser;

  bool examineFrame(const FrameInfo& frame, std::uint32_t* confirmedBytes) const override;
};

}  // namespace ContentRecognition::QuickTime
