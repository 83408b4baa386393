#pragma once

#include "BlockIO/CacheMemoryLimit.h"
#include "BlockIO/DefectHandler.h"
#include "BlockIO/ReadCompletionHandler.h"
#include "ContentAnalysis/ContentAnalyzer.h"
#include "Engine/EngineTypes.h"
#include "Engine/EventHandler.h"
#include "Engine/OutputBound.h"
#include "Engine/ReassemblyFormats.h"
#include "Engine/RecoveredFileInfoImpl.h"
#include "Engine/UnreadableReport.h"
#include "FileSystems/Volume/LostFolderBudget.h"
#include "Foundation/ErrorCodes.h"
#include "Foundation/Mutex.h"
#include "Foundation/SystemTime.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace DeviceUtils {
class BlockReaderCacheNew;
}
namespace Devices {
class Device;
class DeviceManager;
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
class DataView;
}

namespace VX {

class Device;
class LogicalDevice;
struct FileSystemFile;
class MergedScan;
class PhysicalDevice;
class ScanDataView;
class VirtualDevice;
class WriterThread;

// Everything behind the engine facade: device lists, file-type selection,
// scan options and the scan itself.
//
// Threads: the application calls the setters, the device-list operations and
// scan from one thread at a time. scan runs on the caller's thread and starts
// one writer thread. cancelScan, pauseScan, resumeScan, setIOLimit, scanning,
// setFileTypeEnabled, setFragmentedEnabled and setEventHandler may come from
// other threads while a scan runs. The read cache calls the two handler
// operations on the scan thread or the writer thread.
class KorvexImpl : public DeviceUtils::ReadCompletionHandler, public DeviceUtils::DefectHandler {
 public:
  // With no manager the engine creates the platform's one and deletes it.
  KorvexImpl();
  // The caller keeps ownership of the manager, which must outlive the engine.
  explicit KorvexImpl(Devices::DeviceManager* deviceManager);
  // With the content types of another register (which must outlive the
  // engine) and another reassembly instead of the program's: for tests of
  // what the engine does with the files the analysis reports.
  KorvexImpl(Devices::DeviceManager* deviceManager, ContentRecognition::ContentTypeRegister& contentTypes,
             ContentRecognition::ReassemblyFactory reassembly = programReassemblyFactory());
  ~KorvexImpl() override;
  KorvexImpl(const KorvexImpl&) = delete;
  KorvexImpl& operator=(const KorvexImpl&) = delete;

  // Device lists. Every wrapper obtained before a refresh is invalid after it.
  ErrorCodes::EResult refreshDevices();
  std::uint32_t logicalDeviceCount() const { return static_cast<std::uint32_t>(FLogicalDevices.size()); }
  std::uint32_t physicalDeviceCount() const { return static_cast<std::uint32_t>(FPhysicalDevices.size()); }
  std::uint32_t virtualDeviceCount() const { return static_cast<std::uint32_t>(FVirtualDevices.size()); }
  Device* logicalDevice(std::uint32_t index) const;
  Device* physicalDevice(std::uint32_t index) const;
  Device* virtualDevice(std::uint32_t index) const;
  // The first wrapper whose identifier equals the text byte for byte; null when
  // none does or the text is null.
  Device* findLogicalDevice(const char* identifier) const;
  Device* findPhysicalDevice(const char* identifier) const;
  Device* findVirtualDevice(const char* identifier) const;
  // Registers an image file with the device manager; listed after the next
  // refreshDevices.
  ErrorCodes::EResult addVirtualDevice(const char* path, std::uint32_t blockSize, std::uint64_t beginOffset,
                                       std::uint64_t endOffset);
  ErrorCodes::EResult addVirtualDevice(const std::wstring& path, std::uint32_t blockSize, std::uint64_t beginOffset,
                                       std::uint64_t endOffset);
  ErrorCodes::EResult removeVirtualDevice(const char* path);
  ErrorCodes::EResult removeVirtualDevice(const std::wstring& path);

