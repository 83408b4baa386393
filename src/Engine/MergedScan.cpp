#include "Engine/MergedScan.h"

#include "ContentAnalysis/KnownFileData.h"
#include "Engine/TypeFamily.h"
#include "Foundation/SaturatingMath.h"
#include "FileSystems/Volume/VolumeObject.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <utility>

namespace VX {

namespace {

// Deleted files read along a chain whose data is nobody else's: their runs
// may overlap neither a live file's nor another such file's (one of the two
// was written over the other). Answers, per candidate, whether it stands.
std::vector<bool> standAlone(const MergedScan& merge, const std::vector<MergedScan::Named>& candidates,
                             const MergeLedger& ledger) {
  std::vector<MergeLedger::Piece> pieces;
  for (std::size_t i = 0; i < candidates.size(); ++i)
    for (const auto& [offset, length] : merge.runsOf(candidates[i])) pieces.push_back({offset, length, i});
  const std::vector<std::ptrdiff_t> other = MergeLedger::overlapping(std::move(pieces), candidates.size());
  std::vector<bool> stands(candidates.size(), true);
  for (std::size_t i = 0; i < candidates.size(); ++i)
    stands[i] = other[i] < 0 && !ledger.overlapsTrusted(merge.runsOf(candidates[i]));
  return stands;
}

constexpr std::uint32_t noExtra = ~std::uint32_t{0};
constexpr std::uint32_t textBlockBytes = 0x100000;

}  // namespace

void NamedDescriptions::setVolume(std::uint32_t volume, const char* fileSystem, std::string label,
                                  std::uint64_t volumeOffset) {
  if (FVolumes.size() <= volume) FVolumes.resize(std::size_t{volume} + 1);
  FVolumes[volume] = {fileSystem, std::move(label), volumeOffset};
}

std::uint64_t NamedDescriptions::keep(std::string_view text) {
  const std::size_t needed = text.size() + 1;
  std::size_t block = FBlocks.size();
  std::uint32_t offset = 0;
  if (needed > textBlockBytes) {
    // A text longer than a block (a hostile folder nested thousands deep)
    // gets a block of its own; small texts go on filling the current one.
    FBlocks.push_back(std::make_unique<char[]>(needed));
  } else {
    if (FBlockRoom == 0 || needed > FBlockRoom - FBlockUsed) {
      FBlocks.push_back(std::make_unique<char[]>(textBlockBytes));
      FBlockIndex = static_cast<std::uint32_t>(block);
      FBlockUsed = 0;
      FBlockRoom = textBlockBytes;
    }
    block = FBlockIndex;
    offset = FBlockUsed;
    FBlockUsed += static_cast<std::uint32_t>(needed);
  }
  char* kept = FBlocks[block].get() + offset;
  std::memcpy(kept, text.data(), text.size());
  kept[text.size()] = '\0';
  return (std::uint64_t{block} << 32) | offset;
}

const char* NamedDescriptions::text(std::uint64_t at) const {
  return FBlocks.at(at >> 32).get() + (at & 0xFFFFFFFFu);
}

std::uint32_t NamedDescriptions::add(const FileSystems::VolumeObject& file, std::uint32_t volume, ERelation relation,
                                     const FileSystems::VolumeObject* related,
                                     std::shared_ptr<const NamedFileContent> content) {
  Record record{};
  record.FName = keep(defusedName(file.name()));
  record.FModified = file.modifyTime();
  record.FCreated = file.createTime();
  record.FAccessed = file.accessTime();
  record.FVolume = volume;
  record.FState = file.isDeleted() ? rsDeleted : rsLive;
  const auto [folder, added] = FFolderOf.try_emplace(file.parent(), static_cast<std::uint32_t>(FFolders.size()));
  if (added) FFolders.push_back(keep(folderPath(file)));
  record.FFolder = folder->second;
  record.FExtra = noExtra;
  if (related != nullptr || content != nullptr || file.isEncrypted() ||
      file.entryNumber() != FileSystems::noEntryNumber) {
    Extra extra;
    extra.FEntryNumber = file.entryNumber();
    extra.FRelation = related != nullptr ? relation : relNone;
    if (related != nullptr) extra.FRelatedName = namedPath(*related);
    extra.FContent = std::move(content);
    extra.FEncrypted = file.isEncrypted();
    record.FExtra = static_cast<std::uint32_t>(FExtras.size());
    FExtras.push_back(std::move(extra));
  }
  FRecords.push_back(record);
  return static_cast<std::uint32_t>(FRecords.size() - 1);
}

void NamedDescriptions::forgetObjects() { FFolderOf = {}; }

RecoveredFileInfoImpl::Named NamedDescriptions::take(std::uint32_t index) {
  const Record& record = FRecords.at(index);
  RecoveredFileInfoImpl::Named named;
  if (record.FVolume < FVolumes.size()) {
    const VolumeFields& volume = FVolumes[record.FVolume];
    named.FileSystem = volume.FFileSystem;
    named.VolumeLabel = volume.FLabel;
    named.VolumeOffset = volume.FOffset;
  }
  named.Name = text(record.FName);
  named.Path = text(FFolders.at(record.FFolder));
  named.VolumeIndex = record.FVolume + 1;
  named.State = record.FState;
  named.Modified = record.FModified;
  named.Created = record.FCreated;
  named.Accessed = record.FAccessed;
  if (record.FExtra != noExtra) {
    Extra& extra = FExtras.at(record.FExtra);
    named.EntryNumber = extra.FEntryNumber;
    named.Relation = extra.FRelation;
    named.RelatedName = std::move(extra.FRelatedName);
    named.Content = std::move(extra.FContent);
    named.Encrypted = extra.FEncrypted;
    extra.FRelatedName = {};
  }
  return named;
}

void MergedScan::keepRuns(Named& named, const DeviceRuns& runs) {
  named.FRunsAt = FRunPool.size();
  named.FRunCount = static_cast<std::uint32_t>(runs.size());
  FRunPool.insert(FRunPool.end(), runs.begin(), runs.end());
}

DeviceRuns MergedScan::runsOf(const Named& named) const {
  const auto first = FRunPool.begin() + static_cast<std::ptrdiff_t>(named.FRunsAt);
  return DeviceRuns(first, first + named.FRunCount);
}

void MergedScan::settle(std::vector<Named> chainedDeleted, std::vector<Named> guessed,
                        const std::set<std::string>& known) {
  const std::vector<bool> stands = standAlone(*this, chainedDeleted, FLedger);
  const auto addEntry = [&](Named named, bool chained) {
    MergeLedger::Entry entry;
    entry.FRuns = runsOf(named);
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
    FLedger.addTrusted(runsOf(chainedDeleted[i]));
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
  FDescriptions.forgetObjects();
  // The live files come in device order already; only the chained deleted
  // ones that stand need a sort, whose buffer would take half the list.
  const auto byFirstByte = [this](const Named& a, const Named& b) { return firstByte(a) < firstByte(b); };
  if (!std::is_sorted(FTrusted.begin(), FTrusted.end(), byFirstByte))
    std::stable_sort(FTrusted.begin(), FTrusted.end(), byFirstByte);
  for (const Named& named : FTrusted) FTrustedStarts.push_back(firstByte(named));
}

std::shared_ptr<ContentRecognition::KnownFileData> MergedScan::knownData(std::uint64_t base,
                                                                       std::uint64_t viewSize) const {
  auto known = std::make_shared<ContentRecognition::KnownFileData>();
  for (const MergedScan::Named& named : FTrusted) {
    std::vector<Utils::Extent> runs;
    for (const auto& [first, length] : runsOf(named)) {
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


MergedScan::Named MergedScan::popTrusted() {
  Named named = FTrusted.front();
  FTrusted.pop_front();
  FTrustedStarts.pop_front();
  return named;
}

std::uint64_t MergedScan::nextStart(std::uint64_t base) const {
  if (FTrusted.empty()) return ~std::uint64_t{0};
  const std::uint64_t start = firstByte(FTrusted.front());
  return start > base ? start - base : 0;
}

std::uint64_t MergedScan::nextEntryStart(std::uint64_t base) {
  const std::uint64_t start = FLedger.nextUndecided().first;
  if (start == ~std::uint64_t{0}) return start;
  return start > base ? start - base : 0;
}

}  // namespace VX
