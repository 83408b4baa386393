#pragma once

#include "BlockIO/CacheMemoryLimit.h"
#include "BlockIO/DefectHandler.h"
#include "BlockIO/ReadCompletionHandler.h"
#include "ContentAnalysis/ContentAnalyzer.h"
#include "Engine/EngineTypes.h"
#include "Engine/MergeLedger.h"
#include "Engine/EventHandler.h"
#include "Engine/OutputBound.h"
#include "Engine/ReassemblyFormats.h"
#include "Engine/RecoveredFileInfoImpl.h"
#include "Engine/Scan.h"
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
class PhysicalDevice;
class ScanDataView;
class VirtualDevice;
class WriterThread;

// Everything behind the engine facade: device lists, file-type selection,
// the options the next scan is built from (FSettings), the running scan's
// state (FRun, a Scan of its own) and the last finished scan's reports.
//
// Threads: the application calls the setters, the device-list operations and
// scan from one thread at a time. scan runs on the caller's thread and starts
// one writer thread. cancelScan, pauseScan, resumeScan, setIOLimit, scanning,
// setFileTypeEnabled, setFragmentedEnabled and setEventHandler may come from
// other threads while a scan runs; none of them touches FRun, which the
// scan thread makes before the read cache and the writer thread start and
// lets go after both have stopped. The read cache calls the two handler
// operations on the scan thread or the writer thread in between.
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
  void setReassemblyUnit(std::uint32_t bytes) { FSettings.FReassemblyUnit = bytes; }
  void setScanThreads(std::uint32_t count) { FSettings.FScanThreads = count; }
  std::uint32_t scanThreads() const { return FSettings.FScanThreads; }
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
  std::uint32_t getCacheMemoryLimit() const { return FSettings.FCacheMemoryLimit; }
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
  bool isMergedScan() const { return FSettings.FMergedScan; }
  ErrorCodes::EResult setNamedFileFilter(bool enabled);
  bool isNamedFileFilter() const { return FSettings.FNamedFileFilter; }

  // Counts the file systems on a device outside any scan, by a quick layout
  // analysis of its first sector and what it points to: those made from a
  // boot sector (score 1) are sure, any others are not.
  ErrorCodes::EResult detectFileSystems(const char* identifier, std::int32_t* sureCount, std::int32_t* otherCount);

  // The read cache's reports (scan thread or writer thread).
  void handleReadCompletion(std::uint64_t firstBlock, std::uint32_t blockCount) override;
  void handleDefect(ErrorCodes::EResult result, std::uint64_t firstBlock, std::uint32_t blockCount) override;

  // The cache limit, FIOLimit, FCurrentProgress, FCurrentProgressEnd.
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
  void setHandles(std::shared_ptr<DeviceUtils::BlockReaderCacheNew> cache, std::shared_ptr<ScanDataView> view);

  // The scan driver.
  [[nodiscard]] bool fixScanParameters(Device* device);
  ErrorCodes::EResult runScan(Device* device);
  ErrorCodes::EResult doContentScan(Utils::DataView& view, DeviceUtils::BlockReaderCacheNew& cache);
  // Makes the views of the scan's worker threads: siblings of the scan view;
  // presentOnly: ones that serve only what the cache holds, for the threads
  // that work ahead of the scan and must not read the device for it (a
  // failing card would be read twice where it fails, and the cache would
  // drop the scan's chunks for theirs).
  ContentRecognition::ContentAnalyzer::ThreadViewMaker workerViewMaker(bool presentOnly);
  // The reassembly units this scan asks for (see Korvex::setReassemblyUnit):
  // the one asked for everywhere, else each volume's cluster size inside it
  // and an inferred unit between them (KorvexImplUnitInference.cpp).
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
  // The merged scan (Korvex::setMergedScan) in its steps: the file systems
  // first, their named files taken (takeNamedFiles), the content pass
  // (doContentScan), whose found files go through mergeRecognizedFile
  // and which hands the named files over behind it, then the files the
  // ledger judged (offerJudgedFiles).
  ErrorCodes::EResult doMergedScan(Utils::DataView& view, DeviceUtils::BlockReaderCacheNew& cache);
  // Sorts the volumes' named files into FRun->FMerge.
  void takeNamedFiles(Utils::DataView& view, FileSystems::VolumeAnalyzer& volumes);
  // The families of the types the content scan looks for.
  std::set<std::string> enabledTypeFamilies() const;
  // After the content pass: the entries as the ledger judged them, the
  // second names of one file's data, and the content files held for entries
  // that were not theirs.
  void offerJudgedFiles();
  void offerLedgerEntries(const std::vector<MergeLedger::Verdict>& verdicts);
  void offerSecondNames(const std::vector<bool>& overwritten);
  void offerUnclaimedFiles(const std::vector<std::size_t>& unclaimed);
  // Lets the writer catch up to a few files outstanding (merged scan).
  void waitForMergedWrites();
  // One file the content scan found in a merged scan: dropped (a named
  // file's data), held for a named entry, or offered.
  void mergeRecognizedFile(const ContentRecognition::RecognizedFile& file);
  // Offers the named files taken on the file systems' word whose data the
  // content scan has passed (view offset; all of them for ~0).
  void offerNamedFilesBefore(std::uint64_t position);
  // The file-system scan: layout analysis, volume analysis, hand-over of
  // every file with data in device order (progress 0 to 300000).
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
  // FOverwritten; answers the bytes the files neither marked write.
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
  std::atomic<ErrorCodes::EResult> FFailureResult{ErrorCodes::resOK};
  std::atomic<std::uint64_t> FCurrentProgress{0};
  std::atomic<std::uint64_t> FCurrentProgressEnd{0};
  std::atomic<std::uint32_t> FIOLimit{0};
  std::atomic<std::uint32_t> FBlockSize{0};
  // What the next scan is asked to do (the setters write it while idle).
  ScanSettings FSettings;
  // The running scan; null while idle. Only the scan thread touches it.
  std::unique_ptr<Scan> FRun;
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
  UnreadableReport FUnreadable;
  void tellNewDefects();
  void readCopiedBadSectors(const Device& image);
  mutable Threads::Mutex FBadSectorMapMutex;
  BadSectorMapReport FBadSectorMapReport;  // under FBadSectorMapMutex

  // The last finished scan's account of its bound, under FOutputBoundMutex.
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

  // One scan at a time, also when two threads call scan at once.
  std::atomic<bool> FScanInProgress{false};
};

}  // namespace VX