  // File types: every type the content types can recover, ascending.
  std::uint32_t getFileTypeCount() const { return static_cast<std::uint32_t>(FFileTypes.size()); }
  // Throws std::out_of_range for an index past the end.
  EFileType getFileType(std::uint32_t index) const { return FFileTypes.at(index); }
  bool isFileTypeEnabled(EFileType type) const;
  void setFileTypeEnabled(EFileType type, bool enabled);
  void setFragmentedEnabled(bool enabled) { FFragmentedEnabled = enabled; }
  bool isFragmentedEnabled() const { return FFragmentedEnabled; }
  void setReassemblyUnit(std::uint32_t bytes) { FReassemblyUnit = bytes; }
  void setScanThreads(std::uint32_t count) { FScanThreads = count; }
  std::uint32_t scanThreads() const { return FScanThreads; }
  void setEventHandler(EventHandler* handler) { FEventHandler = handler; }
  EventHandler* getEventHandler() const { return FEventHandler; }

  // The scan, on the caller's thread; returns when every found file has been
  // written or abandoned.
  ErrorCodes::EResult scan(Device* device);
  // Any thread.
  ErrorCodes::EResult cancelScan();
  bool scanning() const;
  std::uint64_t pauseChecks() const { return FPauseChecks; }
  // Any thread: the last finished scan's account.
  OutputBoundReport outputBoundReport() const;
  FileSystems::LostFolderNote lostFolderNote() const;
  ErrorCodes::EResult pauseScan();
  ErrorCodes::EResult resumeScan();

  // Options; the setters refuse with resBusy while scanning and change nothing
  // when they refuse.
  ErrorCodes::EResult setCacheMemoryLimit(std::uint32_t bytes);
  std::uint32_t getCacheMemoryLimit() const { return FCacheMemoryLimit; }
  ErrorCodes::EResult setIOLimit(std::uint32_t limit);
  std::uint32_t getIOLimit() const { return FIOLimit; }
  ErrorCodes::EResult setScanRange(std::uint32_t virtualBlockSize, std::uint64_t nativeBeginBlock,
                                   std::uint64_t nativeEndBlock);
  ErrorCodes::EResult setSectorOffsets(std::uint32_t beginOffset, std::uint32_t endOffset);
  ErrorCodes::EResult setScanMode(std::uint32_t mode);
  ErrorCodes::EResult setContentOverlapping(bool enabled);
  ErrorCodes::EResult setDeletedFilesOnly(bool enabled);
  ErrorCodes::EResult setLayoutAnalysisLevel(std::uint32_t level);
  ErrorCodes::EResult setVolumeAnalysisLevel(std::uint32_t level);
  ErrorCodes::EResult setFullLayoutSearchWhenNeeded(bool enabled, std::uint32_t seconds);
  ErrorCodes::EResult setMergedScan(bool enabled);
  bool isMergedScan() const { return FMergedScan; }

  // Counts the file systems on a device outside any scan, by a quick layout
  // analysis of its first sector and what it points to: those made from a
  // boot sector (score 1) are sure, any others are not.
  ErrorCodes::EResult detectFileSystems(const char* identifier, std::int32_t* sureCount, std::int32_t* otherCount);

  // The read cache's reports (scan thread or writer thread).
  void handleReadCompletion(std::uint64_t firstBlock, std::uint32_t blockCount) override;
  void handleDefect(ErrorCodes::EResult result, std::uint64_t firstBlock, std::uint32_t blockCount) override;

  // FCacheMemoryLimit, FIOLimit, FCurrentProgress, FCurrentProgressEnd.
  void log(Log::ObjectLogger& logger) const;

  // The last scan's unreadable sectors with the files they touch (see
  // UnreadableReport); any thread, also while a scan runs.
  std::vector<UnreadableRange> getUnreadableRanges() const { return FUnreadable.ranges(); }
  bool touchesUnreadable(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& byteRuns) const {
    return FUnreadable.touches(byteRuns);
  }
  // Any thread: set as the scan begins, kept after it.
  BadSectorMapReport badSectorMapReport() const;

