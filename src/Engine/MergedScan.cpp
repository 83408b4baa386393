#include "Engine/MergedScan.h"

#include "ContentAnalysis/KnownFileData.h"
#include "Engine/TypeFamily.h"
#include "Foundation/SaturatingMath.h"
#include "FileSystems/Volume/VolumeObject.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace VX {

namespace {

// Deleted files read along a chain whose data is nobody else's: their runs
// may overlap neither a live file's nor another such file's (one of the two
// was written over the other). Answers, per candidate, whether it stands.
std::vector<bool> standAlone(const std::vector<MergedScan::Named>& candidates, const MergeLedger& ledger) {
  std::vector<MergeLedger::Piece> pieces;
  for (std::size_t i = 0; i < candidates.size(); ++i)
    for (const auto& [offset, length] : candidates[i].FRuns) pieces.push_back({offset, length, i});
  const std::vector<std::ptrdiff_t> other = MergeLedger::overlapping(std::move(pieces), candidates.size());
  std::vector<bool> stands(candidates.size(), true);
  for (std::size_t i = 0; i < candidates.size(); ++i)
    stands[i] = other[i] < 0 && !ledger.overlapsTrusted(candidates[i].FRuns);
  return stands;
}

}  // namespace

void MergedScan::settle(std::vector<Named> chainedDeleted, std::vector<Named> guessed,
                        const std::set<std::string>& known) {
  const std::vector<bool> stands = standAlone(chainedDeleted, FLedger);
  const auto addEntry = [&](Named named, bool chained) {
    MergeLedger::Entry entry;
    entry.FRuns = named.FRuns;
    entry.FFamily = typeFamily(nameExtension(named.FObject->name() != nullptr ? named.FObject->name() : ""));
    entry.FKnowable = !entry.FFamily.empty() && known.count(entry.FFamily) != 0;
    entry.FChained = chained;
    entry.FLive = !named.FObject->isDeleted();
    entry.FModified = named.FObject->modifyTime().getUnixTimeUS();
    FLedger.addEntry(std::move(entry));
    FEntries.push_back(std::move(named));
  };
  for (std::size_t i = 0; i < chainedDeleted.size(); ++i) {
    if (!stands[i]) {
      addEntry(std::move(chainedDeleted[i]), true);
      continue;
    }
    FLedger.addTrusted(chainedDeleted[i].FRuns);
    FTrusted.push_back(std::move(chainedDeleted[i]));
  }
  for (Named& named : guessed) addEntry(std::move(named), false);
  std::unordered_map<const FileSystems::VolumeObject*, std::size_t> entryOf;
  for (std::size_t i = 0; i < FEntries.size(); ++i) entryOf.emplace(FEntries[i].FObject, i);
  for (Listed& listed : FListed) {
    const auto kept = entryOf.find(listed.FKept);
    if (kept != entryOf.end()) listed.FEntry = static_cast<std::ptrdiff_t>(kept->second);
    listed.FKept = nullptr;
    listed.FNamed.FObject = nullptr;
  }
  for (Named& named : FTrusted) named.FObject = nullptr;
  for (Named& named : FEntries) named.FObject = nullptr;
  std::stable_sort(FTrusted.begin(), FTrusted.end(),
                   [](const Named& a, const Named& b) { return a.FRuns.front().first < b.FRuns.front().first; });
  FTrustedStarts.reserve(FTrusted.size());
  for (const Named& named : FTrusted) FTrustedStarts.push_back(named.FRuns.front().first);
}

std::shared_ptr<ContentRecognition::KnownFileData> MergedScan::knownData(std::uint64_t base,
                                                                       std::uint64_t viewSize) const {
  auto known = std::make_shared<ContentRecognition::KnownFileData>();
  for (const MergedScan::Named& named : FTrusted) {
    std::vector<Utils::Extent> runs;
    for (const auto& [first, length] : named.FRuns) {
      const std::uint64_t deviceEnd = Utils::satAdd(first, length);
      if (deviceEnd <= base) continue;
      const std::uint64_t begin = first > base ? first - base : 0;
      const std::uint64_t end = std::min(deviceEnd - base, viewSize);
      if (begin < end) runs.emplace_back(begin, end);
    }
    known->add(runs);
  }
  return known;
}


std::uint64_t MergedScan::nextStart(std::uint64_t base) const {
  if (FNextTrusted >= FTrusted.size()) return ~std::uint64_t{0};
  const std::uint64_t start = FTrusted[FNextTrusted].FRuns.front().first;
  return start > base ? start - base : 0;
}

std::uint64_t MergedScan::nextEntryStart(std::uint64_t base, std::uint64_t reach) {
  const auto [start, span] = FLedger.nextUndecided();
  if (start == ~std::uint64_t{0} || span > reach) return ~std::uint64_t{0};
  return start > base ? start - base : 0;
}

}  // namespace VX
