#pragma once

#include "Foundation/SystemTime.h"
#include "Recovery/ScanOptions.h"
#include "Recovery/ScanSuspendReason.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Log {
class ObjectLogger;
}
namespace VX {
class Korvex;
}

namespace VXApp {

class DeviceChoice;
class SaveDestination;
class ScanResult;
class ScanThread;
class TypeChoice;
class WorkDirectories;

// One scan at a time over the chosen device: the scan mode and what the
// file-system detection found, the work volumes readied for the scan, the
// scan thread with its progress figures, and the found files moved into the
// scan result. The figures of the last scan stay until the next starts. GUI
// thread only; the timer calls pump.
class ScanSession {
 public:
  // What a scan asks of the rest of the program.
  struct Links {
    // A new scan thread, not started.
    std::function<std::unique_ptr<ScanThread>()> makeThread;
    // True when the scan starts, false when its thread is collected:
    // settings and log writes wait in between. May be empty.
    std::function<void(bool running)> runningChanged;
    // Asks for a timer tick soon; called on the scan thread at the scan's end
    // and on the GUI thread when a tick found the scan held. May be empty.
    std::function<void()> requestTick;
  };

  ScanSession(VX::Korvex& engine, ScanResult& result, WorkDirectories& work, const DeviceChoice& devices,
              const TypeChoice& types, SaveDestination& destination, bool pretendScratchErrors, Links links);
  ~ScanSession();
  ScanSession(const ScanSession&) = delete;
  ScanSession& operator=(const ScanSession&) = delete;

  // A scan thread exists (running, or ended and not yet collected).
  bool isRunning() const { return FThread != nullptr; }
  ScanThread* thread() const { return FThread.get(); }
  // Takes the found files; collects the thread once its scan has ended.
  void pump();

  // "ContentNonOverlapping" .. "FileSystemExtended"; "None" for another
  // number, smNone for another name.
  static std::string modeName(int mode);
  static int modeFromName(const std::string& name);

  // Ignored while a scan runs.
  void setMode(int mode);
  int mode() const { return FMode; }
  // What the next scan looks for: the mode (content overlapping when none
  // is set), the file-system setting, reassembly, the read cache and the
  // threads.
  ScanOptions options() const;
  // The read cache's bytes (0 leaves the engine's) and the scan threads (0:
  // one per processor) every scan takes from now on.
  void setCacheBytes(std::uint32_t bytes) { FCacheBytes = bytes; }
  void setThreads(std::uint32_t count) { FThreads = count; }

  // Counts the chosen device's file systems (nothing while a scan runs).
  void detectFileSystems();
  // The device changed: what was found belongs to another one.
  void forgetFileSystems();
  int sureFileSystems() const { return FSureFileSystems; }
  int otherFileSystems() const { return FOtherFileSystems; }
  bool isModeAvailable(int mode) const;
  int recommendedMode() const;

  // Names the session folder after `now`, readies the work volumes off the
  // chosen device and starts the thread; the caller checks that nothing
  // else runs. A thread that does not start sets the result's error.
  void start(const Utils::SystemTime& now);
  void pause();
  void resume();
  void cancel();
  bool isSuspended() const;
  EScanSuspendReason suspendReason() const;
  float progress() const;
  std::uint64_t bpsNow() const;
  std::uint64_t bpsTotal() const;
  std::uint64_t sector() const;
  std::uint64_t errorBlocks() const;
  bool endedByWriteFailure() const { return FLastWriteFailed; }
  // Found files were left out: they would have written more than the
  // device holds and 64 MiB.
  bool reachedOutputBound() const { return FLastOutputBound; }
  // The device failed a read during the scan (running or last): the files
  // found since were copied, and a backup image of the device is the safer
  // road.
  bool readErrorSeen() const;
  // Every found file is copied into a work file from the next scan on (the
  // Options setting), instead of only where the device failed a read.
  void setCopyEveryFile(bool copy) { FCopyEveryFile = copy; }
  bool copyEveryFile() const { return FCopyEveryFile; }

  void log(Log::ObjectLogger& logger) const;

 private:
  void drainEvents(bool limited);
  void collect();
  void disableWorkDirectoriesOnDevice();
  void applyOptionsToEngine();

  VX::Korvex& FEngine;
  ScanResult& FResult;
  WorkDirectories& FWork;
  const DeviceChoice& FDevices;
  const TypeChoice& FTypes;
  SaveDestination& FDestination;
  bool FPretendScratchErrors;
  Links FLinks;
  std::unique_ptr<ScanThread> FThread;
  int FMode = -1;
  std::uint32_t FCacheBytes = 0;
  std::uint32_t FThreads = 0;
  int FSureFileSystems = 0;
  int FOtherFileSystems = 0;
  std::uint64_t FLastErrorBlocks = 0;
  float FLastProgress = 0.0f;
  bool FLastWriteFailed = false;
  bool FLastOutputBound = false;
  bool FLastReadErrorSeen = false;
  bool FCopyEveryFile = false;
};

}  // namespace VXApp
