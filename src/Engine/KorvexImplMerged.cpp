// The merged scan: the file systems of the device first (names, folders,
// exact sizes, chains), then the content scan with reassembly over the whole
// device, over the one read cache and writer thread, as one result. Files a
// file system vouches for are handed over as the content scan passes them;
// the content scan's files inside them are theirs and not listed again;
// deleted entries whose data is a guess wait for what the content scan finds
// at their first byte (MergeLedger decides).
#include "Engine/KorvexImpl.h"

#include "BlockIO/BlockReaderCacheNew.h"
#include "ContentAnalysis/ContentType.h"
#include "ContentAnalysis/KnownFileData.h"
#include "Engine/FileSystemFiles.h"
#include "Engine/MergeLedger.h"
#include "Engine/TypeFamily.h"
#include "Engine/WriterThread.h"
#include "FileSystems/FileSystemReader.h"
#include "FileSystems/LayoutAnalyzer.h"
#include "FileSystems/Volume/VolumeAnalyzer.h"
#include "FileSystems/Volume/VolumeImpl.h"
#include "FileSystems/Volume/VolumeObject.h"
#include "Foundation/Log.h"
#include "Foundation/MutexLock.h"
#include "Foundation/SaturatingMath.h"

#include <malloc.h>

#include <algorithm>
#include <bit>
#include <set>
#include <unordered_map>
#include <utility>

namespace VX {

using namespace ErrorCodes;

namespace {

constexpr std::uint32_t namedPendingReserve = 16;
constexpr std::uint32_t maxOutstandingMergedWrites = 5;
// A named file is handed over this far behind its first byte (or behind its
// end, when that comes first): by then the content scan has told what it
// found there, and the cache, which keeps 64 MiB behind the scan, still holds
// the file's first chunks for the writer.
constexpr std::uint64_t namedOfferLag = 0x2000000;
// Clusters from this size on are multiples of reassembly's default step.
constexpr std::uint32_t clusterUnitBelow = 0x4000;

}  // namespace

// The running merged scan's files (KorvexImpl::FMerge).
class MergedScan {
 public:
  struct Named {
    // The entry; only while the file systems' objects live (the set-up).
    const FileSystems::VolumeObject* FObject;
    DeviceRuns FRuns;
    std::uint64_t FSize;
    // What the file is handed over with, taken before the file systems'
    // objects are let go; null once handed over.
    std::unique_ptr<RecoveredFileInfoImpl::Named> FInfo;
    EFileType FContentType = FileInf::ftUnknown;
  };