 private:
  void construct(Devices::DeviceManager* deviceManager);
  void clearDeviceLists();
  bool scanRangeSet() const { return FVirtualBlockSize != 0 || FNativeBeginBlock != 0 || FNativeEndBlock != 0; }
  void setHandles(std::shared_ptr<DeviceUtils::BlockReaderCacheNew> cache, std::shared_ptr<ScanDataView> view);

  // The scan driver.
  [[nodiscard]] bool fixScanParameters(Device* device);
  ErrorCodes::EResult runScan(Device* device);
  ErrorCodes::EResult runScanBody(Utils::DataView& view);
  ErrorCodes::EResult doContentScan(Utils::DataView& view, DeviceUtils::BlockReaderCacheNew& cache);
  // Offers every file the analysis has found so far.
  // The cache a file-system scan or pass takes: the limit, but no more than
  // it can use.
  std::uint32_t fileSystemCacheLimit(const DeviceUtils::BlockReaderCacheNew& cache) const;
  // The threads this content scan uses (see Korvex::setScanThreads).
  std::uint32_t scanThreadCount() const;
  // Makes the views of the scan's worker threads: siblings of the scan view;
  // presentOnly: ones that serve only what the cache holds, for the threads
  // that work ahead of the scan and must not read the device for it (a
  // failing card would be read twice where it fails, and the cache would
  // drop the scan's chunks for theirs).
  ContentRecognition::ContentAnalyzer::ThreadViewMaker workerViewMaker(bool presentOnly);
  // The reassembly unit this scan asks for (see Korvex::setReassemblyUnit).
  std::uint32_t chooseReassemblyUnit(Utils::DataView& view);
  void takeRecognizedFiles();
  // Ends the files the analysis still holds open (sized until the next file)
  // at the view offset where readable data ended, and offers them: a failed
  // range or a dead device must not cost them. Nothing after a cancel.
  void keepOpenFiles(std::uint64_t end);
  // Ends the failed analysis and begins it again at the first readable data
  // after the position it failed at; sets finished when none is left.
  ErrorCodes::EResult skipUnreadable(Utils::DataView& view, bool& finished);
  // The merged scan (Korvex::setMergedScan): the file systems first, then
  // the content scan, whose found files go through mergeRecognizedFile.
  ErrorCodes::EResult doMergedScan(Utils::DataView& view, DeviceUtils::BlockReaderCacheNew& cache);
  // One file the content scan found in a merged scan: dropped (a named
  // file's data), held for a named entry, or offered.
  void mergeRecognizedFile(const ContentRecognition::RecognizedFile& file);
  // Offers the named files taken on the file systems' word whose data the
  // content scan has passed (view offset; all of them for ~0).
  void offerNamedFilesBefore(std::uint64_t position);
  // The view offset of the next named file still to be offered (~0 when
  // none): the cache keeps its chunks for the writer until then.
  std::uint64_t nextNamedFileStart() const;
  // The file-system scan: layout analysis, volume analysis, hand-over of
  // every file with data in device order (progress 0 to 300000).
  ErrorCodes::EResult doFileSystemScan(Utils::DataView& view);
  // The layout and the volume analysis at the set levels, their progress
  // reported within [0, span) of end; resOK also when no file system is found.
  ErrorCodes::EResult analyzeFileSystems(FileSystems::LayoutAnalyzer& layout, FileSystems::VolumeAnalyzer& volumes,
                                         std::uint64_t span, std::uint64_t end);
  // Every file of the volumes with data (only deleted ones when asked), in
  // device order, each second name of one file's data marked relSameData
  // and each file sharing some bytes with another relOverlaps
  // (markSharedData), each deleted one whose data a live file's overlaps
  // FOverwritten; answers the bytes the files neither marked write.
  std::uint64_t listFileSystemFiles(FileSystems::VolumeAnalyzer& volumes, bool deletedOnly,
                                    std::vector<FileSystemFile>& files);
  // What a named file is offered with (live or deleted as its entry says).
  RecoveredFileInfoImpl::Named namedFileInfo(const FileSystems::VolumeObject& file, std::uint32_t volume,
                                             const FileSystems::FileSystemInfo& fileSystem,
                                             const std::string& label) const;
  // Each volume's label, defused as a name.
  static std::vector<std::string> volumeLabels(Utils::DataView& view, FileSystems::VolumeAnalyzer& volumes);
  // Offers one named file (owning the record) and queues it; true when queued.
  // A record listed only (RecoveredFileInfo::isListedOnly) is offered and
  // never queued; any other first counts against the bound (admitOutput)
  // and is not offered past it.
  [[nodiscard]] bool offerNamedFile(RecoveredFileInfoImpl* record,
                      const std::vector<std::pair<std::uint64_t, std::uint64_t>>& extents);
  // The file's data as device byte ranges, in file order, cut to its size,
  // its file system and the device; answers their total length.
  std::uint64_t recoverableExtents(const FileSystems::FileSystemInfo& fileSystem, const FileSystems::VolumeObject& file,
                                   std::vector<std::pair<std::uint64_t, std::uint64_t>>& extents) const;
  // The last progress event of a file-system scan, sent at once.
  void finishFileSystemProgress();
  static const Devices::Device* wrappedDevice(const Device& device);
  // The cache reads whole blocks per chunk: 1 MiB rounded down to blocks.
  static std::uint32_t chunkSizeFor(std::uint32_t blockSize);
  void handleRecognizedFile(const ContentRecognition::RecognizedFile& file);
  void waitForWriter();
  void deliverCacheReports(DeviceUtils::BlockReaderCacheNew& cache);
  void cancelWriter();
  bool stopRequested() const { return FCancelRequested || FFailed; }
  // The result a scan ends with once a cancel or a device failure has been seen.
  ErrorCodes::EResult stopResult() const { return FCancelRequested ? ErrorCodes::resCancelled : FFailureResult.load(); }
  // Calls the handler when there is one and answers its answer (Continue
  // without a handler). An exception out of the handler is logged and answers
  // Cancel, so it cancels the scan instead of unwinding through the read
  // cache or the scan's wind-down.
  EScanAnswer notifyHandler(const char* event, const std::function<EScanAnswer(EventHandler&)>& call);
  // The same for the callbacks that only tell (completed, canceled): an
  // exception out of them is logged and ends nothing.
  void tellHandler(const char* event, const std::function<void(EventHandler&)>& call);

