#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "Engine/EventHandler.h"
#include "Foundation/ErrorCodes.h"
#include "Foundation/Mutex.h"
#include "Foundation/Thread.h"
#include "Foundation/ThreadQueue.h"
#include "Recovery/DeviceIdentity.h"
#include "Recovery/FileInformationThread.h"
#include "Recovery/FoundFileReader.h"
#include "Recovery/ScanThreadEvent.h"
#include "Recovery/SpareWorkFiles.h"

namespace Files {
class File;
}

namespace Log {
class ObjectLogger;
}

namespace VX {
class Korvex;
}

namespace VXApp {

class FileWriter;
class FoundFileDevice;
class WorkDirectories;

// Scans one device on a thread of its own. It registers itself as the engine's
// event handler, keeps the progress figures the GUI reads, and turns the engine's reports into
// events in a queue that the GUI thread pops; a completed file's event goes
// through a FileInformationThread, which reads the file's type first.
//
// A found file whose bytes are plain runs on the device is kept as those
// runs: no work file, no writer; its type is read from the device. A file
// is copied into a private work file with a writer instead when its bytes
// are not plain runs (resident, sparse or compressed data), once the device
// has failed a read in this scan (a failing or removable disk may not give
// them again), and for every file when copyEveryFile is set. When no work
// file can be made the scan is held inside the engine's callback until
// resume or cancel.
// A pause of a running scan is handed to the engine as well: its scan loop
// then stands still but goes on reporting the files already written, so that
// those can be looked at while paused. The engine's writer thread is still
// held inside its callbacks, so nothing more is read from the device.
//
// Threads: execute and the engine's callbacks run on this thread (the defect
// and read-completed ones also on the engine's writer thread); pause, resume,
// cancel, the tests, the getters and the queue's pop come from the GUI thread.
// The owner deletes the object from the GUI thread; the destructor stops and
// joins the thread itself and deletes the events nobody popped.
class ScanThread : public Threads::Thread, public VX::EventHandler {
 public:
  // Events waiting for the GUI thread before a push waits. 32 held the scan
  // to 16 files a 50 ms tick on a card of many small files; a completed
  // file's event keeps its work file open, so this also bounds the open
  // files to about half of it.
  static constexpr std::uint64_t queueCapacity = 256;

  // Neither the engine nor the work directories are owned; both outlive the
  // object. Does not start the thread.
  ScanThread(VX::Korvex* engine, const std::string& deviceIdentifier, WorkDirectories& workDirectories);
  ~ScanThread() override;

  int execute() override;

  // Called on this thread as the body ends, after its last event; set
  // before start. The controller asks for a tick with it.
  void setEndNotice(std::function<void()> notice) { FEndNotice = std::move(notice); }
  // True once the body is about to return: join then waits no longer than that.
  bool hasEnded() const { return FEnded; }
  // Every found file copied into a work file; set before start.
  void setCopyEveryFile(bool copy) { FCopyEveryFile = copy; }
  // The device the files kept as runs are read from, and what it was as
  // the scan began: set by the body before the first file, read after the
  // thread has ended. Null and empty when the device could not be opened
  // by a path (every file is copied then).
  const std::shared_ptr<FoundFileDevice>& foundFileDevice() const { return FDevice; }
  const DeviceIdentity& deviceIdentity() const { return FIdentity; }
  // The device failed a read during this scan: the files found since are
  // copied, and a backup image of it is the safer road.
  bool readErrorSeen() const { return FReadErrorSeen; }
  // How many found files were copied into work files and kept as runs.
  std::uint64_t copiedFiles() const { return FCopiedFiles; }
  std::uint64_t runsFiles() const { return FRunsFiles; }

  VX::EScanAnswer handleProgressEvent(std::uint64_t current, std::uint64_t end, std::uint64_t bytesPerSecondNow,
                                      std::uint64_t bytesPerSecondTotal) override;
  VX::EScanAnswer handleDefectEvent(std::uint64_t firstBlock, std::uint32_t blockCount) override;
  VX::EScanAnswer handleReadCompletedEvent(std::uint64_t firstBlock, std::uint32_t blockCount) override;
  VX::EScanAnswer handleFileRecoverableEvent(VX::RecoveredFileInfo* info, VX::FileWriter*& writer) override;
  void handleFileRecoveryCompletedEvent(VX::RecoveredFileInfo* info, VX::FileWriter* writer) override;
  void handleFileRecoveryCanceledEvent(VX::RecoveredFileInfo* info, VX::FileWriter* writer) override;
  // A work file could not be written (a full or read-only work disk, an I/O
  // error): the scan ends with that reason, the files found before stay.
  VX::EScanAnswer handleFileWriteFailedEvent(VX::RecoveredFileInfo* info, ErrorCodes::EResult result) override;
  // The found files reached the most a scan writes (the device and 64 MiB):
  // the scan goes on and writes only what still fits; noted for the end.
  VX::EScanAnswer handleOutputBoundEvent(const VX::OutputBoundReport& report) override;

  void pause();
  // Ends a pause and both suspensions, and the engine's pause.
  void resume();
  // Cancels the engine's scan. A pause holds on until resume, though a scan
  // whose pause the engine took may end before that.
  void cancel();

