#include "ContentAnalysis/ReassemblyUnits.h"

namespace ContentRecognition {

void ReassemblyUnits::add(std::uint64_t begin, std::uint64_t end, std::uint32_t unit) {
  if (begin >= end) return;
  FRegions.push_back(Region{begin, end, unit});
}

std::uint32_t ReassemblyUnits::unitAt(std::uint64_t position) const {
  // A device holds a handful of volumes: a walk is as fast as a search.
  for (const Region& region : FRegions)
    if (region.Begin <= position && position < region.End) return region.Unit;
  return FOutside;
}

}  // namespace ContentRecognition
