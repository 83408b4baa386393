#pragma once

#include "Engine/EngineTypes.h"
#include "Engine/OutputBound.h"
#include "Engine/UnreadableReport.h"
#include "FileSystems/Volume/LostFolderBudget.h"
#include "Foundation/ErrorCodes.h"

#include <cstdint>
#include <string>

namespace Devices {
class DeviceManager;
}

namespace VX {

class Device;
class EventHandler;
class KorvexImpl;

// The recovery engine: device lists, the file types to recover, the options
// of the next scan, and the scan itself with pause, resume and cancel. The
// application owns one engine for its whole life.
//
// Threads: scan runs on the caller's thread and returns when the scan is over;
// cancelScan, pauseScan, resumeScan, scanning, setIOLimit, setFileTypeEnabled,
// setFragmentedEnabled and setEventHandler may be called from other threads
// meanwhile. Everything else comes from one thread at a time, never during a
// scan (the setters refuse with resBusy then).
class Korvex {
 public:
  // With the platform's own device manager.
  Korvex();
  // Over a device manager the caller owns and keeps alive.
  explicit Korvex(Devices::DeviceManager* deviceManager);
  ~Korvex();
  Korvex(const Korvex&) = delete;
  Korvex& operator=(const Korvex&) = delete;

  // Rebuilds the three device lists; every Device* obtained before is invalid
  // afterwards. resBusy while scanning, else the device manager's result.
  ErrorCodes::EResult refreshDevices();
  // Rebuilds the list of image files alone, without looking for disks and
  // volumes again (their lists and Device* stay): for a program that scans
  // one image file. resBusy while scanning.
  ErrorCodes::EResult refreshVirtualDevices();
  std::uint32_t logicalDeviceCount() const;
  std::uint32_t physicalDeviceCount() const;
  std::uint32_t virtualDeviceCount() const;
  // Null for an index not below the count.
  Device* logicalDevice(std::uint32_t index) const;
  Device* physicalDevice(std::uint32_t index) const;
  Device* virtualDevice(std::uint32_t index) const;
  // First wrapper whose identifier equals the text byte for byte, else null.
  Device* findLogicalDevice(const char* identifier) const;
  Device* findPhysicalDevice(const char* identifier) const;
  Device* findVirtualDevice(const char* identifier) const;
  // Registers an image file (listed after the next refreshDevices): resBusy
  // while scanning, resInvalidParameter when it is registered already.
  ErrorCodes::EResult addVirtualDevice(const char* path, std::uint32_t blockSize, std::uint64_t beginOffset,
                                       std::uint64_t endOffset);
  ErrorCodes::EResult addVirtualDevice(const std::wstring& path, std::uint32_t blockSize,
                                       std::uint64_t beginOffset, std::uint64_t endOffset);
  // resNotFound when no listed image file has that identifier.
  ErrorCodes::EResult removeVirtualDevice(const char* path);
  ErrorCodes::EResult removeVirtualDevice(const std::wstring& path);

  // Every recoverable file type, ascending; getFileType throws
  // std::out_of_range past the end. All are enabled at first.
  std::uint32_t getFileTypeCount() const;
  EFileType getFileType(std::uint32_t index) const;
  bool isFileTypeEnabled(EFileType type) const;
  // Also during a scan: found files handled from then on follow it.
  void setFileTypeEnabled(EFileType type, bool enabled);
  void setFragmentedEnabled(bool enabled);
  bool isFragmentedEnabled() const;
  // The step, in bytes, by which reassembly places the gaps of a fragmented
  // file: a power of two from 512, read when a content scan begins. 0 (the
  // default) decides per region, by where a file begins: inside a FAT or
  // exFAT volume its cluster size when smaller than 16 KiB, else 16 KiB;
  // outside the volumes (or with none) the unit the starts of the files
  // found in the region's first 64 MiB share (ReassemblyUnitInference.h),
  // else the first volume's unit, or 16 KiB.
  void setReassemblyUnit(std::uint32_t bytes);
  // Threads a content scan may use, its own included: the others assemble
  // the fragmented files just ahead of the scan. 0 (the default) takes one
  // per processor the process may run on; 1 keeps the whole scan on its own
  // thread. The files found and their order are the same for every count.
  // Read when a content scan begins.
  void setScanThreads(std::uint32_t count);
  // The count as set (0: one per processor).
  std::uint32_t scanThreads() const;
  // Bytes of the device one thread of a content scan without reassembly
  // takes at a time, rounded to whole blocks; 0 (the default) scans the
  // device on one thread; kScanRangeChosen chooses the size from the
  // device's size and the threads (a device below 64 MiB stays on one). The
  // files found and their order are the same either way. Read when a
  // content scan begins.
  static constexpr std::uint64_t kScanRangeChosen = ~std::uint64_t{0};
  void setScanRangeBytes(std::uint64_t bytes);
  // Found files copied into their writers at once (1, the default: one at a
  // time). Each file is still finished by its writer, and reported, in the
  // order found; only the writers' write calls of different files overlap, so
  // a writer must allow that. Read when a scan begins.
  void setWriterThreads(std::uint32_t count);
  // Not owned; read anew at every event.
  void setEventHandler(EventHandler* handler);
  EventHandler* getEventHandler() const;

