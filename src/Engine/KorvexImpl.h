#pragma once

#include "BlockIO/CacheMemoryLimit.h"
#include "ContentAnalysis/ContentAnalyzer.h"
#include "Engine/Device.h"
#include "Engine/EngineTypes.h"
#include "Engine/OutputBound.h"
#include "Engine/ReassemblyFormats.h"
#include "Engine/Scan.h"
#include "Engine/ScanHost.h"
#include "Engine/UnreadableReport.h"
#include "FileSystems/Volume/LostFolderBudget.h"
#include "Foundation/ErrorCodes.h"
#include "Foundation/Mutex.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Devices {
class DeviceManager;
}
namespace Log {
class ObjectLogger;
}

namespace VX {

class EventHandler;
class LogicalDevice;
class PhysicalDevice;
class VirtualDevice;

// Everything behind the engine facade: device lists, file-type selection,
// the options the next scan is built from (FSettings), the running Scan
// (FRun), and the last finished scan's reports. The Scan does the run; it
// reaches the engine's registries and report sinks through ScanHost.
//
// Threads: the application calls the setters, the device-list operations and
// scan from one thread at a time. scan runs on the caller's thread. cancelScan,
// pauseScan, resumeScan, setIOLimit, scanning, setFileTypeEnabled,
// setFragmentedEnabled and setEventHandler may come from other threads while
// a scan runs; the ones that reach the run take it from FRun under FRunMutex
// and hold it while they call it.
class KorvexImpl final : public DeviceDirectory, private ScanHost {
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
  ~KorvexImpl();
  KorvexImpl(const KorvexImpl&) = delete;
  KorvexImpl& operator=(const KorvexImpl&) = delete;

  // Device lists. Every wrapper obtained before a refresh is invalid after it.
  ErrorCodes::EResult refreshDevices();
  // The image files' list alone; the disks' and volumes' wrappers stay valid.
  ErrorCodes::EResult refreshVirtualDevices();
  std::uint32_t logicalDeviceCount() const { return static_cast<std::uint32_t>(FLogicalDevices.size()); }
  std::uint32_t physicalDeviceCount() const { return static_cast<std::uint32_t>(FPhysicalDevices.size()); }
  std::uint32_t virtualDeviceCount() const { return static_cast<std::uint32_t>(FVirtualDevices.size()); }
  Device* logicalDevice(std::uint32_t index) const;
  Device* physicalDevice(std::uint32_t index) const;
  Device* virtualDevice(std::uint32_t index) const;
  // The first wrapper whose identifier equals the text byte for byte; null when
  // none does or the text is null.
  Device* findLogicalDevice(const char* identifier) const override;
  Device* findPhysicalDevice(const char* identifier) const override;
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
  bool isFileTypeEnabled(EFileType type) const override;
  void setFileTypeEnabled(EFileType type, bool enabled);
  void setFragmentedEnabled(bool enabled) { FFragmentedEnabled = enabled; }
  bool isFragmentedEnabled() const override { return FFragmentedEnabled; }
  void setReassemblyUnit(std::uint32_t bytes) { FSettings.FReassemblyUnit = bytes; }
  void setScanThreads(std::uint32_t count) { FSettings.FScanThreads = count; }
  std::uint32_t scanThreads() const { return FSettings.FScanThreads; }
  void setScanRangeBytes(std::uint64_t bytes) { FSettings.FScanRangeBytes = bytes; }
  void setWriterThreads(std::uint32_t count) { FSettings.FWriterThreads = count; }
  void setEventHandler(EventHandler* handler) { FEventHandler = handler; }
  EventHandler* getEventHandler() const override { return FEventHandler; }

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
  std::uint32_t getIOLimit() const override { return FIOLimit; }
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

  // The cache limit, FIOLimit, the running scan's progress and its end
  // (0 while idle).
  void log(Log::ObjectLogger& logger) const;

  // The last scan's unreadable sectors with the files they touch (see
  // UnreadableReport); any thread, also while a scan runs.
  std::vector<UnreadableRange> getUnreadableRanges() const { return FUnreadable.ranges(); }
  bool touchesUnreadable(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& byteRuns) const {
    return FUnreadable.touches(byteRuns);
  }
  // Any thread: set as the scan begins, kept after it.
  BadSectorMapReport badSectorMapReport() const;
  // See Korvex::copyHeldFileBytes.
  bool copyHeldFileBytes(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& byteRuns,
                         std::vector<std::uint8_t>& out) const;

 private:
  void construct(Devices::DeviceManager* deviceManager);
  void clearDeviceLists();
  // The running scan, null while idle.
  std::shared_ptr<Scan> runningScan() const;

  // What the running Scan asks of the engine (ScanHost).
  ContentRecognition::ContentAnalyzer& contentAnalyzer() override { return FContentAnalyzer; }
  const std::vector<EFileType>& fileTypes() const override { return FFileTypes; }
  UnreadableReport& unreadableReport() override { return FUnreadable; }
  void notePauseCheck() override { ++FPauseChecks; }
  void setBadSectorMapReport(BadSectorMapReport report) override;
  void setOutputBoundReport(const OutputBoundReport& report) override;
  void setLostFolderNote(const FileSystems::LostFolderNote& note) override;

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
  bool FOwnsDeviceManager = false;
  std::atomic<bool> FFragmentedEnabled{false};
  std::atomic<std::uint32_t> FIOLimit{0};
  // What the next scan is asked to do (the setters write it while idle).
  ScanSettings FSettings;
  // The running scan, published under FRunMutex from before it begins until
  // after it has ended; other threads hold their own reference while they
  // call it.
  std::shared_ptr<Scan> FRun;
  mutable std::mutex FRunMutex;
  std::atomic<std::uint64_t> FPauseChecks{0};
  UnreadableReport FUnreadable;
  mutable Threads::Mutex FBadSectorMapMutex;
  BadSectorMapReport FBadSectorMapReport;  // under FBadSectorMapMutex
  // The last finished scan's account of its bound, under FOutputBoundMutex.
  OutputBoundReport FLastOutputBound;
  mutable std::mutex FOutputBoundMutex;
  // The running or last scan's lost-folder notes, summed over its volumes;
  // under FOutputBoundMutex.
  FileSystems::LostFolderNote FLostFolderNote;

  // One scan at a time, also when two threads call scan at once.
  std::atomic<bool> FScanInProgress{false};
};

}  // namespace VX
