#include "Burn/BurnThread.h"

#include "DiscRec/FileSystemOSX.h"
#include "Foundation/MutexLock.h"
#include "Foundation/PathNames.h"

#include <memory>

namespace Burn {

std::string discPathOf(const PendingFile& file) {
  const std::string name = Files::fileNameOf(file.FSourcePath);
  return file.FFolder.empty() ? name : file.FFolder + "/" + name;
}

BurnThread::BurnThread(std::deque<PendingFile>* files, const std::string& recorderId)
    : FFiles(files), FRecorderId(recorderId) {}

BurnThread::~BurnThread() = default;

void BurnThread::cancel() {
  Threads::MutexLock lock(FCancelMutex);
  FCancelled = true;
}

bool BurnThread::isCancelled() {
  Threads::MutexLock lock(FCancelMutex);
  return FCancelled;
}

void BurnThread::recordingStateChanged(const DiscRec::RecordingState& state) {
  Threads::MutexLock lock(FStateMutex);
  FStates.push_back(state);
}

bool BurnThread::popRecordingState(DiscRec::RecordingState* state) {
  Threads::MutexLock lock(FStateMutex);
  if (FStates.empty()) return false;
  *state = FStates.front();
  FStates.pop_front();
  return true;
}

int BurnThread::execute() {
  // Until the run has answered, the disc counts as failed: an exception that
  // ends the body early must not leave the controller with resOK.
  FResult = ErrorCodes::resInternalError;
  DiscRec::Manager manager;
  manager.refresh();
  FResult = run(manager);
  FDevice = nullptr;
  return 0;
}

ErrorCodes::EResult BurnThread::run(DiscRec::Manager& manager) {
  FDevice = manager.deviceById(FRecorderId);
  if (!FDevice) return ErrorCodes::resNotFound;
  if (FDevice->getMediaLoadState() != DiscRec::LoadedBlank) {
    (void)FDevice->openTray();  // a tray that stays shut is opened by hand
    return ErrorCodes::resNotEmpty;
  }
  auto fileSystem = std::make_unique<DiscRec::FileSystem>();
  FFileSystem = fileSystem.get();
  ErrorCodes::EResult result = fileSystem->setDevice(*FDevice);
  if (result == ErrorCodes::resOK) result = addFiles(*fileSystem);
  if (result == ErrorCodes::resOK) {
    DiscRec::Image* raw = nullptr;
    result = fileSystem->createImage(raw);
    std::unique_ptr<DiscRec::Image> image(raw);
    if (result == ErrorCodes::resOK && image) result = FDevice->record(*image, this);
  }
  FFileSystem = nullptr;
  fileSystem.reset();
  // Written or not, the disc comes out: the user takes it or puts in the next.
  (void)FDevice->openTray();  // a tray that stays shut is opened by hand
  return result;
}

ErrorCodes::EResult BurnThread::addFiles(DiscRec::FileSystem& fileSystem) {
  std::size_t added = 0;
  for (std::size_t i = 0; i < FFiles->size(); ++i) {
    PendingFile& file = (*FFiles)[i];
    const ErrorCodes::EResult answer = fileSystem.addFile(file.FSourcePath, discPathOf(file));
    file.FWritten = answer == ErrorCodes::resOK;
    if (answer == ErrorCodes::resOK)
      ++added;
    else if (answer != ErrorCodes::resOutOfSpace)
      return answer;
    if (isCancelled()) return ErrorCodes::resCancelled;
  }
  // A disc that took none of its files is not recorded.
  return added == 0 ? ErrorCodes::resOutOfSpace : ErrorCodes::resOK;
}

}  // namespace Burn
