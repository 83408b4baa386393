#include "Defragmenter/FileLayout.h"

#include "BlockIO/Extent.h"
#include "BlockIO/ExtentList.h"
#include "Foundation/Log.h"
#include "Foundation/SaturatingMath.h"

#include <algorithm>

namespace ContentRecognition {

namespace {

constexpr std::uint64_t kUnset = FileLayout::kUnset;
// Candidate counts at or above this are not counted.
constexpr std::uint64_t kCandidateCap = 0xFFFFFF;

void appendSpan(const FileLayoutSection& section, std::uint64_t base, Utils::ExtentList& list) {
  list.append(Utils::satAdd(base, section.sourceBegin()), Utils::satAdd(base, section.sourceEnd()));
}

}  // namespace

void FileLayout::insertSection(std::size_t index, const FileLayoutSection& section) {
  if (FSections.empty()) {
    FSourceBegin = section.sourceBegin();
    FSourceEnd = section.sourceEnd();
    FLogicalLength = section.logicalLength();
    FSections.push_back(section);
    return;
  }
  FSourceBegin = std::min(FSourceBegin, section.sourceBegin());
  FSourceEnd = std::max(FSourceEnd, section.sourceEnd());
  FLogicalLength += section.logicalLength();
  FSections.insert(FSections.begin() + static_cast<std::ptrdiff_t>(std::min(index, FSections.size())), section);
}

bool FileLayout::isComplete() const {
  return std::all_of(FSections.begin(), FSections.end(),
                     [](const FileLayoutSection& s) { return s.isContiguous() || s.allGapsFixed(); });
}

void FileLayout::extents(std::uint64_t base, Utils::ExtentList& list) const {
  list.clear();
  if (!isComplete()) return;
  for (const FileLayoutSection& s : FSections) {
    if (s.isContiguous()) appendSpan(s, base, list);
    else s.appendExtents(base, list);
  }
}

void FileLayout::certainExtents(std::uint64_t base, Utils::ExtentList& list) const {
  list.clear();
  if (isComplete()) return;
  for (const FileLayoutSection& s : FSections) {
    if (s.isContiguous()) appendSpan(s, base, list);
    else if (s.allGapsFixed()) s.appendExtents(base, list);
    else s.appendCertainExtents(base, list);
  }
}

void FileLayout::permutationExtents(std::uint64_t base, Utils::ExtentList& list, std::uint64_t index) const {
  list.clear();
  for (const FileLayoutSection& s : FSections) {
    if (s.isContiguous()) {
      appendSpan(s, base, list);
      continue;
    }
    const std::uint64_t n = s.permutationCount();
    // A section without placements (0) is walked as its one layout.
    if (n <= 1) {
      s.appendExtents(base, list);
      continue;
    }
    s.appendPermutationExtents(base, list, index % n);
    index /= n;
  }
}

std::uint64_t FileLayout::permutationCount() const {
  std::uint64_t product = 1;
  for (const FileLayoutSection& s : FSections) {
    // A section answering all bits set (too many to count) must not wrap
    // the product back below the cap.
    const auto next = Utils::checkedMul(product, s.permutationCount());
    if (!next || *next >= kCandidateCap) return kUnset;
    product = *next;
  }
  return product;
}

bool FileLayout::fixGapsFromAllocation(const Utils::Extent& allocation) {
  bool fixed = false;
  for (FileLayoutSection& s : FSections) {
    if (s.sourceBegin() < allocation.end() && allocation.begin() < s.sourceEnd())
      fixed = s.fixGapsFromAllocation(allocation) || fixed;
  }
  return fixed;
}

void FileLayout::fixGapsAtEarliestOffset() {
  for (FileLayoutSection& s : FSections)
    if (!s.allGapsFixed()) s.fixGapsAtEarliestOffset();
}

void FileLayout::log(Log::ObjectLogger& logger) const {
  if (FSourceBegin == kUnset) Log::logField(logger, "SourceBegin", "Invalid");
  else Log::logField(logger, "FSourceBegin", FSourceBegin);
  if (FSourceEnd == kUnset) Log::logField(logger, "SourceEnd", "Invalid");
  else Log::logField(logger, "FSourceEnd", FSourceEnd);
  Log::logField(logger, "FLogicalLength", FLogicalLength);
  Log::logField(logger, "FSections", FSections, true);
}

}  // namespace ContentRecognition
