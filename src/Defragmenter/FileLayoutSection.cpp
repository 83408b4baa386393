#include "Defragmenter/FileLayoutSection.h"

#include "BlockIO/Extent.h"
#include "BlockIO/ExtentList.h"
#include "Defragmenter/DefragBlockSize.h"
#include "Foundation/Log.h"
#include "Foundation/SaturatingMath.h"

#include <algorithm>

namespace ContentRecognition {

namespace {

constexpr std::uint64_t kSectionUnset = FileLayoutSection::kUnset;
// Placements beyond this many are not counted.
constexpr std::uint64_t kPermutationCap = std::uint64_t{1} << 32;

// a + b when it is a set value (below all bits set).
bool sumIsSet(std::uint64_t a, std::uint64_t b) { return b < kSectionUnset - a; }

using Utils::roundDown;

bool rangeHoldsMultiple(std::uint64_t begin, std::uint64_t end, std::uint32_t unit) {
  const std::optional<std::uint64_t> up = Utils::checkedRoundUp(begin, unit);
  if (!up) return false;
  return *up <= end && roundDown(end, unit) >= begin;
}

void appendShifted(Utils::ExtentList& list, std::uint64_t base, std::uint64_t begin, std::uint64_t end) {
  list.append(Utils::satAdd(base, begin), Utils::satAdd(base, end));
}

}  // namespace

FileLayoutSection::FileLayoutSection() : FGapAlignment(DefragBlockSize::kDefault) {}

FileLayoutSection FileLayoutSection::createInvalid() { return FileLayoutSection(); }

FileLayoutSection FileLayoutSection::createFromSourceExtent(std::uint64_t sourceBegin, std::uint64_t length) {
  FileLayoutSection s;
  if (sourceBegin == kSectionUnset || length == kSectionUnset || length == 0 || !sumIsSet(sourceBegin, length)) return s;
  s.FSourceBegin = sourceBegin;
  s.FSourceEnd = sourceBegin + length;
  s.FLogicalLength = length;
  return s;
}

FileLayoutSection FileLayoutSection::createPlacedContiguous(std::uint64_t sourceBegin, std::uint64_t parentBegin,
                                                            std::uint64_t length) {
  FileLayoutSection s = createFromSourceExtent(sourceBegin, length);
  if (parentBegin == kSectionUnset) return createInvalid();
  if (s.FSourceBegin != kSectionUnset) s.FParentBegin = parentBegin;
  return s;
}

FileLayoutSection FileLayoutSection::createOpenEnded(std::uint64_t sourceBegin, std::uint64_t parentBegin) {
  FileLayoutSection s;
  if (sourceBegin == kSectionUnset || parentBegin == kSectionUnset) return s;
  s.FSourceBegin = sourceBegin;
  s.FParentBegin = parentBegin;
  return s;
}

FileLayoutSection FileLayoutSection::createWithUnknownSourceEnd(std::uint64_t sourceBegin, std::uint64_t parentBegin,
                                                                std::uint64_t length) {
  FileLayoutSection s;
  if (sourceBegin == kSectionUnset || parentBegin == kSectionUnset || length == kSectionUnset || length == 0) return s;
  s.FSourceBegin = sourceBegin;
  s.FParentBegin = parentBegin;
  s.FLogicalLength = length;
  return s;
}

FileLayoutSection FileLayoutSection::createWithGaps(std::uint64_t sourceBegin, std::uint64_t sourceEnd,
                                                    std::uint64_t parentBegin, std::uint64_t length) {
  FileLayoutSection s;
  if (sourceBegin == kSectionUnset || sourceEnd == kSectionUnset || parentBegin == kSectionUnset || length == kSectionUnset) return s;
  if (sourceBegin >= sourceEnd || length == 0 || length >= sourceEnd - sourceBegin) return s;
  s.FSourceBegin = sourceBegin;
  s.FSourceEnd = sourceEnd;
  s.FParentBegin = parentBegin;
  s.FLogicalLength = length;
  return s;
}

std::uint64_t FileLayoutSection::parentEnd() const {
  if (FParentBegin == kSectionUnset || FLogicalLength == kSectionUnset || !sumIsSet(FParentBegin, FLogicalLength)) return kSectionUnset;
  return FParentBegin + FLogicalLength;
}

bool FileLayoutSection::isContiguous() const {
  return hasSourceBoundaries() && FSourceEnd >= FSourceBegin && FSourceEnd - FSourceBegin == FLogicalLength;
}

std::uint64_t FileLayoutSection::definedGapSum() const {
  std::uint64_t sum = 0;
  for (const FileLayoutSectionGap& gap : FGaps) sum += gap.length();
  return sum;
}

std::uint64_t FileLayoutSection::definedAndUndefinedGapSum() const {
  if (!hasSourceBoundaries() || !isPlacedInParent()) return kSectionUnset;
  return FSourceEnd - FSourceBegin - FLogicalLength;
}

bool FileLayoutSection::allGapsFixed() const {
  return std::all_of(FGaps.begin(), FGaps.end(), [](const FileLayoutSectionGap& gap) { return gap.fixed(); });
}

std::uint64_t FileLayoutSection::permutationCount() const {
  std::uint64_t product = 1;
  for (const FileLayoutSectionGap& gap : FGaps) {
    // Checked: one gap's placements times the product so far can pass 2^64
    // before the comparison with the cap would see it.
    const auto next = Utils::checkedMul(product, gap.permutations(FGapAlignment));
    if (!next || *next > kPermutationCap) return kSectionUnset;
    product = *next;
  }
  return product;
}

void FileLayoutSection::setParentBegin(std::uint64_t parentBegin) {
  if (parentBegin != kSectionUnset) FParentBegin = parentBegin;
}

void FileLayoutSection::setSourceEnd(std::uint64_t sourceEnd) {
  if (sourceEnd != kSectionUnset) FSourceEnd = sourceEnd;
}

void FileLayoutSection::setSourceEndAndLength(std::uint64_t end) {
  if (end == kSectionUnset || FSourceBegin == kSectionUnset) return;
  // An end that leaves less room than the gaps already take is inconsistent:
  // it would wrap the length around.
  if (end < FSourceBegin || end - FSourceBegin < definedGapSum()) return;
  FSourceEnd = end;
  FLogicalLength = end - FSourceBegin - definedGapSum();
}

void FileLayoutSection::setGapAlignment(std::uint32_t alignment) {
  if (alignment == 0) return;
  FGapAlignment = alignment;
  for (FileLayoutSectionGap& gap : FGaps) {
    // A range whose rounded start does not fit 64 bits holds no multiple; it
    // stays as it was rather than wrap to the start of the space.
    const std::optional<std::uint64_t> begin = Utils::checkedRoundUp(gap.offsetPossibilityBegin(), alignment);
    if (!begin) continue;
    gap.setPossibleOffsetRange(*begin, roundDown(gap.offsetPossibilityEnd(), alignment));
  }
}

void FileLayoutSection::narrowGap(std::size_t index, std::uint64_t begin, std::uint64_t end) {
  if (index >= FGaps.size() || begin > end) return;
  FileLayoutSectionGap& gap = FGaps[index];
  const std::uint64_t alignment = FGapAlignment == 0 ? 1 : FGapAlignment;
  if (begin < gap.offsetPossibilityBegin() || end > gap.offsetPossibilityEnd()) return;
  if ((begin - gap.offsetPossibilityBegin()) % alignment != 0 || (end - gap.offsetPossibilityBegin()) % alignment != 0)
    return;
  gap.setPossibleOffsetRange(begin, end);
}

std::uint32_t FileLayoutSection::compatibleGapAlignment(std::uint32_t alignment) const {
  for (const FileLayoutSectionGap& gap : FGaps) {
    while (alignment > 1 &&
           !rangeHoldsMultiple(gap.offsetPossibilityBegin(), gap.offsetPossibilityEnd(), alignment))
      alignment >>= 1;
    alignment = std::min(alignment, alignmentOf(gap.length()));
  }
  return alignment;
}

const char* GapAddResult::name() const {
  switch (FReason) {
    case Added: return "Added";
    case Invalid: return "Invalid";
    case EndTooFar: return "EndTooFar";
    case Overlaps: return "Overlaps";
  }
  return "Unknown";
}

GapAddResult FileLayoutSection::addGap(const FileLayoutSectionGap& gap) {
  if (!gap.valid()) return {GapAddResult::Invalid};
  if (!sumIsSet(gap.offsetPossibilityEnd(), gap.length())) return {GapAddResult::EndTooFar};
  const std::uint64_t latestEnd = gap.offsetPossibilityEnd() + gap.length();
  for (auto it = FGaps.begin(); it != FGaps.end(); ++it) {
    if (it->offsetPossibilityBegin() < gap.offsetPossibilityBegin()) {
      if (Utils::satAdd(it->offsetPossibilityBegin(), it->length()) >= gap.offsetPossibilityBegin())
        return {GapAddResult::Overlaps};
      continue;
    }
    if (it->offsetPossibilityBegin() <= latestEnd) return {GapAddResult::Overlaps};
    FGaps.insert(it, gap);
    return {GapAddResult::Added};
  }
  FGaps.push_back(gap);
  return {GapAddResult::Added};
}

bool FileLayoutSection::fixGapsFromAllocation(const Utils::Extent& allocation) {
  if (!allocation.empty()) {
    const std::uint64_t end = Utils::checkedRoundUp(allocation.end(), FGapAlignment).value_or(kSectionUnset);
    const Utils::Extent e(roundDown(allocation.begin(), FGapAlignment), end);
    for (FileLayoutSectionGap& gap : FGaps) {
      const std::uint64_t b = gap.offsetPossibilityBegin();
      if (gap.fixed()) {
        if (e.begin() >= b && e.end() <= Utils::satAdd(b, gap.length())) return false;
        continue;
      }
      if (b > e.begin() || e.begin() > gap.offsetPossibilityEnd() || e.size() > gap.length()) continue;
      if (e.size() == gap.length() || e.begin() == b) {
        gap.fix(e.begin());
        return true;
      }
      if (e.begin() == gap.offsetPossibilityEnd()) {
        gap.fix(gap.offsetPossibilityEnd());
        return true;
      }
    }
  }
  if (FVerboseDebug) LOG_TRACE << std::hex << "Could not improve gaps using " << allocation;
  return false;
}

void FileLayoutSection::fixGapsAtEarliestOffset() {
  for (FileLayoutSectionGap& gap : FGaps)
    if (!gap.fixed()) gap.fix(gap.offsetPossibilityBegin());
}

void FileLayoutSection::appendExtents(std::uint64_t base, Utils::ExtentList& list) const {
  appendWalk(EWalk::Earliest, base, list, 0);
}

void FileLayoutSection::appendPermutationExtents(std::uint64_t base, Utils::ExtentList& list,
                                                 std::uint64_t index) const {
  appendWalk(EWalk::Permutation, base, list, index);
}

void FileLayoutSection::appendCertainExtents(std::uint64_t base, Utils::ExtentList& list) const {
  appendWalk(EWalk::Certain, base, list, 0);
}

void FileLayoutSection::appendWalk(EWalk walk, std::uint64_t base, Utils::ExtentList& list,
                                   std::uint64_t index) const {
  std::uint64_t pos = FSourceBegin;
  auto gap = FGaps.begin();
  while (pos < FSourceEnd) {
    if (gap == FGaps.end()) {
      // An open section has no known end: its tail is not the file's yet.
      if (FSourceEnd != kSectionUnset) appendShifted(list, base, pos, FSourceEnd);
      break;
    }
    std::uint64_t placement = gap->offsetPossibilityBegin();
    if (walk == EWalk::Permutation && !gap->fixed()) {
      std::uint64_t n = gap->permutations(FGapAlignment);
      if (n == 0) n = 1;
      const std::uint64_t step = FGapAlignment == 0 ? 1 : FGapAlignment;
      placement = Utils::satAdd(placement, (index % n) * step);
      index /= n;
    }
    if (placement > pos) appendShifted(list, base, pos, placement);
    const std::uint64_t resumeFrom = walk == EWalk::Certain ? gap->offsetPossibilityEnd() : placement;
    // Never step back: gaps that overlap after fixing must not repeat bytes.
    pos = std::max(pos, Utils::satAdd(resumeFrom, gap->length()));
    ++gap;
  }
}

void FileLayoutSection::log(Log::ObjectLogger& logger) const {
  const bool placed = isPlacedInParent();
  if (placed) {
    Log::logField(logger, "FParentBegin", FParentBegin);
    Log::logField(logger, "ParentEnd", parentEnd());
  } else {
    Log::logField(logger, "ParentBegin", "Invalid");
    Log::logField(logger, "ParentEnd", "Invalid");
  }
  Log::logField(logger, "FLogicalLength", FLogicalLength);
  Log::logField(logger, "FSourceBegin", FSourceBegin);
  if (FSourceEnd == kSectionUnset) Log::logField(logger, "SourceEnd", "Invalid");
  else Log::logField(logger, "FSourceEnd", FSourceEnd);
  Log::logField(logger, "Permutations", permutationCount());
  Log::logField(logger, "FGapAlignment", FGapAlignment);
  Log::logField(logger, "DefinedGapSum", definedGapSum());
  if (placed && hasSourceBoundaries()) {
    Log::logField(logger, "UndefinedGapSum", undefinedGapSum());
    Log::logField(logger, "DefinedAndUndefinedGapSum", definedAndUndefinedGapSum());
  } else {
    Log::logField(logger, "DefinedAndUndefinedGapSum", "Invalid");
    Log::logField(logger, "UndefinedGapSum", "Invalid");
  }
  Log::logField(logger, "FGaps", FGaps);
}

}  // namespace ContentRecognition
