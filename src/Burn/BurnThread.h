#pragma once

#include "Burn/PendingFile.h"
#include "DiscRec/DiscRec.h"
#include "Foundation/ErrorCodes.h"
#include "Foundation/Mutex.h"
#include "Foundation/Thread.h"

#include <deque>
#include <list>
#include <string>

namespace DiscRec {
class FileSystem;
}

namespace Burn {

// Records one disc: finds the recorder again on a device list of its own,
// checks for a blank disc, adds the files to a disc file system, builds the
// image, records it and ejects the disc. The controller owns the file list
// and leaves it alone until isRunning has answered false; the thread changes
// nothing in it but each entry's FWritten. A stop request is honoured only
// between files, before the image is built. Nothing is thrown or logged;
// the outcome is `result`.
class BurnThread : public Threads::Thread, public DiscRec::RecordingEventHandler {
public:
  BurnThread(std::deque<PendingFile>* files, const std::string& recorderId);
  ~BurnThread() override;

  int execute() override;
  // From the GUI thread.
  void cancel();
  bool isCancelled();
  // Called by the recording, on this thread.
  void recordingStateChanged(const DiscRec::RecordingState& state) override;
  // From the GUI thread: the oldest state not yet taken; false when none.
  [[nodiscard]] bool popRecordingState(DiscRec::RecordingState* state);
  // Read only after isRunning has answered false.
  ErrorCodes::EResult result() const { return FResult; }

private:
  // The run without the manager's lifetime around it.
  ErrorCodes::EResult run(DiscRec::Manager& manager);
  ErrorCodes::EResult addFiles(DiscRec::FileSystem& fileSystem);

  Threads::Mutex FCancelMutex;
  Threads::Mutex FStateMutex;
  std::deque<PendingFile>* FFiles;
  DiscRec::FileSystem* FFileSystem = nullptr;
  DiscRec::Device* FDevice = nullptr;
  const std::string FRecorderId;
  bool FCancelled = false;
  std::list<DiscRec::RecordingState> FStates;
  ErrorCodes::EResult FResult = ErrorCodes::resOK;
};

}  // namespace Burn
