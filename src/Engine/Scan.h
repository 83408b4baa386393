#pragma once

#include "BlockIO/CacheMemoryLimit.h"
#include "BlockIO/DefectHandler.h"
#include "BlockIO/ReadCompletionHandler.h"
#include "ContentAnalysis/ContentAnalyzer.h"
#include "ContentAnalysis/RecognizedFile.h"
#include "Engine/EngineTypes.h"
#include "Engine/EventHandler.h"
#include "Engine/MergeLedger.h"
#include "Engine/NamedFileFilter.h"
#include "Engine/OutputBound.h"
#include "Engine/RecoveredFileInfoImpl.h"
#include "Engine/ScanHost.h"
#include "FileSystems/Analyzers/FirstVolumeCluster.h"
#include "Foundation/ErrorCodes.h"
#include "Foundation/Mutex.h"
#include "Foundation/SystemTime.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace DeviceUtils {
class BlockReaderCacheNew;
}
namespace Devices {
class Device;
}
namespace FileSystems {
struct FileSystemInfo;
class LayoutAnalyzer;
class VolumeAnalyzer;
class VolumeObject;
}
namespace Log {
class ObjectLogger;
}
namespace Utils {
class BadSectorMap;
class BlockReader;
class DataView;
}

namespace VX {

class Device;
class EventHandler;
struct FileSystemFile;
class FileSystemPassView;
class LayoutSearchAlongside;
struct LayoutSearchDeferral;
class MergedScan;
class SharedChunkReader;
struct NamedFileContent;
class ScanDataView;
struct ContentRange;
class UnreadableReport;
class WriterThread;
class RecoveredFileInfoImpl;

// What a scan is asked to do: the engine's options (Korvex's setters, which
// refuse while a scan runs). The engine keeps the record the next scan is
// built from; each scan takes a copy as it begins and may settle it further
// (the range's end, the merged scan's reassembly unit) for itself alone.
// Reassembly's switch, the I/O limit and the file types are not here: they
// may change while a scan runs.
struct ScanSettings {
  // 0: the content scan (merged with the file systems' names when
  // FMergedScan); else the file-system scan.
  std::uint32_t FScanMode = 0;
  bool FMergedScan = false;
  // A merged scan offers only the named files the type choice asks for.
  bool FNamedFileFilter = false;
  bool FContentOverlapping = true;
  bool FDeletedFilesOnly = false;
  std::uint32_t FLayoutAnalysisLevel = 1;
  std::uint32_t FVolumeAnalysisLevel = 0;
  bool FFullLayoutSearchWhenNeeded = false;
  std::uint32_t FFullLayoutSearchSeconds = 600;
  std::uint32_t FCacheMemoryLimit = DeviceUtils::defaultCacheMemoryLimit;
  // Bytes, a power of two; anything else: from the device.
  std::uint32_t FReassemblyUnit = 0;
  std::uint32_t FScanThreads = 0;  // 0: one per processor
  // Bytes of the device a thread of a content scan in ranges takes at once
  // (0: no ranges; kScanRangeChosen: chosen from the device and the threads).
  static constexpr std::uint64_t kScanRangeChosen = ~std::uint64_t{0};
  std::uint64_t FScanRangeBytes = 0;
  // Found files copied into their writers at once (WriterThread).
  std::uint32_t FWriterThreads = 1;
  // The scan range (all 0: the whole device) and the sector offsets; both
  // hold for one scan only.
  std::uint32_t FVirtualBlockSize = 0;
  std::uint64_t FNativeBeginBlock = 0;
  std::uint64_t FNativeEndBlock = 0;
  std::uint32_t FSectorBeginOffset = 0;
  std::uint32_t FSectorEndOffset = 1;

  bool scanRangeSet() const { return FVirtualBlockSize != 0 || FNativeBeginBlock != 0 || FNativeEndBlock != 0; }
};

// One run of the scan: its state, made as it begins and gone when it
// returns, so nothing of one run reaches the next, and the run itself (the
// content, file-system and merged scan, progress, the writer thread). The
// engine keeps the devices and the registries and lends them through
// ScanHost.
//
// Threads: runScan runs on the caller's thread and starts one writer thread.
// cancel, pause, resume, setIOLimit and scanning may come from other threads
// while it runs (the engine publishes the running Scan to them); the cache
// and view handles they use are published under FHandlesMutex. The read
// cache calls the two handler operations on the scan thread or the writer
// thread while the run lasts.
class Scan : public DeviceUtils::ReadCompletionHandler, public DeviceUtils::DefectHandler {
 public:
  Scan(const ScanSettings& settings, ScanHost& host);
  ~Scan() override;
  Scan(const Scan&) = delete;
  Scan& operator=(const Scan&) = delete;

