// The merged scan: the file systems of the device first (names, folders,
// exact sizes, chains), then the content scan with reassembly over the whole
// device, over the one read cache and writer thread, as one result. Files a
// file system vouches for are handed over as the content scan passes them;
// the content scan's files inside them are theirs and not listed again;
// deleted entries whose data is a guess wait for what the content scan finds
// at their first byte (MergeLedger decides). When the quick layout search
// finds no file system, the full one runs beside the content pass, over its
// reads (LayoutSearchAlongside.h), and the passes run again only when it
// finds one.
#include "Engine/Scan.h"

#include "BlockIO/BlockReaderCacheNew.h"
#include "ContentAnalysis/ContentType.h"
#include "ContentAnalysis/KnownFileData.h"
#include "Engine/FileSystemFiles.h"
#include "Engine/FileSystemPassView.h"
#include "Engine/LayoutSearchAlongside.h"
#include "Engine/MergeLedger.h"
#include "Engine/MergedScan.h"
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
#include <utility>

namespace VX {

using namespace ErrorCodes;

namespace {

constexpr std::uint32_t namedPendingReserve = 16;
// Files in hand at once, and one more for each copier beside the writer.
constexpr std::uint32_t maxOutstandingMergedWrites = 5;
// A named file is handed over this far behind its first byte (or behind its
// end, when that comes first): by then the content scan has told what it
// found there, and the cache, which keeps 64 MiB behind the scan, still holds
// the file's first chunks for the writer.
constexpr std::uint64_t namedOfferLag = 0x2000000;

}  // namespace

EResult Scan::doMergedScan(Utils::DataView& view, DeviceUtils::BlockReaderCacheNew& cache) {
  restartRateClock();
  FProgressOffset = 0;
  FWriterThread->setMaxPendingRequests(namedPendingReserve);
  // Each pass reads the device once: the file-system pass takes the first
  // half of the progress, the content pass the second.
  const std::uint64_t span = std::max<std::uint64_t>(FViewSize, 1);
  FMerge = std::make_unique<MergedScan>();
  // The full layout search may go beside the content pass when that pass
  // reads the device in order on one thread.
  FDeferral = std::make_unique<LayoutSearchDeferral>();
  FDeferral->FAllowed = !scansInRanges(view);
  EResult taken = takeFileSystems(view, cache, span);
  if (taken != resOK) return taken;
  if (FDeferral->FSearch) {
    EResult result = resOK;
    if (scanWithLayoutAlongside(view, cache, result)) return result;
    // A file system after all: the passes as they run without the search
    // beside, on its answer.
    (void)FContentAnalyzer.endScan();  // resInactive when the analysis ended already
    (void)FContentAnalyzer.setKnownFileData(nullptr);
    FMerge = std::make_unique<MergedScan>();
    FProgressOffset = 0;
    restartRateClock();
    taken = takeFileSystems(view, cache, span);
    if (taken != resOK) return taken;
  }
  FProgressOffset = span;
  // Whatever the content scan or reassembly began inside the trusted files
  // would be their own data, which is dropped: only their first bytes are
  // looked at, for their type.
  const EResult known = FContentAnalyzer.setKnownFileData(FMerge->knownData(FBaseOffset, FViewSize));
  if (known != resOK) return known;
  const EResult result = doContentScan(view, cache);
  if (FCancelRequested) return stopResult();
  offerJudgedFiles();
  if (stopRequested()) return stopResult();
  return result;
}

EResult Scan::takeFileSystems(Utils::DataView& scanView, DeviceUtils::BlockReaderCacheNew& cache, std::uint64_t span) {
  {
    // Folders spread through the device are read in small chunks, not in
    // the content pass's, which would read the device whole first.
    std::unique_ptr<FileSystemPassView> passView = fileSystemPassView();
    Utils::DataView& view = passView ? *passView : scanView;
    struct Close {
      Scan& FScan;
      std::unique_ptr<FileSystemPassView>& FView;
      ~Close() { FScan.closeFileSystemPassView(std::move(FView)); }
    } close{*this, passView};
    FileSystems::LayoutAnalyzer layout(&view);
    FileSystems::VolumeAnalyzer volumes(&view);
    // The file-system pass reads each chunk about once, as a file-system scan
    // does: with the content scan's whole cache it only filled it with chunks
    // nobody reads again, and the cache keeps the buffers it once took.
    cache.setMaxMemory(fileSystemCacheLimit(cache));
    const EResult analyzed = analyzeFileSystems(view, layout, volumes, span, 2 * span);
    cache.setMaxMemory(FSettings.FCacheMemoryLimit);
    if (analyzed != resOK) return analyzed;
    if (volumes.fileSystemCount() != 0) takeNamedFiles(view, volumes);
    takeClusterUnit(volumes);
    // Every named file has what it is handed over with: the file systems'
    // objects (some 200 bytes a file) are let go before the content pass,
    // and their pages given back at once. The allocator would keep them for
    // this thread, while the found files' items, which fill memory from here
    // on, are made on the window's thread.
  }
  ::malloc_trim(0);
  return resOK;
}

bool Scan::scanWithLayoutAlongside(Utils::DataView& view, DeviceUtils::BlockReaderCacheNew& cache, EResult& result) {
  LayoutSearchDeferral& deferral = *FDeferral;
  // No file system yet: the content pass is the whole scan's progress.
  FProgressOffset = 0;
  result = FContentAnalyzer.setKnownFileData(FMerge->knownData(FBaseOffset, FViewSize));
  if (result == resOK) result = doContentScan(view, cache);
  const EResult searched = deferral.FSearch->finish();
  std::vector<FileSystems::FileSystemInfo> found = deferral.FSearch->fileSystems();
  deferral.FSearch.reset();
  if (FCancelRequested) {
    result = stopResult();
    return true;
  }
  if (!deferral.FGaveUp && (found.empty() || searched != resOK)) {
    // What the content pass found is all there is: the held files go out now,
    // read again where they lie.
    LOG_INFO << "The full layout search beside the content pass found no file system; " << deferral.FHeld.size()
             << " files held for its answer are offered";
    for (const ContentRecognition::RecognizedFile& file : deferral.FHeld) {
      if (stopRequested()) break;
      takeRecognizedFile(file);
      waitForMergedWrites();
      while (FPaused) standInPause();
    }
    deferral.FHeld = {};
    offerJudgedFiles();
    if (stopRequested()) result = stopResult();
    else if (result == resOK) result = searched;
    return true;
  }
  LOG_INFO << "The full layout search beside the content pass found " << found.size() << " file systems"
           << (deferral.FGaveUp ? " (or too many files waited for its answer)" : "")
           << "; the passes run again, " << deferral.FOffered.size() << " files offered already";
  deferral.FHeld = {};
  deferral.FFound = std::move(found);
  std::sort(deferral.FOffered.begin(), deferral.FOffered.end());
  deferral.FSkipOffered = true;
  return false;
}

std::set<std::string> Scan::enabledTypeFamilies() const {
  std::set<std::string> known;
  for (unsigned i = 0; i < FContentAnalyzer.contentTypeCount(); ++i) {
    const ContentRecognition::ContentType* type = FContentAnalyzer.contentType(i);
    bool enabled = false;
    for (unsigned j = 0; j < type->fileTypeCount() && !enabled; ++j) enabled = FHost.isFileTypeEnabled(type->fileType(j));
    if (!enabled) continue;
    for (unsigned j = 0; j < type->fileTypeCount(); ++j) known.insert(fileTypeFamily(type->fileType(j)));
  }
  return known;
}

void Scan::takeNamedFiles(Utils::DataView& view, FileSystems::VolumeAnalyzer& volumes) {
  MergedScan& merge = *FMerge;
  {
    std::vector<std::string> labels = volumeLabels(view, volumes);
    for (std::uint32_t v = 0; v < labels.size(); ++v) {
      if (volumes.volume(v) == nullptr) continue;  // no files of its own
      const FileSystems::FileSystemInfo& fileSystem = volumes.volume(v)->fileSystemInfo();
      merge.FDescriptions.setVolume(v, FileSystems::fileSystemName(fileSystem.FileSystem), std::move(labels[v]),
                                    volumeByteOffset(fileSystem));
    }
  }
  // Only what the take reads of the listing, 24 bytes a file of its 56: the
  // listing lives until the hand-over's lists are full, with the file
  // systems' objects, which is the scan's peak of memory.
  struct TakenFile {
    const FileSystems::VolumeObject* FObject;
    const FileSystems::VolumeObject* FRelated;
    std::uint32_t FVolume;
    ERelation FRelation;
  };
  std::vector<TakenFile> files;
  {
    std::vector<FileSystemFile> listing;
    listFileSystemFiles(volumes, false, listing);
    files.reserve(listing.size());
    for (const FileSystemFile& file : listing)
      files.push_back({file.FObject, file.FRelated, file.FVolume, file.FRelation});
  }
  std::vector<MergedScan::Named> chainedDeleted;
  std::vector<MergedScan::Named> guessed;
  // Room for every file at once: grown by doubling, a million files' lists
  // were copied at the peak and kept up to twice the room.
  merge.FRunPool.reserve(files.size());
  merge.FDescriptions.reserve(files.size());
  DeviceRuns runs;
  for (const TakenFile& file : files) {
    const FileSystems::FileSystemInfo& fileSystem = volumes.volume(file.FVolume)->fileSystemInfo();
    MergedScan::Named named;
    named.FObject = file.FObject;
    named.FSize = recoverableExtents(fileSystem, *file.FObject, runs);
    merge.keepRuns(named, runs);
    std::shared_ptr<const NamedFileContent> content;
    if (!file.FObject->isEncrypted()) content = namedContent(fileSystem, *file.FObject);
    named.FDescription = merge.FDescriptions.add(*file.FObject, file.FVolume, file.FRelation, file.FRelated,
                                                 std::move(content));
    // No byte on the device (resident, holes only): nothing to merge; handed
    // over at the end as it is, with the listed names (no entry of its own).
    if (file.FRelation == relSameData || runs.empty()) {
      merge.FListed.push_back({std::move(named), file.FRelated});
    } else if (volumes.reader(file.FVolume)->checkChain(*file.FObject) == FileSystems::ccGuessed) {
      guessed.push_back(std::move(named));
    } else if (!file.FObject->isDeleted()) {
      merge.FLedger.addTrusted(runs);
      merge.FTrusted.push_back(std::move(named));
    } else {
      chainedDeleted.push_back(std::move(named));
    }
  }
  files = {};
  merge.settle(std::move(chainedDeleted), std::move(guessed), enabledTypeFamilies());
  LOG_DEBUG << "Merged scan: " << merge.FTrusted.size() << " named files taken as they are, "
            << merge.FEntries.size() << " waiting for their content, " << merge.FListed.size()
            << " naming the data of another";
}

void Scan::offerJudgedFiles() {
  MergedScan& merge = *FMerge;
  // What the content scan did not reach (it ended at a failure) is still
  // handed over: the file systems named it.
  offerNamedFilesBefore(~std::uint64_t{0});
  std::vector<std::size_t> unclaimed;
  offerLedgerEntries(merge.FLedger.decide(unclaimed));
  offerSecondNames();
  offerUnclaimedFiles(unclaimed);
}

void Scan::offerJudgedEntriesBefore(std::uint64_t frontier) {
  if (FMerge->FLedger.entryCount() == 0 || stopRequested()) return;
  offerLedgerEntries(FMerge->FLedger.decideBefore(Utils::satAdd(frontier, FBaseOffset)));
}

void Scan::offerLedgerEntries(const std::vector<MergeLedger::Verdict>& verdicts) {
  MergedScan& merge = *FMerge;
  merge.FOverwritten.resize(merge.FEntries.size(), false);
  for (const MergeLedger::Verdict& verdict : verdicts) merge.FOverwritten[verdict.FEntry] = verdict.FState == rsOverwritten;
  for (const MergeLedger::Verdict& verdict : verdicts) {
    if (stopRequested()) break;
    MergedScan::Named& named = merge.FEntries[verdict.FEntry];
    if (FSettings.FDeletedFilesOnly && verdict.FState == rsLive) continue;
    RecoveredFileInfoImpl::Named info = merge.FDescriptions.take(named.FDescription);
    info.State = verdict.FState;
    if (verdict.FFound >= 0) info.ContentType = merge.FHeld[static_cast<std::size_t>(verdict.FFound)].fileType;
    std::uint64_t size = 0;
    for (const auto& run : verdict.FRuns) size += run.second;
    if (verdict.FState == rsOverwritten)
      LOG_DEBUG << "'" << info.Path << info.Name << "' was overwritten";
    (void)offerNamedFile(new RecoveredFileInfoImpl(std::move(info), size, verdict.FRuns), verdict.FRuns);
    waitForMergedWrites();
    while (FPaused) standInPause();
  }
}

void Scan::offerSecondNames() {
  // The second names of one file's data: listed, never written.
  const std::vector<bool>& overwritten = FMerge->FOverwritten;
  for (MergedScan::Listed& listed : FMerge->FListed) {
    if (stopRequested()) break;
    RecoveredFileInfoImpl::Named info = FMerge->FDescriptions.take(listed.FNamed.FDescription);
    if (listed.FEntry >= 0 && static_cast<std::size_t>(listed.FEntry) < overwritten.size() &&
        overwritten[static_cast<std::size_t>(listed.FEntry)])
      info.State = rsOverwritten;
    if (FSettings.FDeletedFilesOnly && info.State == rsLive) continue;
    const DeviceRuns runs = FMerge->runsOf(listed.FNamed);
    (void)offerNamedFile(new RecoveredFileInfoImpl(std::move(info), listed.FNamed.FSize, runs), runs);
    while (FPaused) standInPause();
  }
}

void Scan::offerUnclaimedFiles(const std::vector<std::size_t>& unclaimed) {
  // The content files held for entries that were not theirs.
  for (const std::size_t held : unclaimed) {
    if (stopRequested()) break;
    const ContentRecognition::RecognizedFile& file = FMerge->FHeld[held];
    if (FHost.isFileTypeEnabled(file.fileType) && FHost.getEventHandler() != nullptr) handleRecognizedFile(file);
    waitForMergedWrites();
    while (FPaused) standInPause();
  }
}

void Scan::waitForMergedWrites() {
  while (FWriterThread->requestCount() >= maxOutstandingMergedWrites + FWriterThread->copyingThreads() - 1 &&
         !stopRequested()) {
    FWriterThread->waitForCompleted(1);
    collectCompletedRequests();
  }
}

void Scan::mergeRecognizedFile(const ContentRecognition::RecognizedFile& file) {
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
      if (!FHost.isFileTypeEnabled(file.fileType)) {
        LOG_DEBUG << "Ignoring file of type " << FileInf::fileTypeName(file.fileType) << " - not enabled";
        return;
      }
      if (!FCancelRequested && FHost.getEventHandler() != nullptr) handleRecognizedFile(file);
      return;
  }
}

void Scan::offerNamedFilesBefore(std::uint64_t position) {
  MergedScan& merge = *FMerge;
  const std::uint64_t reached = Utils::satAdd(position, FBaseOffset);
  while (!merge.FTrusted.empty() && !stopRequested()) {
    const MergedScan::Named& next = merge.FTrusted.front();
    const std::uint64_t start = merge.firstByte(next);
    const std::uint64_t lag = std::min(next.FSize, namedOfferLag);
    if (reached != ~std::uint64_t{0} && (reached < start || reached - start < lag)) return;
    // Past this point nothing reads the runs again, and what the content scan
    // finds at its first byte later is no longer looked up.
    const MergedScan::Named named = merge.popTrusted();
    const DeviceRuns runs = merge.runsOf(named);
    if (FSettings.FDeletedFilesOnly && merge.FDescriptions.state(named.FDescription) != rsDeleted) continue;
    RecoveredFileInfoImpl::Named info = merge.FDescriptions.take(named.FDescription);
    info.ContentType = named.FContentType;
    (void)offerNamedFile(new RecoveredFileInfoImpl(std::move(info), named.FSize, runs), runs);
    waitForMergedWrites();
  }
}

}  // namespace VX