  // resBusy, resInvalidParameter (null device), resNotReady,
  // resInvalidConfiguration (options that do not fit the device), the device's
  // or the analysis's result, resCancelled, or resOK when the whole range was
  // analysed. The scan range and sector offsets hold for this scan only.
  ErrorCodes::EResult scan(Device* device);
  // resInactive when no scan runs.
  ErrorCodes::EResult cancelScan();
  bool scanning() const;
  // resInactive when no scan runs; resInvalidParameter when already paused
  // (pause) or not paused (resume).
  ErrorCodes::EResult pauseScan();
  ErrorCodes::EResult resumeScan();
  // What the last scan's files would have written against the most a scan
  // writes (zeros before the first scan): reached() when files were skipped.
  // The running scan's first skip comes as handleOutputBoundEvent.
  OutputBoundReport outputBoundReport() const;
  // What the last scan's search for lost folders did, over all its volumes
  // (zeros before the first scan and for a content scan): Stopped when it
  // stopped guessing at its limits, and after how many folders.
  FileSystems::LostFolderNote lostFolderNote() const;
  // How often a paused scan has looked whether it may go on (about every
  // 100 ms): tests wait on it to show that a paused scan stands still.
  std::uint64_t pauseChecks() const;

  // At least 512 KiB (resInvalidParameter below).
  ErrorCodes::EResult setCacheMemoryLimit(std::uint32_t bytes);
  std::uint32_t getCacheMemoryLimit() const;
  // Never refused; handed to a running scan's cache at once.
  ErrorCodes::EResult setIOLimit(std::uint32_t limit);
  std::uint32_t getIOLimit() const;
  // (0, 0, 0) no range; (size, 0, 0) the whole device in blocks of size bytes;
  // (size, begin, end) device blocks [begin, end) in blocks of size bytes.
  ErrorCodes::EResult setScanRange(std::uint32_t virtualBlockSize, std::uint64_t nativeBeginBlock,
                                   std::uint64_t nativeEndBlock);
  // File starts are tried at byte offsets [begin, end) of every block.
  ErrorCodes::EResult setSectorOffsets(std::uint32_t beginOffset, std::uint32_t endOffset);
  // 0: content scan; anything else: file-system scan (the FAT12/16/32 and
  // exFAT file systems of the device, their files with names and folders).
  ErrorCodes::EResult setScanMode(std::uint32_t mode);
  ErrorCodes::EResult setContentOverlapping(bool enabled);
  // File-system scan: only files whose entry is marked deleted.
  ErrorCodes::EResult setDeletedFilesOnly(bool enabled);
  // File-system scan depths, 0 to 2 (a higher one makes the scan end with
  // resInvalidConfiguration). Layout: 0 the first sector and what it points
  // to, 1 also the first 4096 sectors and 4096 after each file system found,
  // 2 every sector (rebuilds file systems whose boot sectors are lost).
  // Volume: 0 from the root folders, 1 the whole data areas, 2 also every
  // sector the layout analysis saw directory entries in. The application's
  // three scans: deleted only with (1, 0); all files with (1, 1) and (2, 2).
  ErrorCodes::EResult setLayoutAnalysisLevel(std::uint32_t level);
  ErrorCodes::EResult setVolumeAnalysisLevel(std::uint32_t level);
  // Off by default. On, a layout level below 2 that finds no file system is
  // followed by the full search (level 2), which ends after `seconds` of
  // its own work (pauses not counted) with what it has seen by then.
  ErrorCodes::EResult setFullLayoutSearchWhenNeeded(bool enabled, std::uint32_t seconds = 600);
  // Off by default. On, with scan mode 0, a scan gives every file under its
  // own name where a file system still names it: first the file systems of
  // the device at the set layout and volume levels, then the content scan
  // (with reassembly when on) over the whole device, one result. A named file
  // comes once, with its name, folder, volume and state (live, deleted, or
  // overwritten when its clusters hold other data now); the content scan's
  // files inside named files' data are not offered again; the rest come as
  // carved or rebuilt files. resBusy while scanning.
  ErrorCodes::EResult setMergedScan(bool enabled);
  bool isMergedScan() const;
  // Off by default. On, a merged scan offers only the named files the type
  // choice asks for (NamedFileFilter), read as the scan begins. resBusy
  // while scanning.
  ErrorCodes::EResult setNamedFileFilter(bool enabled);
  bool isNamedFileFilter() const;

  // The sectors the last scan could not read, each range once, ascending, in
  // the device's blocks, with the recovered files whose data they touch
  // (written with zeros there). Complete once scan has returned; empty before
  // the first scan; also while a scan runs, with what it has found so far.
  std::vector<UnreadableRange> getUnreadableRanges() const;
  // Whether the device byte ranges (offset, length; a found file's byte runs)
  // hold a sector the last or running scan knows to be unreadable, from the
  // image's bad-sector map or its own failed reads: a file written from them
  // has zeros there. Any thread.
  bool touchesUnreadable(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& byteRuns) const;
  // A found file's bytes (its byte runs) copied from what the running scan's
  // read cache holds in memory, never from the device: false, `out`
  // cleared, when some are not there or no scan runs. Only from the event
  // handler's handleFileRecoverableEvent (the scan's own thread).
  bool copyHeldFileBytes(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& byteRuns,
                         std::vector<std::uint8_t>& out) const;
  // What the last or running scan made of the bad-sector map beside the
  // image it reads ("<image>.badsectors"): used, absent, or refused and why
  // (then the image is read as it is). Set before the first file is found.
  BadSectorMapReport badSectorMapReport() const;

  // Counts the file systems on a device: resBusy, resInvalidParameter (null
  // counter), resNotFound, resNotReady, or the analysis's result. Sure file
  // systems are those found by a boot sector.
  ErrorCodes::EResult detectFileSystems(const char* identifier, std::int32_t* sureCount, std::int32_t* otherCount);

 private:
  KorvexImpl* FImpl;
};

}  // namespace VX
