// The file-system scan: the layout analysis finds the FAT and exFAT file
// systems of the device, the volume analysis walks their directories (deleted
// entries included) through each one's FileSystemReader, and every file with data goes to the writer thread in the
// order of its first byte on the device, with its name, folder path, deleted
// flag and modification time. Also the quick count of file systems outside a
// scan.
#include "Engine/Scan.h"

#include "BlockIO/BlockReaderCacheNew.h"
#include "Engine/DamagedVolumes.h"
#include "Engine/EventHandler.h"
#include "Engine/FileSystemFiles.h"
#include "Engine/FileSystemPassView.h"
#include "Engine/FileWriter.h"
#include "Engine/LayoutSearchAlongside.h"
#include "Engine/MergeLedger.h"
#include "Engine/NamedFileContent.h"
#include "Engine/RecoveredFileInfo.h"
#include "Engine/RecoveredFileInfoImpl.h"
#include "Engine/ScanDataView.h"
#include "Engine/UnreadableReport.h"
#include "Engine/WriterThread.h"
#include "FileSystems/FileSystemReader.h"
#include "FileSystems/LayoutAnalyzer.h"
#include "FileSystems/Volume/VolumeAnalyzer.h"
#include "FileSystems/Volume/VolumeImpl.h"
#include "FileSystems/Volume/VolumeObject.h"
#include "Foundation/Log.h"
#include "Foundation/MutexLock.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace VX {

using namespace ErrorCodes;

namespace {

constexpr std::uint64_t phaseLength = 100000;
constexpr std::uint64_t scanProgressEnd = 3 * phaseLength;
constexpr std::uint32_t fileSystemPendingReserve = 16;
// Files in hand at once, and one more for each copier beside the writer.
constexpr std::uint32_t maxOutstandingFileSystemWrites = 5;
// The file-system pass's small chunks (FileSystemPassView.h): a folder's
// cluster costs a read of this much (a full 1 GiB card's 2,473 folder
// clusters lie in 925 of them, 58 MiB, against 830 of 1 MiB).
constexpr std::uint32_t fileSystemPassChunk = 0x10000;

// The layout analyzer's options per level: modes and search windows; the
// sector analysers 1 to 5, 7, 8, 9 and 11 are switched on at every level,
// the two exFAT ones (6 and 10) keep their default (on).
struct LayoutLevel {
  std::uint64_t mode;
  std::uint64_t initialSectors;
  std::uint64_t sectorsAfterFileSystem;
};
constexpr LayoutLevel layoutLevels[] = {{0, 1, 1}, {1, 4096, 4096}, {2, 0, 0}};
constexpr LayoutLevel detectionLevel = {0, 1, 1};

// The volume analyzer's options per level: the sector set SR, the data area,
// the option passed on.
struct VolumeLevel {
  std::uint64_t sectorSet;
  std::uint64_t dataArea;
  std::uint64_t passedOn;
};
constexpr VolumeLevel volumeLevels[] = {{0, 0, 0}, {0, 1, 1}, {1, 1, 1}};

void configureLayout(FileSystems::LayoutAnalyzer& analyzer, const LayoutLevel& level) {
  using namespace FileSystems;
  for (const ELayoutAnalyzerOption option : {laoMBR, laoScheme2, laoFAT12BootSector, laoFAT16BootSector,
                                             laoFAT32BootSector, laoFAT12Table, laoFAT16Table, laoFAT32Table,
                                             laoFATDirectory})
    analyzer.setOption(option, 1);
  // NTFS too: the writer makes what it stores unlike FAT (NamedFileContent).
  analyzer.setOption(laoNTFSBootSector, 1);
  analyzer.setOption(laoMode, level.mode);
  analyzer.setOption(laoInitialSectors, level.initialSectors);
  analyzer.setOption(laoSectorsAfterFileSystem, level.sectorsAfterFileSystem);
}

// Where `current` of `end` lies in a phase of phaseLength, from `phaseStart`.
// A device under one sector has an end of 0: nothing to divide by, and
// nothing left to do in that phase either.
std::uint64_t phaseProgress(std::uint64_t current, std::uint64_t end, std::uint64_t phaseStart) {
  if (end == 0) return phaseStart + phaseLength;
  const auto scaled = static_cast<unsigned __int128>(std::min(current, end)) * phaseLength / end;
  return phaseStart + static_cast<std::uint64_t>(scaled);
}

}  // namespace

