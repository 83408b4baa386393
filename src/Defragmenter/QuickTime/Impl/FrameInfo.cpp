#include "Defragmenter/QuickTime/Impl/FrameInfo.h"

#include "Foundation/Log.h"

namespace ContentRecognition::QuickTime {

void FrameInfo::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "OffsetInSource", OffsetInSource);
  Log::logField(logger, "Size", Size);
  Log::logField(logger, "FrameIndexInFile", FrameIndexInFile);
  Log::logField(logger, "FrameIndexInTrack", FrameIndexInTrack);
  Log::logField(logger, "FrameIndexInTrackAndDescription", FrameIndexInTrackAndDescription);
}

std::ostream& operator<<(std::ostream& out, ESampleAnalyzerResult value) {
  switch (value) {
    case ESampleAnalyzerResult::SamplesOk: return out << "SamplesOk";
    case ESampleAnalyzerResult::SamplesIncorrect: return out << "SamplesIncorrect";
    case ESampleAnalyzerResult::UnableToEvaluate: return out << "UnableToEvaluate";
  }
  return out << "(ESampleAnalyzerResult) " << static_cast<unsigned>(value);
}

}  // namespace ContentRecognition::QuickTime
