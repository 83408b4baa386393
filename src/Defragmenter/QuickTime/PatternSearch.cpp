#include "Defragmenter/QuickTime/PatternSearch.h"

#include "BlockIO/DataView.h"
#include "Foundation/SaturatingMath.h"

namespace ContentRecognition::QuickTime {

namespace {

constexpr std::uint64_t kNotFound = ~std::uint64_t{0};
constexpr std::uint64_t kSearchWindow = 0x400000;

}  // namespace

std::uint64_t findNextPattern(Utils::DataView& view, const std::vector<std::string>& patterns, std::uint64_t begin,
                              std::uint64_t end) {
  std::uint64_t position = begin;
  while (position < end) {
    std::uint64_t windowEnd = end;
    if (position <= kNotFound - kSearchWindow) {
      const std::uint64_t next = Utils::roundDown(position + kSearchWindow, kSearchWindow);
      if (end >= 4 && next <= end - 4) windowEnd = next + 4;
    }
    std::uint64_t best = kNotFound;
    for (const std::string& pattern : patterns) {
      const auto length = static_cast<std::uint32_t>(pattern.size());
      // Occurrences that begin inside the window count, also when they reach
      // past its end: the next window starts behind them.
      const std::uint64_t extra = length == 0 ? 0 : length - 1;
      const std::uint64_t searchEnd = end - windowEnd > extra ? windowEnd + extra : end;
      const std::int64_t found = view.find(pattern.data(), length, position, searchEnd);
      if (found >= 0 && static_cast<std::uint64_t>(found) < best) best = static_cast<std::uint64_t>(found);
    }
    if (best != kNotFound) return best;
    position = windowEnd;
  }
  return kNotFound;
}

}  // namespace ContentRecognition::QuickTime
