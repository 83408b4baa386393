#include "Defragmenter/QuickTime/Impl/GapSizeIterator.h"

#include "Defragmenter/FileLayoutSection.h"

#include <algorithm>

namespace ContentRecognition::QuickTime {

GapSizeIterator::GapSizeIterator(const FileLayoutSection& section, DefragBlockSize unit, std::uint64_t maxGap,
                                 std::uint64_t longestGap)
    : FStep(unit.bytes()) {
  const std::uint64_t defined = section.definedGapSum();
  // No room rather than a wrapped one when the gaps already cover maxGap.
  // Bounded far below 2^64 so that the window ends below never wrap.
  const std::uint64_t limit = std::min({maxGap > defined ? maxGap - defined : 0, longestGap, std::uint64_t{1} << 62});
  const std::uint64_t room = limit / FStep * FStep;
  FStart = std::min<std::uint64_t>(section.gapsEmpty() ? FStep : section.gapsBack().length(), room);
  FUpperBound = room + FStep;
  reset();
}

std::uint64_t GapSizeIterator::reset() {
  FUpBegin = FStart;
  FUpEnd = std::min(FUpperBound, FStart + kWindow);
  FDownBegin = FStart < FStep + kWindow ? FStep : FStart - kWindow;
  FDownEnd = FStart;
  FGoingUp = true;
  FValue = FStart;
  if (FStart == 0) FUpBegin = FUpEnd = FDownBegin = FDownEnd = 0;
  return FValue;
}

std::uint64_t GapSizeIterator::nextValue() {
  const std::uint64_t current = FValue;
  if (current == 0) return 0;
  const std::uint64_t next = current + FStep;
  if (FGoingUp) {
    if (next < FUpEnd) {
      FValue = next;
      return current;
    }
    FUpBegin = FUpEnd;
    FUpEnd = std::min(FUpperBound, FUpEnd + kWindow);
    if (FDownBegin < FDownEnd) {
      FGoingUp = false;
      FValue = FDownBegin;
    } else {
      FValue = FUpBegin < FUpEnd ? FUpBegin : 0;
    }
    return current;
  }
  if (next < FDownEnd) {
    FValue = next;
    return current;
  }
  FDownEnd = FDownBegin;
  FDownBegin = FDownBegin < FStep + kWindow ? FStep : FDownBegin - kWindow;
  if (FUpBegin < FUpEnd) {
    FGoingUp = true;
    FValue = FUpBegin;
  } else {
    FValue = FDownBegin < FDownEnd ? FDownBegin : 0;
  }
  return current;
}

}  // namespace ContentRecognition::QuickTime
