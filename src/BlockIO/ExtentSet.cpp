#include "BlockIO/ExtentSet.h"

#include "Foundation/Log.h"

#include <algorithm>
#include <ostream>

namespace Utils {

namespace {

bool beginsBefore(const Extent& member, std::uint64_t position) { return member.begin() < position; }

}  // namespace

std::size_t ExtentSet::insertionPosition(std::uint64_t position) const {
  // Compares begins directly rather than through a probe [x, x + 1), which
  // would wrap to an empty extent at the very top of the space.
  const auto it = std::lower_bound(FExtents.begin(), FExtents.end(), position, beginsBefore);
  const auto i = static_cast<std::size_t>(it - FExtents.begin());
  if (i < FExtents.size() && FExtents[i].begin() == position) return i;
  if (i > 0 && FExtents[i - 1].end() >= position) return i - 1;
  return i;
}

std::size_t ExtentSet::skipEndingBefore(std::size_t i, std::uint64_t position) const {
  while (i < FExtents.size() && FExtents[i].end() < position) ++i;
  return i;
}

void ExtentSet::insert(const Extent& extent) {
  if (extent.empty()) return;
  insertAt(insertionPosition(extent.begin()), extent);
}

void ExtentSet::insertAt(std::size_t i, const Extent& extent) {
  if (i == FExtents.size()) {
    FExtents.push_back(extent);
    FSum += extent.size();
    return;
  }
  if (FExtents[i].canMerge(extent)) {
    FSum -= FExtents[i].size();
    FExtents[i].merge(extent);
    FSum += FExtents[i].size();
  } else {
    FExtents.insert(FExtents.begin() + static_cast<std::ptrdiff_t>(i), extent);
    FSum += extent.size();
  }
  while (i + 1 < FExtents.size() && FExtents[i].canMerge(FExtents[i + 1])) {
    FSum -= FExtents[i].size() + FExtents[i + 1].size();
    FExtents[i].merge(FExtents[i + 1]);
    FSum += FExtents[i].size();
    FExtents.erase(FExtents.begin() + static_cast<std::ptrdiff_t>(i + 1));
  }
}

void ExtentSet::erase(const Extent& extent) {
  if (extent.empty()) return;
  eraseAt(insertionPosition(extent.begin()), extent);
}

std::size_t ExtentSet::eraseAt(std::size_t i, const Extent& extent) {
  while (i < FExtents.size() && FExtents[i].end() <= extent.begin()) ++i;
  if (i == FExtents.size() || !FExtents[i].intersects(extent)) return i;

  // A member that starts before the erased range keeps its front part; it is
  // handled first so that the members wholly inside the range after it are
  // still removed.
  if (FExtents[i].begin() < extent.begin()) {
    Extent& first = FExtents[i];
    if (first.end() > extent.end()) {
      const Extent back(extent.end(), first.end());
      FSum -= extent.size();
      first.setEnd(extent.begin());
      FExtents.insert(FExtents.begin() + static_cast<std::ptrdiff_t>(i + 1), back);
      return i + 1;
    }
    FSum -= first.end() - extent.begin();
    first.setEnd(extent.begin());
    ++i;
  }

  std::size_t j = i;
  while (j < FExtents.size() && FExtents[j].end() <= extent.end()) FSum -= FExtents[j++].size();
  FExtents.erase(FExtents.begin() + static_cast<std::ptrdiff_t>(i),
                 FExtents.begin() + static_cast<std::ptrdiff_t>(j));

  if (i < FExtents.size() && FExtents[i].begin() < extent.end()) {
    FSum -= extent.end() - FExtents[i].begin();
    FExtents[i].setBegin(extent.end());
  }
  return i;
}

void ExtentSet::subtract(const ExtentSet& other, ExtentSet& result) const {
  if (&result != this) result = *this;
  if (&other == &result) {
    result.clear();
    return;
  }
  result.erase(other.begin(), other.end());
}

bool ExtentSet::contains(const Extent& extent) const {
  if (extent.empty()) return false;
  const std::size_t i = insertionPosition(extent.begin());
  return i < FExtents.size() && FExtents[i].contains(extent);
}

ExtentSet::const_iterator ExtentSet::next_or_containing(std::uint64_t position) const {
  const auto it = lower_bound(position);
  if (it != FExtents.end() && it->begin() == position) return it;
  if (it != FExtents.begin() && std::prev(it)->end() > position) return std::prev(it);
  return it;
}

ExtentSet::const_iterator ExtentSet::lower_bound(std::uint64_t position) const {
  return std::lower_bound(FExtents.begin(), FExtents.end(), position, beginsBefore);
}

std::size_t ExtentSet::lower_bound_index(const Extent& extent) const {
  return static_cast<std::size_t>(std::lower_bound(FExtents.begin(), FExtents.end(), extent) -
                                  FExtents.begin());
}

void ExtentSet::clear() {
  FExtents.clear();
  FSum = 0;
}

void ExtentSet::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "Size", size());
  Log::logField(logger, "Sum", FSum);
  Log::logField(logger, "BeginPos", beginpos());
  Log::logField(logger, "EndPos", endpos());
  Log::logField(logger, "FExtents", FExtents);
}

std::ostream& operator<<(std::ostream& stream, const ExtentSet& set) {
  stream << "ExtentSet[";
  const char* separator = "";
  for (const Extent& extent : set) {
    stream << separator << extent;
    separator = ", ";
  }
  return stream << ']';
}

}  // namespace Utils
