#include "Defragmenter/FileLayoutSectionGap.h"

#include "Foundation/Log.h"

namespace ContentRecognition {

std::uint64_t FileLayoutSectionGap::permutations(std::uint32_t alignment) const {
  if (FOffsetPossibilityBegin == kUnset || FOffsetPossibilityEnd == kUnset) return 1;
  if (FOffsetPossibilityEnd < FOffsetPossibilityBegin) return 0;
  const std::uint64_t step = alignment == 0 ? 1 : alignment;
  // (end + step - begin) / step without forming end + step, which can wrap.
  return (FOffsetPossibilityEnd - FOffsetPossibilityBegin) / step + 1;
}

void FileLayoutSectionGap::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "FLength", FLength);
  if (fixed() && FOffsetPossibilityBegin != kUnset) {
    Log::logField(logger, "Offset", FOffsetPossibilityBegin);
    return;
  }
  if (FOffsetPossibilityBegin == kUnset) Log::logField(logger, "OffsetPossibilityBegin", "Invalid");
  else Log::logField(logger, "FOffsetPossibilityBegin", FOffsetPossibilityBegin);
  if (FOffsetPossibilityEnd == kUnset) Log::logField(logger, "OffsetPossibilityEnd", "Invalid");
  else Log::logField(logger, "FOffsetPossibilityEnd", FOffsetPossibilityEnd);
}

}  // namespace ContentRecognition
