#pragma once

// The parsers' factory, apart from their base so that the base does not
// need the kinds derived from it.
#include "Defragmenter/QuickTime/Impl/FrameParser.h"

#include <memory>

namespace Utils {
class DataView;
}

namespace ContentRecognition::QuickTime {

// A new unattached parser for the format; empty for a format without a
// check (UNKNOWN, the uncompressed audio formats, any other value).
std::shared_ptr<FrameParser> createVideoFrameParser(Utils::DataView& view, EVideoFormat format);
std::shared_ptr<FrameParser> createAudioFrameParser(Utils::DataView& view, EAudioFormat format);

}  // namespace ContentRecognition::QuickTime
