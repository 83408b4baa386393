#pragma once

#include "Foundation/SaturatingMath.h"

#include <limits>
#include <type_traits>

namespace Utils {

// A (begin, size) range of unsigned numbers (cluster numbers of a FAT
// analysis). The size is cut so that the end stops at the largest T rather
// than wrapping: a range read from a damaged table never ends below its begin.
template <typename T>
class Range {
  static_assert(std::is_unsigned_v<T>);

public:
  Range(T begin, T size) : FBegin(begin), FSize(clampedSize(begin, size)) {}

  T begin() const { return FBegin; }
  T size() const { return FSize; }
  T end() const { return FBegin + FSize; }
  bool empty() const { return FSize == 0; }

  // Keeps the size (the end moves with the begin) as far as the space allows.
  void setBegin(T begin) {
    FBegin = begin;
    FSize = clampedSize(begin, FSize);
  }

  bool fullyContains(const Range& other) const { return other.begin() >= begin() && other.end() <= end(); }
  // Overlapping or touching; no emptiness test.
  bool canMergeWith(const Range& other) const { return other.end() >= begin() && end() >= other.begin(); }
  void mergeWith(const Range& other) {
    const T newBegin = other.begin() < begin() ? other.begin() : begin();
    const T newEnd = other.end() > end() ? other.end() : end();
    FBegin = newBegin;
    FSize = newEnd - newBegin;
  }

  bool operator==(const Range& other) const = default;

private:
  static T clampedSize(T begin, T size) {
    return static_cast<T>(Utils::checkedAdd<T>(begin, size).value_or(std::numeric_limits<T>::max()) - begin);
  }

  T FBegin;
  T FSize;
};

}  // namespace Utils