  // The scan of the device with the settings it was made with; returns when
  // every found file has been written or abandoned. Once only.
  ErrorCodes::EResult runScan(Device* device);
  // True once the run got past its checks and used its settings: the engine
  // then lets go of the ones meant for one scan only.
  bool settingsUsed() const { return FSettingsUsed; }

  // Any thread.
  ErrorCodes::EResult cancel();
  ErrorCodes::EResult pause();
  ErrorCodes::EResult resume();
  void setIOLimit(std::uint32_t limit);
  // True from the moment its read cache exists until it is let go.
  bool scanning() const;
  // The run's current progress and its end (log lines).
  std::uint64_t currentProgress() const { return FCurrentProgress; }
  std::uint64_t currentProgressEnd() const { return FCurrentProgressEnd; }

  // The cache limit, the I/O limit, the progress and its end (log lines of
  // the run's own operations).
  void log(Log::ObjectLogger& logger) const;

  // The read cache's reports (scan thread or writer thread).
  void handleReadCompletion(std::uint64_t firstBlock, std::uint32_t blockCount) override;
  void handleDefect(ErrorCodes::EResult result, std::uint64_t firstBlock, std::uint32_t blockCount) override;

  static const Devices::Device* wrappedDevice(const Device& device);
  // The cache reads whole blocks per chunk: 1 MiB rounded down to blocks.
  static std::uint32_t chunkSizeFor(std::uint32_t blockSize);
  // Counts the file systems a quick layout analysis of the view's first
  // sector and what it points to finds: those made from a boot sector
  // (score 1) are sure, any others are not.
  static ErrorCodes::EResult countFileSystems(Utils::DataView& view, std::int32_t& sureCount,
                                              std::int32_t& otherCount);

  // The cache a file-system scan or pass takes: the limit, but no more than
  // it can use.
  std::uint32_t fileSystemCacheLimit(const DeviceUtils::BlockReaderCacheNew& cache) const;
  // The threads the content scan uses (see Korvex::setScanThreads).
  std::uint32_t threadCount() const;
  // The file's data as device byte ranges, in file order, cut to its size,
  // its file system and the device; answers their total length.
  // The plan the writer follows for a named file whose data is not just its
  // extents (resident, sparse, compressed); null when the extents say it all.
  std::shared_ptr<const NamedFileContent> namedContent(const FileSystems::FileSystemInfo& fileSystem,
                                                       const FileSystems::VolumeObject& file) const;
  std::uint64_t recoverableExtents(const FileSystems::FileSystemInfo& fileSystem, const FileSystems::VolumeObject& file,
                                   std::vector<std::pair<std::uint64_t, std::uint64_t>>& extents) const;
  // Reassembly steps by each volume's cluster size, which its own look at
  // the device's first sectors misses when a boot sector is lost: the
  // volumes found know it (unless a unit was asked for).
  void takeClusterUnit(FileSystems::VolumeAnalyzer& volumes);

 private:
  void setHandles(std::shared_ptr<DeviceUtils::BlockReaderCacheNew> cache, std::shared_ptr<ScanDataView> view);

  // The scan driver (ScanDriver.cpp).
  [[nodiscard]] bool fixScanParameters(Device* device);
  void readCopiedBadSectors(const Device& image);
  void tellNewDefects();
  void deliverCacheReports(DeviceUtils::BlockReaderCacheNew& cache);
  void waitForWriter();
  void cancelWriter();
  bool stopRequested() const { return FCancelRequested || FFailed; }
  // The result a scan ends with once a cancel or a device failure has been seen.
  ErrorCodes::EResult stopResult() const { return FCancelRequested ? ErrorCodes::resCancelled : FFailureResult.load(); }