  // Progress and completion reporting.
  // A pass begins: its rates count from now and from no bytes read.
  void restartRateClock();
  void updateProgress(std::uint64_t position, std::uint64_t end);
  void reportProgress();
  void collectCompletedRequests();
  // One look of a paused scan: waits 100 ms and takes what the writer
  // thread completed meanwhile.
  void standInPause();

  ContentRecognition::ContentAnalyzer FContentAnalyzer;
  Devices::DeviceManager* FDeviceManager = nullptr;
  std::vector<EFileType> FFileTypes;
  // Read by the scan thread per found file, changed by the GUI at any time.
  std::set<EFileType> FEnabledFileTypes;
  mutable std::mutex FFileTypesMutex;
  std::vector<LogicalDevice*> FLogicalDevices;
  std::vector<PhysicalDevice*> FPhysicalDevices;
  std::vector<VirtualDevice*> FVirtualDevices;
  std::atomic<EventHandler*> FEventHandler{nullptr};
  // Set and released by the scan thread, read by cancel, pause and resume from
  // other threads: both handles are published under FHandlesMutex.
  std::shared_ptr<DeviceUtils::BlockReaderCacheNew> FCache;
  std::shared_ptr<ScanDataView> FView;
  mutable std::mutex FHandlesMutex;
  bool FOwnsDeviceManager = false;
  std::atomic<bool> FCancelRequested{false};
  std::atomic<bool> FFailed{false};
  std::atomic<bool> FFragmentedEnabled{false};
  std::atomic<std::uint32_t> FReassemblyUnit{0};
  std::atomic<std::uint32_t> FScanThreads{0};  // 0: one per processor
  std::atomic<ErrorCodes::EResult> FFailureResult{ErrorCodes::resOK};
  std::atomic<std::uint64_t> FCurrentProgress{0};
  std::atomic<std::uint64_t> FCurrentProgressEnd{0};
  std::uint64_t FCompletedBytes = 0;
  std::uint32_t FCacheMemoryLimit = DeviceUtils::defaultCacheMemoryLimit;
  std::atomic<std::uint32_t> FIOLimit{0};
  std::atomic<std::uint32_t> FBlockSize{0};
  std::uint32_t FVirtualBlockSize = 0;
  std::uint64_t FNativeBeginBlock = 0;
  std::uint64_t FNativeEndBlock = 0;
  std::uint32_t FSectorBeginOffset = 0;
  std::uint32_t FSectorEndOffset = 1;
  bool FContentOverlapping = true;
  bool FDeletedFilesOnly = false;
  std::uint32_t FLayoutAnalysisLevel = 1;
  std::uint32_t FVolumeAnalysisLevel = 0;
  bool FFullLayoutSearchWhenNeeded = false;
  std::uint32_t FFullLayoutSearchSeconds = 600;
  std::uint32_t FScanMode = 0;
  bool FMergedScan = false;
  // The running merged scan's state; null outside one.
  MergedScan* FMerge = nullptr;
  // Added to every progress report: a merged scan's content pass reports
  // after its file-system pass.
  std::atomic<std::uint64_t> FProgressOffset{0};
  std::atomic<bool> FPaused{false};
  std::atomic<std::uint64_t> FPauseChecks{0};
  Threads::Mutex FProgressMutex;
  Utils::SystemTime FStartTime;
  Utils::SystemTime FLastReportTime;
  // Under FProgressMutex: the next report goes out whatever the time.
  bool FForceReport = false;
  std::uint64_t FBytesRead = 0;
  std::uint64_t FBytesReadSinceReport = 0;
  Threads::Mutex FWriterMutex;
  WriterThread* FWriterThread = nullptr;
  // The scan's bad sectors, found by the reader under its cache: each is told
  // once, before the read completion of the chunk that held it.
  std::shared_ptr<Utils::BadSectorMap> FBadSectors;
  UnreadableReport FUnreadable;
  void tellNewDefects();
  void readCopiedBadSectors(const Device& image);
  mutable Threads::Mutex FBadSectorMapMutex;
  BadSectorMapReport FBadSectorMapReport;  // under FBadSectorMapMutex

