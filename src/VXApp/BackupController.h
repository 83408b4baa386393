#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Foundation/ErrorCodes.h"
#include "Translation/VariableSet.h"

namespace VX {
class Device;
}

namespace VXApp {

class BackupThread;
class DeviceListModel;

enum class EBackupState { Idle, Copying, Completed, Failed };

// The flow of one device backup ("save the device into an image file"):
// refuses a target that lies on the device being copied, copies on a backup
// thread, reports the percentage and the outcome, and afterwards offers the
// image as the device to scan. The backup window calls tick from its timer
// and cancel from its button, and shows what the controller says.
//
// Threads: every call from one thread (the GUI's); only the copy runs on the
// backup thread. One run per object: Completed and Failed are final. The
// device is borrowed for the run; the owner keeps it until the run ends.
class BackupController {
 public:
  using ThreadFactory =
      std::function<std::unique_ptr<BackupThread>(VX::Device* device, const std::string& targetPath)>;

  BackupController();
  // A copy still running is stopped and waited for (the window does not
  // close during a run, so this is a last resort).
  ~BackupController();
  BackupController(const BackupController&) = delete;
  BackupController& operator=(const BackupController&) = delete;

  // resInvalidParameter without a device or a target name;
  // resDestinationOnScannedDevice for a target on the device itself (the
  // copy would write onto what it reads); resOK otherwise.
  static ErrorCodes::EResult checkTarget(const VX::Device* device, const std::string& targetPath);
  // Whether the device can be copied into an image file at all: a disk or
  // volume with a medium that this user may read. An image file is never
  // copied into another image.
  static bool canCopy(const VX::Device* device);

  // resActive unless Idle; checkTarget's refusal; resOK once the copy runs.
  // A refused start writes nothing and leaves the state Idle.
  ErrorCodes::EResult start(VX::Device* device, const std::string& targetPath);
  // Asks the copy to stop before its next write; the run then ends Failed
  // with resCancelled. Anything but Copying: nothing happens.
  void cancel();
  // Takes the copy's percentage and, once the thread has ended, its outcome.
  void tick();
  // Blocks until the copy has ended, then ticks: for callers without a
  // timer (tests, a window torn down).
  void waitForEnd();

  EBackupState state() const { return FState; }
  // 0 to 100; 100 only for a complete copy.
  int percent() const { return FPercent; }
  // resBusy while Copying, resOK while Idle and after a complete copy,
  // otherwise the failure (resCancelled after a cancel).
  ErrorCodes::EResult result() const;
  const std::string& targetPath() const { return FTargetPath; }
  bool cancelEnabled() const { return FState == EBackupState::Copying && !FCancelRequested; }
  // The window stays open while the copy runs: its outcome must be shown.
  bool mayClose() const { return FState != EBackupState::Copying; }

  // The outcome message's key without "Title" or "Message":
  // "DialogSave.SaveCompleted" or "DialogSave.SaveFailed"; empty before the
  // run has ended.
  std::string outcomeKey() const;
  // The device's sectors the copy could not read (zeros in the image, listed
  // beside it); 0 before the run has ended.
  std::uint64_t unreadableSectors() const { return FUnreadableSectors; }
  // The device's variables (none for a null device); after a complete copy
  // "UnreadableSectors" with their count and "BadSectorsFile" with the
  // list's path; after a failure "Error" with the result's name.
  Translation::VariableSet outcomeVariables(const VX::Device* device) const;

  // After a complete copy: registers the image as an image-file device and
  // selects it, so the scan reads the copy. False otherwise (nothing done).
  [[nodiscard]] bool adoptImage(DeviceListModel& devices) const;

  // How backup threads are made; tests copy from readers of their own.
  void setThreadFactory(ThreadFactory factory) { FThreadFactory = std::move(factory); }

 private:
  ThreadFactory FThreadFactory;
  std::unique_ptr<BackupThread> FThread;
  EBackupState FState = EBackupState::Idle;
  ErrorCodes::EResult FResult = ErrorCodes::resOK;
  int FPercent = 0;
  std::uint64_t FUnreadableSectors = 0;
  bool FCancelRequested = false;
  std::string FTargetPath;
};

}  // namespace VXApp