  // The content pass (ScanContentPass.cpp).
  ErrorCodes::EResult doContentScan(Utils::DataView& view, DeviceUtils::BlockReaderCacheNew& cache);
  // Makes the views of the scan's worker threads: siblings of the scan view;
  // presentOnly: ones that serve only what the cache holds, for the threads
  // that work ahead of the scan and must not read the device for it (a
  // failing card would be read twice where it fails, and the cache would
  // drop the scan's chunks for theirs).
  ContentRecognition::ContentAnalyzer::ThreadViewMaker workerViewMaker(bool presentOnly);
  // The reassembly units this scan asks for (see Korvex::setReassemblyUnit):
  // the one asked for everywhere, else each volume's cluster size inside it
  // and an inferred unit between them (ScanUnitInference.cpp).
  ContentRecognition::ReassemblyUnits chooseReassemblyUnit(Utils::DataView& view);
  // The unit the starts of the files accepted in the view's bytes [begin,
  // end) share (ReassemblyUnitInference.h), `fallback` when they are too few
  // or agree on none; scans them with the content analysis, reassembly off,
  // before the scan begins.
  std::uint32_t inferReassemblyUnit(Utils::DataView& view, std::uint64_t begin, std::uint64_t end,
                                    std::uint32_t fallback);
  void takeRecognizedFiles();
  // Ends the files the analysis still holds open (sized until the next file)
  // at the view offset where readable data ended, and offers them: a failed
  // range or a dead device must not cost them. Nothing after a cancel.
  void keepOpenFiles(std::uint64_t end);
  // Ends the failed analysis and begins it again at the first readable data
  // after the position it failed at; sets finished when none is left.
  ErrorCodes::EResult skipUnreadable(Utils::DataView& view, bool& finished);
  void handleRecognizedFile(const ContentRecognition::RecognizedFile& file);
  // Keeps a found picture's embedded Exif thumbnail in its record while the
  // file's first bytes are in memory (never reading the device for it), as
  // long as the scan's budget for kept thumbnails lasts (ScanThumbnails.cpp).
  void keepThumbnail(const ContentRecognition::RecognizedFile& file, RecoveredFileInfoImpl& info);

 public:
  // A found file's bytes (device byte runs) copied from what the read cache
  // holds in memory, never reading the device; false, `out` cleared, when
  // some of them are not there. On the scan thread only: the event
  // handler's calls while a file is offered (Korvex::copyHeldFileBytes).
  bool copyHeldBytes(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& runs, std::vector<std::uint8_t>& out);

 private:
  // One found file, in the order found: to the merged scan's judgement, or
  // offered.
  void takeRecognizedFile(const ContentRecognition::RecognizedFile& file);
  // The first chunk at or after the failed view offset that answers (the
  // view's size when none does).
  std::uint64_t firstReadableAfter(Utils::DataView& view, std::uint64_t failedAt);

  // The content scan in ranges on worker threads (ScanRangedPass.cpp):
  // when a range size is set, without reassembly, on more than one thread,
  // on a view of at least two ranges. The ranges' files are handed over in the order one thread finds
  // them.
  bool scansInRanges(const Utils::DataView& view) const;
  std::uint64_t scanRangeBytes(const Utils::DataView& view) const;
  ErrorCodes::EResult doRangedContentScan(Utils::DataView& view, DeviceUtils::BlockReaderCacheNew& cache);
  // The files a range's scan found from its step `from` on, each step's
  // followed by the named files before its position (merged scan).
  void takeRangeFiles(ContentRange& range, std::size_t from);
  // A found file of a range's analyzer as the scan's own analyzer would
  // hand it over.
  void takeRangeFile(ContentRecognition::RecognizedFile& file, const ContentRecognition::ContentAnalyzer& from);
  // The writer's cache follows the files handed over at `position` (the
  // analysis still needs the bytes from `needed` on), and the writer
  // catches up to a few files outstanding.
  void followHandOver(std::uint64_t position, std::uint64_t needed);
  void waitForRangeWrites();
  // The range analysis that failed at unreadable data begins again behind
  // it; finished when none is left.
  ErrorCodes::EResult skipUnreadableRange(ContentRange& range, bool& finished);

