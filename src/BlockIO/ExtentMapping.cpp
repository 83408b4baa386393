#include "BlockIO/ExtentMapping.h"

#include <algorithm>

namespace Utils {

bool mapExtentRange(const Extent& range, const ExtentSet& set, ExtentSet& result) {
  if (range.begin() >= set.sum()) return false;
  result.clear();
  std::uint64_t pos = range.begin();
  std::uint64_t acc = 0;  // logical position where the current member starts
  for (const Extent& member : set) {
    if (pos - acc < member.size()) {  // pos >= acc holds: pos only moves inside members
      const std::uint64_t off = pos - acc;
      const std::uint64_t n = std::min(member.size() - off, range.size() - result.sum());
      result.insert(member.begin() + off, member.begin() + off + n);
      pos += n;
      if (result.sum() >= range.size()) break;
    }
    acc += member.size();
  }
  return true;
}

}  // namespace Utils