EResult Scan::analyzeFileSystems(Utils::DataView& view, FileSystems::LayoutAnalyzer& layout,
                                       FileSystems::VolumeAnalyzer& volumes, std::uint64_t span, std::uint64_t end) {
  // Progress never goes back: a full search after a walk of damaged volumes
  // runs below what was reported.
  std::uint64_t reported = 0;
  const auto report = [&](std::uint64_t current, std::uint64_t phaseEnd, std::uint64_t phase) {
    const std::uint64_t position = phaseProgress(current, phaseEnd, phase * phaseLength);
    reported = std::max(reported,
                        static_cast<std::uint64_t>(static_cast<unsigned __int128>(position) * span / (2 * phaseLength)));
    updateProgress(reported, end);
  };
  report(0, 1, 0);
  if (FSettings.FLayoutAnalysisLevel > 2) {
    LOG_DEBUG << "Layout analysis level " << FSettings.FLayoutAnalysisLevel << " out of range";
    return resInvalidConfiguration;
  }
  // A quick search that may be followed by the full one reports nothing:
  // the full one's progress then runs through the phase from its start.
  const bool mayWiden = FSettings.FFullLayoutSearchWhenNeeded && FSettings.FLayoutAnalysisLevel < 2;
  configureLayout(layout, layoutLevels[FSettings.FLayoutAnalysisLevel]);
  EResult result = layout.prepare();
  if (result != resOK) return result;

  // Phase 1: the layout. `budget`: steady-clock time the walk may take
  // before it ends with what it has seen (none: no bound).
  const auto walkLayout = [&](bool reporting, std::optional<std::chrono::steady_clock::duration> budget) {
    std::chrono::steady_clock::duration spent{};
    while (layout.state() == FileSystems::lasRunning) {
      if (FPaused) {
        standInPause();
        continue;
      }
      const auto before = std::chrono::steady_clock::now();
      EResult stepped = layout.step();
      spent += std::chrono::steady_clock::now() - before;
      if (stopRequested()) stepped = stopResult();
      if (stepped != resOK) return stepped;
      if (budget && spent >= *budget) {
        LOG_WARNING << "The full layout search ends at sector " << layout.currentProgress() << " of "
                    << layout.endProgress() << ": its time bound of " << FSettings.FFullLayoutSearchSeconds << " s is spent";
        layout.finishEarly();
        budget.reset();
      }
      if (reporting) report(layout.currentProgress(), layout.endProgress(), 0);
    }
    return resOK;
  };
  const auto fileSystemsFound = [&] {
    std::vector<FileSystems::FileSystemInfo> found;
    for (unsigned i = 0; i < layout.fileSystemCount(); ++i) found.push_back(layout.fileSystemInfo(i));
    return found;
  };
  // The full search, within its time bound; what it found.
  const auto searchFully = [&](std::vector<FileSystems::FileSystemInfo>& found) {
    layout.reset();
    configureLayout(layout, layoutLevels[2]);
    EResult searched = layout.prepare();
    if (searched == resOK) searched = walkLayout(true, std::chrono::seconds(FSettings.FFullLayoutSearchSeconds));
    if (searched == resOK) found = fileSystemsFound();
    return searched;
  };
  result = walkLayout(!mayWiden, std::nullopt);
  if (result != resOK) return result;
  std::vector<FileSystems::FileSystemInfo> quick = fileSystemsFound();
  bool widened = false;
  if (mayWiden && quick.empty()) {
    if (FDeferral != nullptr && FDeferral->FFound) {
      // Searched alongside the content pass already: its answer.
      quick = *FDeferral->FFound;
    } else if (FDeferral != nullptr && FDeferral->FAllowed && (FDeferral->FSearch = startLayoutSearchAlongside())) {
      LOG_INFO << "The quick layout search found no file system; the full search runs beside the content pass "
               << "(at most " << FSettings.FFullLayoutSearchSeconds << " s)";
      return resOK;
    } else {
      LOG_INFO << "The quick layout search found no file system; the full search runs (at most "
               << FSettings.FFullLayoutSearchSeconds << " s)";
      result = searchFully(quick);
      if (result != resOK) return result;
    }
    widened = true;
  }
  if (quick.empty()) {
    LOG_DEBUG << "No file system found";
    return resOK;
  }

  // Phase 2: the directories of every file system.
  if (FSettings.FVolumeAnalysisLevel > 2) {
    LOG_DEBUG << "Volume analysis level " << FSettings.FVolumeAnalysisLevel << " out of range";
    return resInvalidConfiguration;
  }
  const VolumeLevel& level = volumeLevels[FSettings.FVolumeAnalysisLevel];
  const auto walkVolumes = [&](const std::vector<FileSystems::FileSystemInfo>& fileSystems) {
    volumes.reset();
    // setOption takes any index and always answers resOK.
    (void)volumes.setOption(FileSystems::vaoSectorSet, level.sectorSet);
    (void)volumes.setOption(FileSystems::vaoDataArea, level.dataArea);
    (void)volumes.setOption(FileSystems::vaoPassedOn, level.passedOn);
    for (const FileSystems::FileSystemInfo& info : fileSystems)
      if (const EResult added = volumes.addFileSystem(info); added != resOK) return added;
    EResult walked = volumes.prepare();
    while (walked == resOK && volumes.state() == 1) {
      if (FPaused) {
        standInPause();
        continue;
      }
      walked = volumes.step();
      if (stopRequested()) walked = stopResult();
      if (walked == resOK) report(volumes.currentProgress(), volumes.endProgress(), 1);
    }
    return walked;
  };
  result = walkVolumes(quick);
  if (result != resOK) return result;
  if (mayWiden && !widened) {
    // A damaged volume beside sound ones: the full search may rebuild it.
    // The quick search's sound volumes are kept as they are.
    const std::vector<std::uint64_t> missing = partitionsWithoutFileSystem(view, quick);
    const std::vector<unsigned> damaged = damagedVolumes(volumes);
    if (!missing.empty() || !damaged.empty()) {
      for (const std::uint64_t sector : missing)
        LOG_INFO << "The partition at sector " << sector << " holds no file system the quick search could read";
      for (const unsigned v : damaged)
        LOG_INFO << "The " << FileSystems::fileSystemName(quick[v].FileSystem) << " volume at sector "
                 << quick[v].FirstSector << " is damaged: "
                 << (volumes.volume(v) == nullptr ? "no reader could open it" : "its root folder could not be read");
      LOG_INFO << "The quick layout search found a damaged volume; the full search runs (at most "
               << FSettings.FFullLayoutSearchSeconds << " s)";
      std::vector<FileSystems::FileSystemInfo> full;
      result = searchFully(full);
      if (result != resOK) return result;
      const std::vector<FileSystems::FileSystemInfo> merged = mergeLayoutSearches(quick, damaged, full);
      LOG_INFO << "The full layout search found " << full.size() << " file systems; " << merged.size()
               << " are taken with the quick search's " << quick.size();
      if (merged.size() != quick.size() || !damaged.empty()) {
        result = walkVolumes(merged);
        if (result != resOK) return result;
      }
    }
  }
  FileSystems::LostFolderNote lost;
  for (unsigned v = 0; v < volumes.volumeCount(); ++v) {
    const FileSystems::Volume* volume = volumes.volume(v);
    if (volume == nullptr) continue;
    const FileSystems::LostFolderNote& note = volume->lostFolderNote();
    lost.Stopped = lost.Stopped || note.Stopped;
    lost.Folders += note.Folders;
    lost.Entries += note.Entries;
    lost.Duplicates += note.Duplicates;
    lost.Outside += note.Outside;
    lost.Implausible += note.Implausible;
  }
  FHost.setLostFolderNote(lost);
  return resOK;
}

