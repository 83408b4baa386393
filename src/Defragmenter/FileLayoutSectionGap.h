#pragma once

#include <cstdint>

namespace Log {
class ObjectLogger;
}

namespace ContentRecognition {

// A run of foreign data inside a section of a file being rebuilt: its length
// is known, its start lies somewhere in [offsetPossibilityBegin,
// offsetPossibilityEnd] (source offsets, all bits set = unset). A plain value.
class FileLayoutSectionGap {
 public:
  static constexpr std::uint64_t kUnset = ~std::uint64_t{0};

  FileLayoutSectionGap() = default;
  FileLayoutSectionGap(std::uint64_t length, std::uint64_t offsetPossibilityBegin, std::uint64_t offsetPossibilityEnd)
      : FLength(length), FOffsetPossibilityBegin(offsetPossibilityBegin), FOffsetPossibilityEnd(offsetPossibilityEnd) {}

  std::uint64_t length() const { return FLength; }
  std::uint64_t offsetPossibilityBegin() const { return FOffsetPossibilityBegin; }
  std::uint64_t offsetPossibilityEnd() const { return FOffsetPossibilityEnd; }

  bool fixed() const { return FOffsetPossibilityBegin == FOffsetPossibilityEnd; }
  bool valid() const {
    return FLength != 0 && FOffsetPossibilityBegin != kUnset && FOffsetPossibilityEnd != kUnset &&
           FOffsetPossibilityBegin <= FOffsetPossibilityEnd;
  }

  // Start positions begin, begin + alignment, ... up to the latest offset; 1
  // while either offset is unset, 0 when the range holds no position (an
  // alignment that did not suit the range rounded it empty). An alignment of
  // 0 counts as 1.
  std::uint64_t permutations(std::uint32_t alignment) const;

  void fix(std::uint64_t offset) { FOffsetPossibilityBegin = FOffsetPossibilityEnd = offset; }
  void setPossibleOffsetRange(std::uint64_t begin, std::uint64_t end) {
    FOffsetPossibilityBegin = begin;
    FOffsetPossibilityEnd = end;
  }

  bool operator==(const FileLayoutSectionGap&) const = default;

  void log(Log::ObjectLogger& logger) const;

 private:
  std::uint64_t FLength = 0;
  std::uint64_t FOffsetPossibilityBegin = kUnset;
  std::uint64_t FOffsetPossibilityEnd = kUnset;
};

}  // namespace ContentRecognition