  // Device byte offset of the first byte the running scan's cache delivers.
  std::uint64_t FBaseOffset = 0;
  // Bytes of the view before the block the current analysis began at (it
  // begins again behind unreadable data).
  std::uint64_t FAnalysisBase = 0;
  // Bytes of the running scan's view that lie on the device (a partial last
  // block ends there): extents are clipped to it.
  std::uint64_t FViewSize = 0;
  // What the running scan's files write against its bound; the last
  // finished scan's account, under FOutputBoundMutex.
  OutputBudget FOutputBudget;
  OutputBoundReport FLastOutputBound;
  mutable std::mutex FOutputBoundMutex;
  // Counts a file against the bound: false when it is past it (warned once
  // per scan, in the log and by handleOutputBoundEvent).
  [[nodiscard]] bool admitOutput(std::uint64_t size);
  // Keeps the finished scan's account and logs what was skipped.
  void finishOutputBound();
  // The running or last scan's lost-folder notes, summed over its volumes;
  // under FOutputBoundMutex.
  FileSystems::LostFolderNote FLostFolderNote;
  void setLostFolderNote(const FileSystems::LostFolderNote& note);

  // Refilled for every found file; a member because building one costs an
  // allocation, and the analysis is asked for files after every block.
  ContentRecognition::RecognizedFile FRecognizedFile;
  // One scan at a time, also when two threads call scan at once.
  std::atomic<bool> FScanInProgress{false};
};

}  // namespace VX