std::unique_ptr<LayoutSearchAlongside> Scan::startLayoutSearchAlongside() {
  std::shared_ptr<ScanDataView> scanView;
  {
    std::lock_guard<std::mutex> lock(FHandlesMutex);
    scanView = FView;
  }
  if (scanView == nullptr) return nullptr;
  // A view of its own: the search's pointers into a segment must not be
  // moved by the content pass's reads.
  std::shared_ptr<ScanDataView> own = scanView->sibling(false);
  auto layout = std::make_unique<FileSystems::LayoutAnalyzer>(own.get());
  configureLayout(*layout, layoutLevels[2]);
  if (layout->prepare() != resOK) return nullptr;
  auto search = std::make_unique<LayoutSearchAlongside>(std::move(own), std::move(layout),
                                                        std::chrono::seconds(FSettings.FFullLayoutSearchSeconds),
                                                        [this] { return stopRequested(); });
  search->start();
  return search;
}

std::unique_ptr<FileSystemPassView> Scan::fileSystemPassView() {
  std::shared_ptr<ScanDataView> scanView;
  {
    std::lock_guard<std::mutex> lock(FHandlesMutex);
    scanView = FView;
  }
  const std::shared_ptr<Utils::BlockReader> reader = FRangeReader;
  if (scanView == nullptr || reader == nullptr || reader->blockSize() == 0) return nullptr;
  const std::uint32_t unit = reader->blockSize();
  const std::uint32_t chunk = unit >= fileSystemPassChunk ? unit : fileSystemPassChunk / unit * unit;
  auto cache = std::make_shared<DeviceUtils::BlockReaderCacheNew>(reader, chunk);
  cache->setMaxMemory(fileSystemCacheLimit(*cache));
  cache->setMaxReadAheadBytes(0);
  cache->setReadCompletionHandler(this);
  cache->setDefectHandler(this);
  std::shared_ptr<ScanDataView> small = scanView->over(cache);
  return std::make_unique<FileSystemPassView>(scanView->sibling(false), std::move(small), std::move(cache));
}

