#pragma once

#include "BlockIO/Extent.h"
#include "Foundation/SaturatingMath.h"

#include <cstddef>
#include <cstdint>
#include <vector>
#include <iterator>

namespace Utils {

// The pieces of one file in the order of its bytes, with their total length.
// Unlike an ExtentSet the pieces may lie in any order and may even overlap.
class ExtentList {
public:
  // A vector: an empty deque allocates over 500 bytes, and a file system's
  // volume keeps a list for every file.
  using Container = std::vector<Extent>;
  using const_iterator = Container::const_iterator;
  using iterator = const_iterator;

  ExtentList() = default;
  ExtentList(const ExtentList&) = default;
  ExtentList& operator=(const ExtentList&) = default;
  void clear();

  // Ignores an empty extent; extends the last piece when the new one starts
  // exactly where it ends.
  void append(const Extent& extent);
  void append(std::uint64_t begin, std::uint64_t end) { append(Extent(begin, end)); }
  // Takes every piece as it is: no merging with the last piece, empty pieces kept.
  void append(const ExtentList& other) { append(other.begin(), other.end()); }
  template <std::input_iterator It>
  void append(It first, It last) {
    for (; first != last; ++first) {
      FExtents.push_back(*first);
      FSum = satAdd(FSum, first->size());
    }
  }

  // Moves every piece by delta (clamped at the ends of the 64-bit space).
  void offset(std::int64_t delta);
  // Merges each piece into the one before it when it starts where that ends,
  // and drops empty pieces.
  void compact();

  std::uint64_t sum() const { return FSum; }
  std::size_t size() const { return FExtents.size(); }
  const Extent& at(std::size_t index) const { return FExtents.at(index); }
  const Extent& front() const { return FExtents.front(); }
  const_iterator begin() const { return FExtents.begin(); }
  const_iterator end() const { return FExtents.end(); }
  bool empty() const { return FExtents.empty(); }

  bool operator==(const ExtentList& other) const { return FExtents == other.FExtents; }

private:
  // Pieces may overlap, so their total could pass 2^64 - 1; it stops there.
  void recomputeSum();

  std::uint64_t FSum = 0;
  Container FExtents;
};

}  // namespace Utils
