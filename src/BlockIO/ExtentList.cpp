#include "BlockIO/ExtentList.h"

#include "Foundation/SaturatingMath.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace Utils {

ExtentList::ExtentList(const ExtentList& other) { *this = other; }

ExtentList::ExtentList(ExtentList&& other) noexcept { *this = std::move(other); }

ExtentList& ExtentList::operator=(const ExtentList& other) {
  if (this == &other) return *this;
  FSize = 0;
  FSum = other.FSum;
  if (other.FSize > 1 && FCapacity < other.FSize) {
    Extent* many = new Extent[other.FSize];
    release();
    FMany = many;
    FCapacity = other.FSize;
  }
  std::copy(other.begin(), other.end(), data());
  FSize = other.FSize;
  return *this;
}

ExtentList& ExtentList::operator=(ExtentList&& other) noexcept {
  if (this == &other) return *this;
  release();
  FSum = other.FSum;
  FSize = other.FSize;
  FCapacity = other.FCapacity;
  if (FCapacity == 0)
    FOne = other.FOne;
  else
    FMany = other.FMany;
  other.FSum = 0;
  other.FSize = 0;
  other.FCapacity = 0;
  other.FOne = Extent();
  return *this;
}

void ExtentList::release() {
  if (FCapacity != 0) delete[] FMany;
  FCapacity = 0;
  FOne = Extent();
}

void ExtentList::clear() {
  // The room stays for the next pieces, as a vector's would.
  FSize = 0;
  FSum = 0;
}

const Extent& ExtentList::at(std::size_t index) const {
  if (index >= FSize) throw std::out_of_range("ExtentList::at");
  return data()[index];
}

void ExtentList::push(const Extent& extent) {
  if (FSize == 0 && FCapacity == 0) {
    FOne = extent;
    FSize = 1;
    return;
  }
  const std::uint32_t room = FCapacity == 0 ? 1 : FCapacity;
  if (FSize == room) {
    if (room > std::numeric_limits<std::uint32_t>::max() / 2) throw std::length_error("ExtentList: too many pieces");
    const std::uint32_t grown = std::max<std::uint32_t>(4, room * 2);
    Extent* many = new Extent[grown];
    std::copy(begin(), end(), many);
    if (FCapacity != 0) delete[] FMany;
    FMany = many;
    FCapacity = grown;
  }
  data()[FSize++] = extent;
}

void ExtentList::append(const Extent& extent) {
  if (extent.empty()) return;
  FSum = satAdd(FSum, extent.size());
  if (FSize != 0) {
    Extent& last = data()[FSize - 1];
    if (!last.empty() && last.end() == extent.begin()) {
      last.setEnd(extent.end());
      return;
    }
  }
  push(extent);
}

void ExtentList::offset(std::int64_t delta) {
  for (Extent* extent = data(); extent != data() + FSize; ++extent) extent->offset(delta);
  // Unchanged unless a piece was clamped at an end of the space.
  recomputeSum();
}

void ExtentList::compact() {
  if (FSize < 2) return;
  // Empty pieces (kept by the list appends) carry no bytes and go as well.
  Extent* pieces = data();
  std::uint32_t kept = 0;
  for (std::uint32_t i = 0; i < FSize; ++i) {
    const Extent next = pieces[i];
    if (next.empty()) continue;
    if (kept > 0 && pieces[kept - 1].end() == next.begin()) {
      pieces[kept - 1].setEnd(next.end());
    } else {
      pieces[kept++] = next;
    }
  }
  FSize = kept;
  recomputeSum();
}

bool ExtentList::operator==(const ExtentList& other) const {
  return FSize == other.FSize && std::equal(begin(), end(), other.begin());
}

void ExtentList::recomputeSum() {
  FSum = 0;
  for (const Extent& extent : *this) FSum = satAdd(FSum, extent.size());
}

}  // namespace Utils
