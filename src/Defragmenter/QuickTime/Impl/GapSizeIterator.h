#pragma once

#include "Defragmenter/DefragBlockSize.h"

#include <cstdint>

namespace ContentRecognition {
class FileLayoutSection;
}

namespace ContentRecognition::QuickTime {

// The candidate lengths of the next gap of an mdat section: every multiple
// of the reassembly unit from one unit up to the room left (maxGap less the
// gaps already defined, and no more than longestGap), each once, in 1 MiB
// windows alternating above and below the start, each window ascending.
// The start is the last gap's length (one unit for the first gap), so sizes
// near the previous gap's are tried first.
class GapSizeIterator {
 public:
  // `unit`: the scan's reassembly unit.
  GapSizeIterator(const FileLayoutSection& section, DefragBlockSize unit, std::uint64_t maxGap,
                  std::uint64_t longestGap = ~std::uint64_t{0});

  // Restarts at the start; answers it (0 when there is no room).
  std::uint64_t reset();
  // The next candidate, 0 once every one was offered.
  std::uint64_t nextValue();

 private:
  static constexpr std::uint64_t kWindow = 0x100000;

  std::uint32_t FStep;
  std::uint64_t FStart = 0;
  std::uint64_t FUpperBound = 0;  // one step past the largest candidate
  std::uint64_t FUpBegin = 0;
  std::uint64_t FUpEnd = 0;
  std::uint64_t FDownBegin = 0;
  std::uint64_t FDownEnd = 0;
  std::uint64_t FValue = 0;
  bool FGoingUp = true;
};

}  // namespace ContentRecognition::QuickTime
