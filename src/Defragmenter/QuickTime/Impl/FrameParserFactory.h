#pragma once

#include "Defragmenter/QuickTime/Impl/FrameParser.h"

#include <memory>

namespace ContentRecognition::QuickTime {

// A new unattached parser for the format; empty for a format without a
// check (UNKNOWN, the uncompressed audio formats, any other value). Apart
// from FrameParser, so that the base does not include the parsers that
// derive from it.
std::shared_ptr<FrameParser> createVideoFrameParser(Utils::DataView& view, EVideoFormat format);
std::shared_ptr<FrameParser> createAudioFrameParser(Utils::DataView& view, EAudioFormat format);

}  // namespace ContentRecognition::QuickTime
