#pragma once

#include <cstdint>
#include <ostream>

namespace Log {
class ObjectLogger;
}

namespace ContentRecognition::QuickTime {

// One sample as the sample analysis hands it to a frame parser: where it is
// supposed to start in the analyzer's view and how long it is; the indexes
// count checkable samples before it and serve the log only.
struct FrameInfo {
  std::uint64_t OffsetInSource = 0;
  std::uint32_t Size = 0;
  std::uint64_t FrameIndexInFile = 0;
  std::uint64_t FrameIndexInTrack = 0;
  std::uint64_t FrameIndexInTrackAndDescription = 0;

  bool operator==(const FrameInfo&) const = default;

  // The five fields in this order.
  void log(Log::ObjectLogger& logger) const;
};

// The verdict of a sample validation at one mdat position.
enum class ESampleAnalyzerResult : std::uint8_t { SamplesOk = 0, SamplesIncorrect = 1, UnableToEvaluate = 2 };

// The names above; another value as "(ESampleAnalyzerResult) " and its number.
std::ostream& operator<<(std::ostream& out, ESampleAnalyzerResult value);

}  // namespace ContentRecognition::QuickTime