  bool isSuspended() const;
  bool isSpaceSuspended() const { return FSpaceSuspended && !FCanceled; }
  bool isAccessSuspended() const { return FAccessSuspended && !FCanceled; }
  // How often a held callback has looked whether it may go on (about every
  // 100 ms): tests wait on it to show that a held scan stays held.
  std::uint64_t heldChecks() const { return FHeldChecks; }

  float scanProgress() const;
  std::uint64_t scanBPSNow() const;
  std::uint64_t scanBPSTotal() const;
  std::uint64_t scanSector() const;
  std::uint32_t scanErrorBlocks() const;
  // Read only after the thread has ended.
  ErrorCodes::EResult scanResult() const { return FResult; }
  // True when the scan ended because a work file could not be written; its
  // reason is scanResult. Read only after the thread has ended.
  bool endedByWriteFailure() const { return FWriteFailure != ErrorCodes::resOK; }
  // True when found files were left out at the bound on what a scan writes.
  // Read only after the thread has ended.
  bool reachedOutputBound() const { return FOutputBoundReached; }

  // Popped by the GUI thread with a time-out of 0; the popper deletes the event.
  Threads::ThreadQueue<ScanThreadEvent*>& events() { return FEvents; }

  void log(Log::ObjectLogger& logger) const;

 protected:
  // The writer of one found file's work file; tests put a failing one here.
  virtual FileWriter* createWriter(Files::File* workFile);

 private:
  ErrorCodes::EResult scanDevice();
  // Opens the device for the files kept as runs and takes its identity.
  void prepareFoundFileDevice(const VX::Device& device);
  bool copiesFile(const VX::RecoveredFileInfo& info) const;
  // The file stays on the device; the engine lends `writer` (a
  // FoundFileReader) its bytes from the scan's cache to read its type.
  VX::EScanAnswer keepAsRuns(VX::RecoveredFileInfo& info, VX::FileWriter*& writer);
  // Its information read from the device instead: the engine could not
  // lend the bytes (a canceled scan, a failed read).
  void readRunsFromDevice(const std::string& key, const VX::RecoveredFileInfo& info);
  // Holds the calling engine thread while paused or suspended, polling every
  // 100 ms, until the thread is asked to terminate. A pause the engine has
  // taken does not hold this thread, the one the engine's scan loop runs on.
  void waitWhileSuspended() const;
  bool holdsCaller() const;

  VX::Korvex* FEngine;
  std::string FDeviceIdentifier;
  WorkDirectories& FWorkDirectories;
  Threads::ThreadQueue<ScanThreadEvent*> FEvents;
  // Declared after the queue it pushes into.
  FileInformationThread FInformation;
  // The found files kept as runs whose bytes wait, copied out of the scan's
  // cache, for FInformation: some five camera photos. Twice that made the
  // camera card's peak some 40 MiB higher (the copies and the holes they
  // leave in the heap) and its scan no faster.
  // A found file up to this size is copied from the scan's cache as it is
  // found, when the cache holds it.
  static constexpr std::uint64_t heldAtOnceBytes = 256 * 1024;
  // The Exif thumbnails kept of named pictures, as the engine keeps those
  // of the files its content pass finds: some 3,000 camera thumbnails.
  std::shared_ptr<HeldBytesBudget> FKeptThumbnails = std::make_shared<HeldBytesBudget>(32u << 20);
  std::shared_ptr<HeldBytesBudget> FHeldBytes = std::make_shared<HeldBytesBudget>(16u << 20);
  SpareWorkFiles FSpareWorkFiles;

  mutable Threads::Mutex FProgressMutex;
  ErrorCodes::EResult FResult = ErrorCodes::resOK;
  float FCurrentProgress = 0;
  std::uint64_t FBPSNow = 0;
  std::uint64_t FBPSTotal = 0;
  std::uint64_t FCurrentSector = 0;
  std::uint32_t FErrorBlocks = 0;

  mutable Threads::Mutex FStateMutex;
  bool FPaused = false;
  // The engine took the pause (it does only while its scan runs).
  bool FEnginePaused = false;
  // Set by execute before the engine's scan starts its writer thread.
  std::thread::id FScanThreadId;
  // Set without the state mutex by the work-file step and by cancel.
  std::atomic<bool> FSpaceSuspended{false};
  std::atomic<bool> FAccessSuspended{false};
  std::atomic<bool> FCanceled{false};
  std::function<void()> FEndNotice;
  std::atomic<bool> FEnded{false};
  mutable std::atomic<std::uint64_t> FHeldChecks{0};
  // Set on the engine's scan thread (its callbacks), read after it ended.
  ErrorCodes::EResult FWriteFailure = ErrorCodes::resOK;
  bool FOutputBoundReached = false;
  bool FCopyEveryFile = false;
  std::shared_ptr<FoundFileDevice> FDevice;
  DeviceIdentity FIdentity;
  // Set by the defect callback, on either engine thread.
  std::atomic<bool> FReadErrorSeen{false};
  std::atomic<std::uint64_t> FCopiedFiles{0};
  std::atomic<std::uint64_t> FRunsFiles{0};
};

}  // namespace VXApp
