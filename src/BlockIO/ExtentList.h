#pragma once

#include "BlockIO/Extent.h"
#include "Foundation/SaturatingMath.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace Utils {

// The pieces of one file in the order of its bytes, with their total length.
// Unlike an ExtentSet the pieces may lie in any order and may even overlap.
class ExtentList {
public:
  using const_iterator = const Extent*;
  using iterator = const_iterator;

  ExtentList() = default;
  ExtentList(const ExtentList& other);
  ExtentList(ExtentList&& other) noexcept;
  ExtentList& operator=(const ExtentList& other);
  ExtentList& operator=(ExtentList&& other) noexcept;
  ~ExtentList() { release(); }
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
      push(*first);
      FSum = satAdd(FSum, first->size());
    }
  }

  // Moves every piece by delta (clamped at the ends of the 64-bit space).
  void offset(std::int64_t delta);
  // Merges each piece into the one before it when it starts where that ends,
  // and drops empty pieces.
  void compact();

  std::uint64_t sum() const { return FSum; }
  std::size_t size() const { return FSize; }
  // std::out_of_range at or past size().
  const Extent& at(std::size_t index) const;
  const Extent& front() const { return data()[0]; }
  const_iterator begin() const { return data(); }
  const_iterator end() const { return data() + FSize; }
  bool empty() const { return FSize == 0; }

  bool operator==(const ExtentList& other) const;

private:
  // Most files lie in one piece: that one sits in place, and a volume's
  // million files cost no allocation of 32 bytes each. A second piece moves
  // them all to the heap.
  const Extent* data() const { return FCapacity == 0 ? &FOne : FMany; }
  Extent* data() { return FCapacity == 0 ? &FOne : FMany; }
  void push(const Extent& extent);
  void release();
  // Pieces may overlap, so their total could pass 2^64 - 1; it stops there.
  void recomputeSum();

  std::uint64_t FSum = 0;
  std::uint32_t FSize = 0;
  std::uint32_t FCapacity = 0;  // 0: at most one piece, in FOne
  union {
    Extent FOne{};
    Extent* FMany;
  };
};

}  // namespace Utils
