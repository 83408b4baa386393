#pragma once

#include <cstdint>
#include <iosfwd>

namespace Log {
class ObjectLogger;
}

namespace Utils {

// A half-open range [begin, end) of unsigned 64-bit positions (bytes or
// 512-byte sectors; the unit is the user's). An empty extent is always stored
// as [0, 0), so two empty extents compare equal whatever built them.
// Arithmetic never wraps: moves past either end of the 64-bit space clamp.
class Extent {
public:
  Extent() = default;
  // end < begin gives an empty extent.
  Extent(std::uint64_t begin, std::uint64_t end) { assign(begin, end); }

  void assign(std::uint64_t begin, std::uint64_t end);

  std::uint64_t begin() const { return FBegin; }
  std::uint64_t end() const { return FEnd; }
  std::uint64_t size() const { return FEnd - FBegin; }
  bool empty() const { return FBegin == FEnd; }
  void clear() { FBegin = FEnd = 0; }

  // Move one end; a result with end <= begin becomes [0, 0).
  void setBegin(std::uint64_t begin);
  void setEnd(std::uint64_t end);

  // Becomes the smallest extent covering both. Merging with an empty extent
  // keeps the other one (an empty extent has no position to stretch to).
  void merge(const Extent& other);
  // Moves both ends by delta, clamped to [0, 2^64 - 1]; an extent squeezed
  // to nothing at either end of the space becomes [0, 0).
  void offset(std::int64_t delta);

  // Both non-empty and overlapping or touching.
  bool canMerge(const Extent& other) const;
  // Both non-empty with at least one common position.
  bool intersects(const Extent& other) const;
  bool contains(const Extent& other) const { return FBegin <= other.FBegin && other.FEnd <= FEnd; }
  bool isContainedIn(const Extent& other) const { return other.contains(*this); }

  // By begin, then by size.
  bool operator<(const Extent& other) const;
  bool operator==(const Extent& other) const = default;

  void log(Log::ObjectLogger& logger) const;

private:
  std::uint64_t FBegin = 0;
  std::uint64_t FEnd = 0;
};

// "[begin,end>(size)" in decimal; in hexadecimal mode every number carries "0x".
std::ostream& operator<<(std::ostream& stream, const Extent& extent);

}  // namespace Utils