  // The merged scan (Korvex::setMergedScan) in its steps (ScanMerged.cpp):
  // the file systems first, their named files taken (takeNamedFiles), the
  // content pass (doContentScan), whose found files go through
  // mergeRecognizedFile and which hands the named files over behind it,
  // then the files the ledger judged (offerJudgedFiles).
  ErrorCodes::EResult doMergedScan(Utils::DataView& view, DeviceUtils::BlockReaderCacheNew& cache);
  // The file-system pass of a merged scan: the layout and volume analysis,
  // the named files taken into FMerge. Leaves FDeferral's search running
  // when the full layout search goes alongside the content pass.
  ErrorCodes::EResult takeFileSystems(Utils::DataView& view, DeviceUtils::BlockReaderCacheNew& cache,
                                      std::uint64_t span);
  // The content pass with the full layout search alongside (LayoutSearchDeferral):
  // true when the scan is done, its result in `result`; false when a file
  // system was found (or too many files held) and the passes must run again.
  bool scanWithLayoutAlongside(Utils::DataView& view, DeviceUtils::BlockReaderCacheNew& cache, ErrorCodes::EResult& result);
  // The full layout search begun on its own thread over the scan's cache;
  // null when it cannot begin.
  std::unique_ptr<LayoutSearchAlongside> startLayoutSearchAlongside();
  // The view the file-system pass reads through (FileSystemPassView.h), over
  // a cache of its own; null when the scan has no reader or view to give it
  // (the pass then reads through the scan's view).
  std::unique_ptr<FileSystemPassView> fileSystemPassView();
  // Its cache's last reports delivered; the view let go.
  void closeFileSystemPassView(std::unique_ptr<FileSystemPassView> view);
  // Sorts the volumes' named files into FMerge.
  void takeNamedFiles(Utils::DataView& view, FileSystems::VolumeAnalyzer& volumes);
  // The families of the types the content scan looks for.
  std::set<std::string> enabledTypeFamilies() const;
  // After the content pass: the entries as the ledger judged them, the
  // second names of one file's data, and the content files held for entries
  // that were not theirs.
  void offerJudgedFiles();
  // The entries the ledger can judge before `frontier` (view offset: every
  // content file beginning before it was taken), handed over while the
  // cache still holds their data; the rest wait for offerJudgedFiles.
  void offerJudgedEntriesBefore(std::uint64_t frontier);
  void offerLedgerEntries(const std::vector<MergeLedger::Verdict>& verdicts);
  void offerSecondNames();
  void offerUnclaimedFiles(const std::vector<std::size_t>& unclaimed);
  // Lets the writer catch up to a few files outstanding (merged scan).
  void waitForMergedWrites();
  // One file the content scan found in a merged scan: dropped (a named
  // file's data), held for a named entry, or offered.
  void mergeRecognizedFile(const ContentRecognition::RecognizedFile& file);
  // Offers the named files taken on the file systems' word whose data the
  // content scan has passed (view offset; all of them for ~0).
  void offerNamedFilesBefore(std::uint64_t position);

  // The file-system scan (ScanFileSystemPass.cpp): layout analysis, volume
  // analysis, hand-over of every file with data in device order (progress
  // 0 to 300000).
  ErrorCodes::EResult doFileSystemScan(Utils::DataView& view);
  // The layout and the volume analysis at the set levels, their progress
  // reported within [0, span) of end; resOK also when no file system is found.
  // With the full search when needed, it runs when the quick one finds no
  // file system or a damaged one (DamagedVolumes.h); `volumes` then holds
  // the quick search's sound volumes and the full search's others.
  ErrorCodes::EResult analyzeFileSystems(Utils::DataView& view, FileSystems::LayoutAnalyzer& layout,
                                         FileSystems::VolumeAnalyzer& volumes, std::uint64_t span, std::uint64_t end);
  // Every file of the volumes with data (only deleted ones when asked), in
  // device order, each second name of one file's data marked relSameData
  // and each file sharing some bytes with another relOverlaps
  // (markSharedData), each deleted one whose data a live file's overlaps
  // FOverwritten; answers the bytes the files neither marked write
  // (ScanFileSystemList.cpp).
  std::uint64_t listFileSystemFiles(FileSystems::VolumeAnalyzer& volumes, bool deletedOnly,
                                    std::vector<FileSystemFile>& files);
  // Offers one named file (owning the record) and queues it; true when queued.
  // A record listed only (RecoveredFileInfo::isListedOnly) is offered and
  // never queued; any other first counts against the bound (admitOutput)
  // and is not offered past it.
  [[nodiscard]] bool offerNamedFile(RecoveredFileInfoImpl* record,
                                    const std::vector<std::pair<std::uint64_t, std::uint64_t>>& extents);
  // The last progress event of a file-system scan, sent at once.
  void finishFileSystemProgress();

  // Progress, completion and the bound (ScanProgress.cpp).
  // Calls the handler when there is one and answers its answer (Continue
  // without a handler). An exception out of the handler is logged and answers
  // Cancel, so it cancels the scan instead of unwinding through the read
  // cache or the scan's wind-down.
  EScanAnswer notifyHandler(const char* event, const std::function<EScanAnswer(EventHandler&)>& call);
  // The same for the callbacks that only tell (completed, canceled): an
  // exception out of them is logged and ends nothing.
  void tellHandler(const char* event, const std::function<void(EventHandler&)>& call);
  // A pass begins: its rates count from now and from no bytes read.
  void restartRateClock();
  void updateProgress(std::uint64_t position, std::uint64_t end);
  void reportProgress();
  void collectCompletedRequests();
  // One look of a paused scan: waits 100 ms and takes what the writer
  // thread completed meanwhile.
  void standInPause();
  // Counts a file against the bound: false when it is past it (warned once
  // per scan, in the log and by handleOutputBoundEvent).
  [[nodiscard]] bool admitOutput(std::uint64_t size);
  // Hands the finished scan's account to the engine and logs what was skipped.
  void finishOutputBound();