void Scan::closeFileSystemPassView(std::unique_ptr<FileSystemPassView> view) {
  if (view == nullptr) return;
  deliverCacheReports(view->cache());
  view.reset();
}

EResult Scan::doFileSystemScan(Utils::DataView& view) {
  restartRateClock();
  FWriterThread->setMaxPendingRequests(fileSystemPendingReserve);

  // The scan's view (not FileSystemPassView): the files are handed over
  // right after the walk, and those the cache holds by then are copied from
  // it at once (a photo's thumbnail kept from those bytes).
  FileSystems::LayoutAnalyzer layout(&view);
  FileSystems::VolumeAnalyzer volumes(&view);
  EResult result = analyzeFileSystems(view, layout, volumes, 2 * phaseLength, scanProgressEnd);
  if (result != resOK) return result;
  if (volumes.fileSystemCount() == 0) {
    finishFileSystemProgress();
    return resOK;
  }
  std::vector<FileSystemFile> files;
  // What the files write stays within a bound tied to the device
  // (OutputBound.h, offerNamedFile): a file system of damaged entries can
  // name its data many times over, in pieces no duplicate test catches.
  // Files past the bound, in device order, are skipped.
  std::uint64_t total = listFileSystemFiles(volumes, FSettings.FDeletedFilesOnly, files);
  DeviceRuns extents;
  LOG_DEBUG << "Handing over " << files.size() << " files of " << total << " bytes";
  const std::vector<std::string> labels = volumeLabels(view, volumes);

  // Phase 3: the hand-over.
  for (const FileSystemFile& file : files) {
    const FileSystems::FileSystemInfo& fileSystem = volumes.volume(file.FVolume)->fileSystemInfo();
    const std::uint64_t size = recoverableExtents(fileSystem, *file.FObject, extents);
    RecoveredFileInfoImpl::Named named = namedFileInfo(*file.FObject, file.FVolume, fileSystem, labels[file.FVolume]);
    if (!named.Encrypted) named.Content = namedContent(fileSystem, *file.FObject);
    describeRelation(file, named);
    if (file.FOverwritten) named.State = rsOverwritten;
    auto* info = new RecoveredFileInfoImpl(std::move(named), size, extents);
    // A name of another's data writes nothing and was never in the total.
    if (!offerNamedFile(info, extents) && file.FRelation != relSameData && !file.FOverwritten)
      total -= std::min(total, size);
    while (FWriterThread->requestCount() >= maxOutstandingFileSystemWrites + FWriterThread->copyingThreads() - 1) {
      FWriterThread->waitForCompleted(1);
      collectCompletedRequests();
    }
    while (FPaused) {
      standInPause();
    }
    updateProgress(phaseProgress(FCompletedBytes, total, 2 * phaseLength), scanProgressEnd);
    if (FCancelRequested) {
      LOG_DEBUG << "Cancel detected";
      return resCancelled;
    }
    if (FFailed) return FFailureResult;
  }
  // The progress reaches its end when the last file is written, not when it
  // was queued.
  while (FWriterThread->requestCount() > 0 && !stopRequested()) {
    FWriterThread->waitForCompleted(20);
    collectCompletedRequests();
    updateProgress(phaseProgress(FCompletedBytes, total, 2 * phaseLength), scanProgressEnd);
  }
  if (stopRequested()) return stopResult();
  volumes.reset();
  layout.reset();
  finishFileSystemProgress();
  return resOK;
}

