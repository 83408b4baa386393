#pragma once

#include "BlockIO/Range.h"

#include <iterator>
#include <map>

namespace Utils {

// Merged ranges kept as begin → size; no two entries overlap or touch.
template <typename T>
class RangeSet {
public:
  using Map = std::map<T, T>;

  void add(Range<T> range) {
    if (range.empty()) return;
    auto it = startFor(range.begin());
    while (it != FRanges.end()) {
      const Range<T> entry(it->first, it->second);
      if (entry.end() < range.begin()) {
        ++it;
      } else if (entry.begin() > range.end()) {
        break;
      } else {
        range.mergeWith(entry);
        it = FRanges.erase(it);
      }
    }
    FRanges.emplace(range.begin(), range.size());
  }

  bool fullyContainsRange(const Range<T>& range) const {
    if (range.empty()) return false;
    for (auto it = startFor(range.begin()); it != FRanges.end(); ++it) {
      const Range<T> entry(it->first, it->second);
      if (entry.fullyContains(range)) return true;
      if (range.begin() < entry.begin()) return false;
    }
    return false;
  }

  const Map& ranges() const { return FRanges; }
  bool empty() const { return FRanges.empty(); }

private:
  // The entry before the first one that begins at or after begin, or the first.
  typename Map::const_iterator startFor(T begin) const {
    auto it = FRanges.lower_bound(begin);
    return it == FRanges.begin() ? it : std::prev(it);
  }
  typename Map::iterator startFor(T begin) {
    auto it = FRanges.lower_bound(begin);
    return it == FRanges.begin() ? it : std::prev(it);
  }

  Map FRanges;
};

}  // namespace Utils
