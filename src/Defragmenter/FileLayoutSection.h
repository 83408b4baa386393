#pragma once

#include "Defragmenter/FileLayoutSectionGap.h"

#include <cstdint>
#include <deque>

namespace Log {
class ObjectLogger;
}

namespace Utils {
class Extent;
class ExtentList;
}  // namespace Utils

namespace ContentRecognition {

// What FileLayoutSection::addGap did with a gap; true only when it was added.
// A refused gap stays data of the section, so a caller that goes on must say
// so: the rebuilt file then holds the foreign bytes.
struct [[nodiscard]] GapAddResult {
  enum EReason { Added, Invalid, EndTooFar, Overlaps };
  EReason FReason = Added;
  explicit operator bool() const { return FReason == Added; }
  bool operator==(const GapAddResult&) const = default;
  const char* name() const;
};

// One run of a rebuilt file's own bytes: FLogicalLength bytes that belong at
// FParentBegin of the logical file and lie in the source span
// [FSourceBegin, FSourceEnd), interrupted by gaps of foreign data. Positions
// are source offsets of the view the file is rebuilt in; all bits set means
// unset and, compared unsigned, lies beyond every set position. A plain
// value, used by one thread at a time; nothing here throws.
class FileLayoutSection {
 public:
  static constexpr std::uint64_t kUnset = ~std::uint64_t{0};
  using Gaps = std::deque<FileLayoutSectionGap>;
  using const_iterator = Gaps::const_iterator;

  // The all-unset section, as createInvalid. Every section starts with the
  // default reassembly unit as its gap alignment; a reassembler that adds
  // gaps sets its scan's (setGapAlignment).
  FileLayoutSection();

  // Arguments outside a factory's rules give the all-unset section. A span
  // whose end would not fit 64 bits is outside the rules too.
  static FileLayoutSection createInvalid();
  static FileLayoutSection createFromSourceExtent(std::uint64_t sourceBegin, std::uint64_t length);
  static FileLayoutSection createPlacedContiguous(std::uint64_t sourceBegin, std::uint64_t parentBegin,
                                                  std::uint64_t length);
  static FileLayoutSection createOpenEnded(std::uint64_t sourceBegin, std::uint64_t parentBegin);
  static FileLayoutSection createWithUnknownSourceEnd(std::uint64_t sourceBegin, std::uint64_t parentBegin,
                                                      std::uint64_t length);
  static FileLayoutSection createWithGaps(std::uint64_t sourceBegin, std::uint64_t sourceEnd,
                                          std::uint64_t parentBegin, std::uint64_t length);

  std::uint64_t sourceBegin() const { return FSourceBegin; }
  std::uint64_t sourceEnd() const { return FSourceEnd; }
  std::uint64_t parentBegin() const { return FParentBegin; }
  std::uint64_t logicalLength() const { return FLogicalLength; }
  std::uint32_t gapAlignment() const { return FGapAlignment; }
  // Unset when not placed, or when the end would not be a set 64-bit value.
  std::uint64_t parentEnd() const;

  bool hasSourceBoundaries() const { return FSourceBegin != kUnset && FSourceEnd != kUnset; }
  bool isPlacedInParent() const { return FParentBegin != kUnset; }
  bool isContiguous() const;

  std::size_t gapCount() const { return FGaps.size(); }
  bool gapsEmpty() const { return FGaps.empty(); }
  // The gap with the highest earliest offset; the section must have one.
  const FileLayoutSectionGap& gapsBack() const { return FGaps.back(); }
  const_iterator begin() const { return FGaps.begin(); }
  const_iterator end() const { return FGaps.end(); }

  std::uint64_t definedGapSum() const;
  // Unset unless spanned and placed: the foreign bytes of the span.
  std::uint64_t definedAndUndefinedGapSum() const;
  // The foreign bytes not yet covered by a gap (modulo 2^64).
  std::uint64_t undefinedGapSum() const { return definedAndUndefinedGapSum() - definedGapSum(); }
  bool allGapsDefined() const { return undefinedGapSum() == 0; }
  bool allGapsFixed() const;

  // Product of the gaps' placements at FGapAlignment; all bits set when it
  // passes 2^32 (exactly 2^32 is returned).
  std::uint64_t permutationCount() const;

  bool verboseDebug() const { return FVerboseDebug; }
  void setVerboseDebug(bool verbose) { FVerboseDebug = verbose; }

  // Each ignores an unset value.
  void setParentBegin(std::uint64_t parentBegin);
  void setSourceEnd(std::uint64_t sourceEnd);
  // FSourceEnd = end and FLogicalLength = the span less the gaps added so far;
  // ignored when the section has no start or the span is shorter than the gaps.
  void setSourceEndAndLength(std::uint64_t end);

  // Stores the alignment and narrows every gap's range to its multiples.
  // Pass what compatibleGapAlignment answered; 0 is ignored.
  void setGapAlignment(std::uint32_t alignment);
  // The largest alignment up to `alignment` whose multiples every gap's range
  // holds and that divides every gap's length. Changes nothing.
  std::uint32_t compatibleGapAlignment(std::uint32_t alignment) const;

  // Narrows gap `index` to [begin, end], a part of its range whose ends are
  // placements at the gap alignment; anything else is ignored.
  void narrowGap(std::size_t index, std::uint64_t begin, std::uint64_t end);

  // Keeps the gaps ordered by earliest offset and apart at their earliest
  // positions: an invalid gap, one touched or overlapped by an earlier gap,
  // one that reaches the next gap from its latest position, and one whose
  // latest end does not fit 64 bits are refused, with the reason.
  GapAddResult addGap(const FileLayoutSectionGap& gap);

  // `allocation` belongs to another file: fixes the one gap that it pins
  // down, if any. True when a gap was fixed.
  [[nodiscard]] bool fixGapsFromAllocation(const Utils::Extent& allocation);
  void fixGapsAtEarliestOffset();

  // Append to list (never cleared) with base added to every offset:
  // the data with each gap at its earliest offset; the data of placement
  // `index` (mixed radix, first unfixed gap fastest); the bytes that belong
  // to the file wherever the gaps lie.
  void appendExtents(std::uint64_t base, Utils::ExtentList& list) const;
  void appendPermutationExtents(std::uint64_t base, Utils::ExtentList& list, std::uint64_t index) const;
  void appendCertainExtents(std::uint64_t base, Utils::ExtentList& list) const;

  void log(Log::ObjectLogger& logger) const;

 private:
  enum class EWalk { Earliest, Permutation, Certain };
  void appendWalk(EWalk walk, std::uint64_t base, Utils::ExtentList& list, std::uint64_t index) const;

  Gaps FGaps;
  std::uint32_t FGapAlignment;
  std::uint64_t FSourceBegin = kUnset;
  std::uint64_t FSourceEnd = kUnset;
  std::uint64_t FParentBegin = kUnset;
  std::uint64_t FLogicalLength = kUnset;
  bool FVerboseDebug = false;
};

}  // namespace ContentRecognition