void Scan::finishFileSystemProgress() {
  {
    Threads::MutexLock lock(FProgressMutex);
    FForceReport = true;
  }
  updateProgress(scanProgressEnd, scanProgressEnd);
}

bool Scan::offerNamedFile(RecoveredFileInfoImpl* record, const DeviceRuns& extents) {
  // Taken now: once queued, the record is the writer's.
  const std::string shownName = std::string(record->getPath()) + record->getFileNameSuggestion();
  std::unique_ptr<RecoveredFileInfo> info(new RecoveredFileInfo(record));
  if (FHost.getEventHandler() == nullptr) return false;
  // Not asked for: neither offered nor counted against the bound.
  if (FNamedFiles && !FNamedFiles->wants(*info)) return false;
  // A record listed only has no data of its own to write, and takes nothing
  // from the bound.
  const bool listedOnly = info->isListedOnly();
  const std::uint64_t size = info->getSize();
  std::shared_ptr<const NamedFileContent> content = record->content();
  if (!listedOnly && !admitOutput(size)) return false;
  FileWriter* writer = nullptr;
  if (notifyHandler("handleFileRecoverableEvent", [&](EventHandler& h) {
        return h.handleFileRecoverableEvent(info.get(), writer);
      }) == EScanAnswer::Cancel) {
    (void)cancel();  // the scan runs here, so the cancel is taken
    return false;
  }
  if (writer == nullptr) {
    if (!listedOnly) FOutputBudget.giveBack(size);  // not written
    return false;
  }
  if (!listedOnly && writer->readsInPlace()) FOutputBudget.giveBack(size);  // read, never written
  if (listedOnly) {
    // Its bytes are another file's, or nobody's any more: never written
    // under its name. The writer goes back as the contract says.
    LOG_WARNING << "A writer was given for '" << shownName << "', which is listed only: handed back";
    tellHandler("handleFileRecoveryCanceledEvent",
                [&](EventHandler& h) { h.handleFileRecoveryCanceledEvent(info.get(), writer); });
    return false;
  }
  for (;;) {
    if (stopRequested()) {
      // The handler took this file and gave it a writer: it hears of it
      // again, as of every file it took, and gets its writer back.
      LOG_DEBUG << "Cancel detected";
      tellHandler("handleFileRecoveryCanceledEvent",
                  [&](EventHandler& h) { h.handleFileRecoveryCanceledEvent(info.get(), writer); });
      return false;
    }
    if (FWriterThread->tryAddWriteRequest(extents, info.get(), writer, content)) {
      info.release();
      FUnreadable.noteFile(extents, shownName);
      return true;
    }
    reportProgress();
    collectCompletedRequests();
  }
}

EResult Scan::countFileSystems(Utils::DataView& view, std::int32_t& sureCount, std::int32_t& otherCount) {
  FileSystems::LayoutAnalyzer layout(&view);
  configureLayout(layout, detectionLevel);
  EResult result = layout.prepare();
  while (result == resOK && layout.state() == FileSystems::lasRunning) result = layout.step();
  if (layout.state() == FileSystems::lasFinished) {
    for (unsigned i = 0; i < layout.fileSystemCount(); ++i)
      ++(layout.fileSystemInfo(i).Score >= 0.999f ? sureCount : otherCount);
  }
  return result;
}

}  // namespace VX
