#include "ContentAnalysis/KnownFileData.h"

#include <algorithm>

namespace ContentRecognition {

void KnownFileData::add(const std::vector<Utils::Extent>& runs) {
  bool first = true;
  for (const Utils::Extent& run : runs) {
    if (run.empty()) continue;
    FData.insert(run);
    if (!first) continue;
    first = false;
    // Files come in device order mostly: the insert is an append then.
    FStarts.insert(std::upper_bound(FStarts.begin(), FStarts.end(), run.begin()), run.begin());
  }
}

bool KnownFileData::holds(std::uint64_t position) const {
  const auto holding = FData.next_or_containing(position);
  return holding != FData.end() && holding->begin() <= position;
}

bool KnownFileData::isFirstByte(std::uint64_t position) const {
  return std::binary_search(FStarts.begin(), FStarts.end(), position);
}

std::uint64_t KnownFileData::resumeAt(std::uint64_t position) const {
  const auto holding = FData.next_or_containing(position);
  if (holding == FData.end() || holding->begin() > position) return position;
  const auto next = std::lower_bound(FStarts.begin(), FStarts.end(), position);
  if (next != FStarts.end() && *next == position) return position;
  return next != FStarts.end() ? std::min(*next, holding->end()) : holding->end();
}

std::uint64_t KnownFileData::nextHeld(std::uint64_t position) const {
  const auto holding = FData.next_or_containing(position);
  if (holding == FData.end()) return ~std::uint64_t{0};
  return std::max(holding->begin(), position);
}

std::uint64_t KnownDataWalk::passFrom(std::uint64_t position) {
  if (FKnown == nullptr || position < FPlainBefore) return position;
  const std::uint64_t resume = FKnown->resumeAt(position);
  if (resume == position) FPlainBefore = FKnown->holds(position) ? position + 1 : FKnown->nextHeld(position);
  return resume;
}

}  // namespace ContentRecognition
