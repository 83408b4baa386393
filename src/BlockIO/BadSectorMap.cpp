#include "BlockIO/BadSectorMap.h"

#include "Foundation/SaturatingMath.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace Utils {

void BadSectorMap::add(std::uint64_t first, std::uint64_t count) {
  const std::uint64_t end = satAdd(first, count);
  if (end <= first) return;
  std::lock_guard<std::mutex> lock(FMutex);
  // The first entry that could touch the range: the one before the first
  // that begins at or after it.
  auto it = FRanges.lower_bound(first);
  if (it != FRanges.begin() && std::prev(it)->second >= first) --it;
  std::uint64_t mergedFirst = first;
  std::uint64_t mergedEnd = end;
  std::uint64_t at = first;  // sectors of the range below this are accounted for
  while (it != FRanges.end() && it->first <= end) {
    // The part of the range before this entry is new.
    if (it->first > at) FNew.push_back({at, it->first - at});
    at = std::max(at, std::min(end, it->second));
    mergedFirst = std::min(mergedFirst, it->first);
    mergedEnd = std::max(mergedEnd, it->second);
    FSectors -= it->second - it->first;
    it = FRanges.erase(it);
  }
  if (at < end) FNew.push_back({at, end - at});
  FRanges.emplace(mergedFirst, mergedEnd);
  FSectors += mergedEnd - mergedFirst;
}

bool BadSectorMap::contains(std::uint64_t sector) const {
  std::lock_guard<std::mutex> lock(FMutex);
  auto it = FRanges.upper_bound(sector);
  return it != FRanges.begin() && std::prev(it)->second > sector;
}

BadSectorMap::Range BadSectorMap::nextFrom(std::uint64_t sector) const {
  std::lock_guard<std::mutex> lock(FMutex);
  auto it = FRanges.upper_bound(sector);
  if (it != FRanges.begin() && std::prev(it)->second > sector) --it;
  if (it == FRanges.end()) return {};
  return {it->first, it->second - it->first};
}

std::vector<BadSectorMap::Range> BadSectorMap::ranges() const {
  std::lock_guard<std::mutex> lock(FMutex);
  std::vector<Range> all;
  all.reserve(FRanges.size());
  for (const auto& [first, end] : FRanges) all.push_back({first, end - first});
  return all;
}

std::uint64_t BadSectorMap::sectorCount() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return FSectors;
}

std::vector<BadSectorMap::Range> BadSectorMap::takeNew() {
  std::lock_guard<std::mutex> lock(FMutex);
  std::sort(FNew.begin(), FNew.end(), [](const Range& a, const Range& b) { return a.first < b.first; });
  std::vector<Range> taken;
  for (const Range& r : FNew) {
    if (!taken.empty() && taken.back().end() == r.first)
      taken.back().count += r.count;
    else
      taken.push_back(r);
  }
  FNew.clear();
  return taken;
}

}  // namespace Utils
