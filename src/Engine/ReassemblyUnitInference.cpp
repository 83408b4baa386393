#include "Engine/ReassemblyUnitInference.h"

#include <bit>

namespace VX {

ReassemblyUnitInference inferReassemblyUnit(std::span<const std::uint64_t> starts, std::uint32_t largest,
                                            std::uint32_t fallback) {
  ReassemblyUnitInference result;
  result.Unit = fallback;
  result.Starts = starts.size();
  if (starts.size() < kLeastStarts || largest < kLeastInferredUnit) return result;
  for (std::uint32_t unit = std::bit_floor(largest); unit >= kLeastInferredUnit; unit /= 2) {
    std::uint64_t aligned = 0;
    for (const std::uint64_t start : starts) aligned += start % unit == 0 ? 1 : 0;
    // At least 90%, in whole numbers: aligned / starts >= 9 / 10.
    if (aligned * 10 >= result.Starts * 9) {
      result.Unit = unit;
      result.Inferred = true;
      result.Aligned = aligned;
      return result;
    }
  }
  return result;
}

}  // namespace VX
