#pragma once

#include "Defragmenter/QuickTime/Impl/FrameParser.h"

namespace ContentRecognition::QuickTime {

// AAC samples (raw data blocks): the first element is a single channel
// element, or a channel pair unless the description is mono, with instance
// tag 0; weight 1. Reads 16 bytes at the sample's start, also of shorter
// samples.
class AudioFrameParserMp4a : public AudioFrameParser {
 public:
  using AudioFrameParser::AudioFrameParser;

  bool examineFrame(const FrameInfo& frame, std::uint32_t* confirmedBytes) const override;
};

}  // namespace ContentRecognition::QuickTime