  // Taken on the file systems' word, in device order of their first byte;
  // handed over as the content scan passes them.
  std::vector<Named> FTrusted;
  std::size_t FNextTrusted = 0;
  // The first byte of each, in the same order: a handed-over file's runs are
  // let go, and a map of them cost 40 bytes a file.
  std::vector<std::uint64_t> FTrustedStarts;
  // The ledger's entries, by its index.
  std::vector<Named> FEntries;
  // The content files held for them, by the ledger's index.
  std::vector<ContentRecognition::RecognizedFile> FHeld;
  MergeLedger FLedger;
  // Names of the very data another name writes: listed only, at the end,
  // overwritten when that name's entry is judged so (FEntry, its ledger
  // index; -1 when it was taken as it is).
  struct Listed {
    Named FNamed;
    const FileSystems::VolumeObject* FKept;  // only during the set-up
    std::ptrdiff_t FEntry = -1;
  };
  std::vector<Listed> FListed;
};

EResult KorvexImpl::setMergedScan(bool enabled) {
  if (scanning()) return resBusy;
  FMergedScan = enabled;
  return resOK;
}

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

EResult KorvexImpl::doMergedScan(Utils::DataView& view, DeviceUtils::BlockReaderCacheNew& cache) {
  {
    Threads::MutexLock lock(FProgressMutex);
    FStartTime.setToCurrent();
    FLastReportTime = FStartTime;
    FForceReport = false;
    FBytesRead = 0;
    FBytesReadSinceReport = 0;
  }
  FProgressOffset = 0;
  FWriterThread->setMaxPendingRequests(namedPendingReserve);
  // Each pass reads the device once: the file-system pass takes the first
  // half of the progress, the content pass the second.
  const std::uint64_t span = std::max<std::uint64_t>(FViewSize, 1);

  FileSystems::LayoutAnalyzer layout(&view);
  FileSystems::VolumeAnalyzer volumes(&view);
  // The file-system pass reads each chunk about once, as a file-system scan
  // does: with the content scan's whole cache it only filled it with chunks
  // nobody reads again, and the cache keeps the buffers it once took.
  cache.setMaxMemory(fileSystemCacheLimit(cache));
  EResult result = analyzeFileSystems(layout, volumes, span, 2 * span);
  cache.setMaxMemory(FCacheMemoryLimit);
  if (result != resOK) return result;

  MergedScan merge;
  if (layout.fileSystemCount() != 0) {
    const std::vector<std::string> labels = volumeLabels(view, volumes);
    // The families of the types the content scan looks for.
    std::set<std::string> known;
    for (unsigned i = 0; i < FContentAnalyzer.contentTypeCount(); ++i) {
      const ContentRecognition::ContentType* type = FContentAnalyzer.contentType(i);
      bool enabled = false;
      for (unsigned j = 0; j < type->fileTypeCount() && !enabled; ++j) enabled = isFileTypeEnabled(type->fileType(j));
      if (!enabled) continue;
      for (unsigned j = 0; j < type->fileTypeCount(); ++j) known.insert(fileTypeFamily(type->fileType(j)));
    }
    std::vector<FileSystemFile> files;
    listFileSystemFiles(volumes, false, files);
    std::vector<MergedScan::Named> chainedDeleted;
    std::vector<MergedScan::Named> guessed;
    for (const FileSystemFile& file : files) {
      const FileSystems::FileSystemInfo& fileSystem = volumes.volume(file.FVolume)->fileSystemInfo();
      MergedScan::Named named{file.FObject, {}, 0, nullptr};
      named.FSize = recoverableExtents(fileSystem, *file.FObject, named.FRuns);
      named.FInfo = std::make_unique<RecoveredFileInfoImpl::Named>(
          namedFileInfo(*file.FObject, file.FVolume, fileSystem, labels[file.FVolume]));
      describeRelation(file, *named.FInfo);
      // No byte on the device (resident, holes only): nothing to merge; handed
      // over at the end as it is, with the listed names (no entry of its own).
      if (file.FRelation == relSameData || named.FRuns.empty()) {
        merge.FListed.push_back({std::move(named), file.FRelated});
      } else if (volumes.reader(file.FVolume)->checkChain(*file.FObject) == FileSystems::ccGuessed) {
        guessed.push_back(std::move(named));
      } else if (!file.FObject->isDeleted()) {
        merge.FLedger.addTrusted(named.FRuns);
        merge.FTrusted.push_back(std::move(named));
      } else {
        chainedDeleted.push_back(std::move(named));
      }
    }
    const std::vector<bool> stands = standAlone(chainedDeleted, merge.FLedger);
    const auto addEntry = [&](MergedScan::Named named, bool chained) {
      MergeLedger::Entry entry;
      entry.FRuns = named.FRuns;
      entry.FFamily = typeFamily(nameExtension(named.FObject->name() != nullptr ? named.FObject->name() : ""));
      entry.FKnowable = !entry.FFamily.empty() && known.count(entry.FFamily) != 0;
      entry.FChained = chained;
      entry.FLive = !named.FObject->isDeleted();
      entry.FModified = named.FObject->modifyTime().getUnixTimeUS();
      merge.FLedger.addEntry(std::move(entry));
      merge.FEntries.push_back(std::move(named));
    };
    for (std::size_t i = 0; i < chainedDeleted.size(); ++i) {
      if (!stands[i]) {
        addEntry(std::move(chainedDeleted[i]), true);
        continue;
      }
      merge.FLedger.addTrusted(chainedDeleted[i].FRuns);
      merge.FTrusted.push_back(std::move(chainedDeleted[i]));
    }
    for (MergedScan::Named& named : guessed) addEntry(std::move(named), false);
    std::unordered_map<const FileSystems::VolumeObject*, std::size_t> entryOf;
    for (std::size_t i = 0; i < merge.FEntries.size(); ++i) entryOf.emplace(merge.FEntries[i].FObject, i);
    for (MergedScan::Listed& listed : merge.FListed) {
      const auto kept = entryOf.find(listed.FKept);
      if (kept != entryOf.end()) listed.FEntry = static_cast<std::ptrdiff_t>(kept->second);
      listed.FKept = nullptr;
      listed.FNamed.FObject = nullptr;
    }
    for (MergedScan::Named& named : merge.FTrusted) named.FObject = nullptr;
    for (MergedScan::Named& named : merge.FEntries) named.FObject = nullptr;
    std::stable_sort(merge.FTrusted.begin(), merge.FTrusted.end(),
                     [](const MergedScan::Named& a, const MergedScan::Named& b) {
                       return a.FRuns.front().first < b.FRuns.front().first;
                     });
    merge.FTrustedStarts.reserve(merge.FTrusted.size());
    for (const MergedScan::Named& named : merge.FTrusted) merge.FTrustedStarts.push_back(named.FRuns.front().first);
    LOG_DEBUG << "Merged scan: " << merge.FTrusted.size() << " named files taken as they are, "
              << merge.FEntries.size() << " waiting for their content, " << merge.FListed.size()
              << " naming the data of another";
  }

  // The content pass; the hooks in takeRecognizedFiles lead every found file
  // through mergeRecognizedFile and hand the named files over behind it.
  struct Hooked {
    KorvexImpl& FEngine;
    std::uint32_t FUnit;
    ~Hooked() {
      FEngine.FMerge = nullptr;
      FEngine.FReassemblyUnit = FUnit;
      (void)FEngine.FContentAnalyzer.setKnownFileData(nullptr);
    }
  } hooked{*this, FReassemblyUnit};
  // Reassembly steps by the card's cluster size, which its own look at the
  // device's first sectors misses when the boot sector is lost; the file
  // systems found know it.
  if (!std::has_single_bit(hooked.FUnit)) {
    for (unsigned v = 0; v < volumes.volumeCount(); ++v) {
      const FileSystems::Volume* volume = volumes.volume(v);
      if (volume == nullptr) continue;
      const std::uint32_t cluster = volume->fileSystemInfo().BlockSize;
      if (std::has_single_bit(cluster) && cluster < clusterUnitBelow) FReassemblyUnit = cluster;
      break;
    }
  }
  // Every named file has what it is handed over with: the file systems'
  // objects (some 200 bytes a file) are let go before the content pass, and
  // their pages given back at once. The allocator would keep them for this
  // thread, while the found files' items, which fill memory from here on,
  // are made on the window's thread.
  volumes.reset();
  layout.reset();
  ::malloc_trim(0);
  FMerge = &merge;
  FProgressOffset = span;
  // Whatever the content scan or reassembly began inside the trusted files
  // would be their own data, which is dropped: only their first bytes are
  // looked at, for their type.
  auto known = std::make_shared<ContentRecognition::KnownFileData>();
  for (const MergedScan::Named& named : merge.FTrusted) {
    std::vector<Utils::Extent> runs;
    for (const auto& [first, length] : named.FRuns) {
      const std::uint64_t deviceEnd = Utils::satAdd(first, length);
      if (deviceEnd <= FBaseOffset) continue;
      const std::uint64_t begin = first > FBaseOffset ? first - FBaseOffset : 0;
      const std::uint64_t end = std::min(deviceEnd - FBaseOffset, FViewSize);
      if (begin < end) runs.emplace_back(begin, end);
    }
    known->add(runs);
  }
  if (const EResult set = FContentAnalyzer.setKnownFileData(std::move(known)); set != resOK) return set;
  result = doContentScan(view, cache);
  if (FCancelRequested) return stopResult();

  // What the content scan did not reach (it ended at a failure) is still
  // handed over: the file systems named it.
  offerNamedFilesBefore(~std::uint64_t{0});
  std::vector<std::size_t> unclaimed;
  const std::vector<MergeLedger::Verdict> verdicts = merge.FLedger.decide(unclaimed);
  std::vector<bool> overwritten(merge.FEntries.size(), false);
  for (const MergeLedger::Verdict& verdict : verdicts) overwritten[verdict.FEntry] = verdict.FState == rsOverwritten;
  for (const MergeLedger::Verdict& verdict : verdicts) {
    if (stopRequested()) break;
    MergedScan::Named& named = merge.FEntries[verdict.FEntry];
    if (FDeletedFilesOnly && verdict.FState == rsLive) continue;
    RecoveredFileInfoImpl::Named info = std::move(*named.FInfo);
    named.FInfo.reset();
    info.State = verdict.FState;
    if (verdict.FFound >= 0) info.ContentType = merge.FHeld[static_cast<std::size_t>(verdict.FFound)].fileType;
    std::uint64_t size = 0;
    for (const auto& run : verdict.FRuns) size += run.second;
    if (verdict.FState == rsOverwritten)
      LOG_DEBUG << "'" << info.Path << info.Name << "' was overwritten";
    (void)offerNamedFile(new RecoveredFileInfoImpl(std::move(info), size, verdict.FRuns), verdict.FRuns);
    while (FWriterThread->requestCount() >= maxOutstandingMergedWrites && !stopRequested()) {
      FWriterThread->waitForCompleted(1);
      collectCompletedRequests();
    }
    while (FPaused) standInPause();
  }
  // The second names of one file's data: listed, never written.
  for (MergedScan::Listed& listed : merge.FListed) {
    if (stopRequested()) break;
    RecoveredFileInfoImpl::Named info = std::move(*listed.FNamed.FInfo);
    listed.FNamed.FInfo.reset();
    if (listed.FEntry >= 0 && overwritten[static_cast<std::size_t>(listed.FEntry)]) info.State = rsOverwritten;
    if (FDeletedFilesOnly && info.State == rsLive) continue;
    (void)offerNamedFile(new RecoveredFileInfoImpl(std::move(info), listed.FNamed.FSize, listed.FNamed.FRuns),
                         listed.FNamed.FRuns);
    while (FPaused) standInPause();
  }
  // The content files held for entries that were not theirs.
  for (const std::size_t held : unclaimed) {
    if (stopRequested()) break;
    const ContentRecognition::RecognizedFile& file = merge.FHeld[held];
    if (isFileTypeEnabled(file.fileType) && FEventHandler.load() != nullptr) handleRecognizedFile(file);
    while (FWriterThread->requestCount() >= maxOutstandingMergedWrites && !stopRequested()) {
      FWriterThread->waitForCompleted(1);
      collectCompletedRequests();
    }
    while (FPaused) standInPause();
  }
  if (stopRequested()) return stopResult();
  return result;
}

void KorvexImpl::mergeRecognizedFile(const ContentRecognition::RecognizedFile& file) {
  MergedScan& merge = *FMerge;
  // The device runs the file would be written from, as handleRecognizedFile
  // cuts them.
  MergeLedger::Found found;
  for (const Utils::Extent& extent : file.extents) {
    const std::uint64_t end = std::min(extent.end(), FViewSize);
    if (extent.begin() < end) found.FRuns.emplace_back(extent.begin() + FBaseOffset, end - extent.begin());
  }
  if (found.FRuns.empty()) return;
  found.FFamily = fileTypeFamily(file.fileType);
  std::size_t held = 0;
  switch (merge.FLedger.route(found, &held)) {
    case MergeLedger::mrDrop: {
      // The named file's own data: its type is what the content scan found
      // at its first byte.
      const std::uint64_t first = found.FRuns.front().first;
      const auto start = std::lower_bound(merge.FTrustedStarts.begin(), merge.FTrustedStarts.end(), first);
      if (start == merge.FTrustedStarts.end() || *start != first) return;
      MergedScan::Named& named = merge.FTrusted[static_cast<std::size_t>(start - merge.FTrustedStarts.begin())];
      if (named.FContentType == FileInf::ftUnknown) named.FContentType = file.fileType;
      return;
    }
    case MergeLedger::mrHold:
      if (merge.FHeld.size() <= held) merge.FHeld.resize(held + 1);
      merge.FHeld[held] = file;
      return;
    case MergeLedger::mrOffer:
      if (!isFileTypeEnabled(file.fileType)) {
        LOG_DEBUG << "Ignoring file of type " << FileInf::fileTypeName(file.fileType) << " - not enabled";
        return;
      }
      if (!FCancelRequested && FEventHandler.load() != nullptr) handleRecognizedFile(file);
      return;
  }
}

std::uint64_t KorvexImpl::nextNamedFileStart() const {
  const MergedScan& merge = *FMerge;
  if (merge.FNextTrusted >= merge.FTrusted.size()) return ~std::uint64_t{0};
  const std::uint64_t start = merge.FTrusted[merge.FNextTrusted].FRuns.front().first;
  return start > FBaseOffset ? start - FBaseOffset : 0;
}

void KorvexImpl::offerNamedFilesBefore(std::uint64_t position) {
  MergedScan& merge = *FMerge;
  const std::uint64_t reached = position > ~std::uint64_t{0} - FBaseOffset ? ~std::uint64_t{0} : position + FBaseOffset;
  while (merge.FNextTrusted < merge.FTrusted.size() && !stopRequested()) {
    MergedScan::Named& named = merge.FTrusted[merge.FNextTrusted];
    const std::uint64_t start = named.FRuns.front().first;
    const std::uint64_t lag = std::min(named.FSize, namedOfferLag);
    if (reached != ~std::uint64_t{0} && (reached < start || reached - start < lag)) return;
    ++merge.FNextTrusted;
    // Past this point nothing reads the runs again.
    const DeviceRuns runs = std::exchange(named.FRuns, {});
    const std::unique_ptr<RecoveredFileInfoImpl::Named> taken = std::move(named.FInfo);
    if (FDeletedFilesOnly && taken->State != rsDeleted) continue;
    RecoveredFileInfoImpl::Named info = std::move(*taken);
    info.ContentType = named.FContentType;
    (void)offerNamedFile(new RecoveredFileInfoImpl(std::move(info), named.FSize, runs), runs);
    while (FWriterThread->requestCount() >= maxOutstandingMergedWrites && !stopRequested()) {
      FWriterThread->waitForCompleted(1);
      collectCompletedRequests();
    }
  }
}

}  // namespace VX
