#include "Defragmenter/QuickTime/Impl/FrameParserFactory.h"

#include "Defragmenter/QuickTime/Impl/AudioFrameParserMp4a.h"
#include "Defragmenter/QuickTime/Impl/VideoFrameParserAv1.h"
#include "Defragmenter/QuickTime/Impl/VideoFrameParserAvc1.h"
#include "Defragmenter/QuickTime/Impl/VideoFrameParserHevc.h"
#include "Defragmenter/QuickTime/Impl/VideoFrameParserJpeg.h"

namespace ContentRecognition::QuickTime {

std::shared_ptr<FrameParser> createVideoFrameParser(Utils::DataView& view, EVideoFormat format) {
  switch (format) {
    case EVideoFormat::AVC1: return std::make_shared<VideoFrameParserAvc1>(view);
    case EVideoFormat::JPEG: return std::make_shared<VideoFrameParserJpeg>(view);
    case EVideoFormat::HVC1:
    case EVideoFormat::HEV1: return std::make_shared<VideoFrameParserHevc>(view);
    case EVideoFormat::AV01: return std::make_shared<VideoFrameParserAv1>(view);
    default: return nullptr;
  }
}

std::shared_ptr<FrameParser> createAudioFrameParser(Utils::DataView& view, EAudioFormat format) {
  if (format == EAudioFormat::MP4A) return std::make_shared<AudioFrameParserMp4a>(view);
  return nullptr;
}

}  // namespace ContentRecognition::QuickTime
