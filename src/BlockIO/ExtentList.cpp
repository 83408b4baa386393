#include "BlockIO/ExtentList.h"

#include "Foundation/SaturatingMath.h"


namespace Utils {

void ExtentList::clear() {
  FExtents.clear();
  FSum = 0;
}

void ExtentList::append(const Extent& extent) {
  if (extent.empty()) return;
  FSum = satAdd(FSum, extent.size());
  if (!FExtents.empty() && !FExtents.back().empty() && FExtents.back().end() == extent.begin()) {
    FExtents.back().setEnd(extent.end());
    return;
  }
  FExtents.push_back(extent);
}

void ExtentList::offset(std::int64_t delta) {
  for (Extent& extent : FExtents) extent.offset(delta);
  // Unchanged unless a piece was clamped at an end of the space.
  recomputeSum();
}

void ExtentList::compact() {
  if (FExtents.size() < 2) return;
  // Empty pieces (kept by the list appends) carry no bytes and go as well.
  std::size_t kept = 0;
  for (const Extent& next : FExtents) {
    if (next.empty()) continue;
    if (kept > 0 && FExtents[kept - 1].end() == next.begin()) {
      FExtents[kept - 1].setEnd(next.end());
    } else {
      FExtents[kept++] = next;
    }
  }
  FExtents.resize(kept);
  recomputeSum();
}

void ExtentList::recomputeSum() {
  FSum = 0;
  for (const Extent& extent : FExtents) FSum = satAdd(FSum, extent.size());
}

}  // namespace Utils