  ScanHost& FHost;
  ContentRecognition::ContentAnalyzer& FContentAnalyzer;
  UnreadableReport& FUnreadable;
  ScanSettings FSettings;
  bool FSettingsUsed = false;
  // The volumes the merged scan found, with their cluster sizes; empty:
  // reassembly looks at the device's own tables.
  std::vector<FileSystems::VolumeCluster> FVolumeClusters;
  // Device byte offset of the first byte the scan's cache delivers.
  std::uint64_t FBaseOffset = 0;
  // Bytes of the view before the block the current analysis began at (it
  // begins again behind unreadable data).
  std::uint64_t FAnalysisBase = 0;
  // Bytes of the scan's view that lie on the device (a partial last block
  // ends there): extents are clipped to it.
  std::uint64_t FViewSize = 0;
  // Bytes of the files the writer thread has completed.
  std::uint64_t FCompletedBytes = 0;
  // What the scan's files write against its bound.
  OutputBudget FOutputBudget;
  // The scan's bad sectors, found by the reader under its cache: each is
  // told once, before the read completion of the chunk that held it.
  std::shared_ptr<Utils::BadSectorMap> FBadSectors;
  // The merged scan's choice among named files; unset when every named
  // file is offered.
  std::optional<NamedFileFilter> FNamedFiles;
  // The merged scan's named files and what the content scan found among
  // them; null in any other scan.
  std::unique_ptr<MergedScan> FMerge;
  // A merged scan's full layout search beside its content pass, and what
  // the pass keeps for its answer; null in any other scan.
  std::unique_ptr<LayoutSearchDeferral> FDeferral;
  // Refilled for every found file; a member because building one costs an
  // allocation, and the analysis is asked for files after every block.
  ContentRecognition::RecognizedFile FRecognizedFile;
  // The bytes of the thumbnails kept so far (keepThumbnail), and the view
  // they are read through, which serves only what is in memory already.
  std::uint64_t FKeptThumbnailBytes = 0;
  std::shared_ptr<ScanDataView> FThumbnailView;

  // The device reader under the scan's caches, for the caches of a scan in
  // ranges (SharedBlockReader: one read at a time).
  std::shared_ptr<Utils::BlockReader> FRangeReader;
  // The same reader, which lends the caches of a scan in ranges one copy of
  // each chunk (SharedChunkReader); it lends while those ranges run.
  std::shared_ptr<SharedChunkReader> FChunkLender;
  // The scan's own cache, which the writer reads, while a scan in ranges runs.
  DeviceUtils::BlockReaderCacheNew* FRangeWriterCache = nullptr;

  // Set and released by the scan thread, read by cancel, pause, resume and
  // setIOLimit from other threads.
  std::shared_ptr<DeviceUtils::BlockReaderCacheNew> FCache;
  std::shared_ptr<ScanDataView> FView;
  mutable std::mutex FHandlesMutex;
  std::atomic<bool> FCancelRequested{false};
  std::atomic<bool> FFailed{false};
  std::atomic<bool> FPaused{false};
  std::atomic<ErrorCodes::EResult> FFailureResult{ErrorCodes::resOK};
  std::atomic<std::uint32_t> FBlockSize{0};
  // The read caches' reports come from several threads in a scan in ranges:
  // the handler hears them one at a time.
  std::mutex FCacheReportMutex;
  Threads::Mutex FWriterMutex;
  WriterThread* FWriterThread = nullptr;

  std::atomic<std::uint64_t> FCurrentProgress{0};
  std::atomic<std::uint64_t> FCurrentProgressEnd{0};
  // Added to every progress report: a merged scan's content pass reports
  // after its file-system pass.
  std::atomic<std::uint64_t> FProgressOffset{0};
  Threads::Mutex FProgressMutex;
  Utils::SystemTime FStartTime;
  Utils::SystemTime FLastReportTime;
  // Under FProgressMutex: the next report goes out whatever the time.
  bool FForceReport = false;
  std::uint64_t FBytesRead = 0;
  std::uint64_t FBytesReadSinceReport = 0;
};

}  // namespace VX
