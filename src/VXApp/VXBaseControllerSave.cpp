#include "VXApp/VXBaseController.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

#include "Engine/FileTypeFunctions.h"
#include "Foundation/FileSystem.h"
#include "Foundation/Log.h"
#include "Foundation/PathNames.h"
#include "Recovery/SaveEventHandler.h"
#include "Recovery/SavePaths.h"
#include "Recovery/SaveThread.h"
#include "Recovery/TargetNames.h"
#include "VXApp/ScanResult.h"
#include "VXApp/ScanResultItem.h"

namespace VXApp {

namespace {

std::string lastComponent(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name from the scanned device joined to the destination folder must stay
// one entry of that folder.
ErrorCodes::EResult checkTargetName(const std::string& name) {
  if (name.size() > SaveThread::maxNameBytes) return ErrorCodes::resNameTooLong;
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\\') != std::string::npos)
    return ErrorCodes::resInvalidParameter;
  return ErrorCodes::resOK;
}

}  // namespace

std::unique_ptr<SaveThread> VXBaseController::createSaveThread() {
  return std::make_unique<SaveThread>(pretendSaveErrors(), nullptr);
}

float VXBaseController::saveProgress() const {
  if (FFilesTotal == 0) return 0.0f;
  return static_cast<float>(static_cast<double>(FFilesSaved + FFilesFailed + FFilesLeftOut) / FFilesTotal);
}

std::string VXBaseController::unnamedVolumeText(std::uint32_t index) {
  const std::string id = "FoundFile.UnnamedVolume";
  if (!hasTranslationManager() || !translations().hasString(id)) return "Volume " + std::to_string(index);
  Translation::VariableSet variables;
  variables.add("VolumeIndex", index);
  return expand(id, variables);
}

VolumeFolders VXBaseController::volumeFolders() {
  VolumeFolders volumes([this](std::uint32_t index) { return unnamedVolumeText(index); });
  for (std::size_t i = 0; FScanResult && i < FScanResult->count(); ++i) {
    const ScanResultItem& item = *FScanResult->item(i);
    if (item.isNamed()) volumes.add(item.volumeIndex(), item.volumeLabel());
  }
  return volumes;
}

std::string VXBaseController::itemSaveFolder(const ScanResultItem& item, const VolumeFolders& volumes) {
  if (!item.isNamed()) {
    // A file whose identification gave no record keeps the category of the
    // type it was found as.
    const VX::EFileCategory fileCategory =
        item.fileInfo() != nullptr ? item.fileInfo()->category() : VX::fileTypeCategory(item.fileType());
    return categorySaveDirectory(dataTypeCategory(fileCategory));
  }
  std::vector<std::string> folders = destinationFolders(item.originalPath());
  folders.insert(folders.begin(), volumes.folder(item.volumeIndex()));
  return joinFolders(folders);
}

std::string VXBaseController::destinationFolder(const std::string& key) {
  const ScanResultItem* item = FScanResult->findItem(key);
  const std::string relative = item != nullptr ? itemSaveFolder(*item, FSaveVolumes) : std::string();
  std::string folder = targetDirectory(-1);
  if (!relative.empty()) folder += "/" + relative;
  Files::normalizeSeparators(folder);
  // A folder that cannot be made shows up as the file's failure.
  Files::createPath(folder);
  return folder;
}

bool VXBaseController::isSaveCandidate(const ScanResultItem& item) const { return item.keep() && !item.saved(); }

unsigned VXBaseController::unsavedFileCount() const {
  unsigned count = 0;
  for (std::size_t i = 0; FScanResult && i < FScanResult->count(); ++i)
    if (isSaveCandidate(*FScanResult->item(i))) ++count;
  return count;
}

ErrorCodes::EResult VXBaseController::checkSaveDestination(const std::string& folder) {
  // A move within one file system takes no room; a copy takes the file's
  // size. What fits is saved: a folder is refused only when not even the
  // smallest copy fits.
  std::optional<std::uint64_t> bytesNeeded;
  struct stat destination {};
  const std::string existing = nearestExistingFolder(folder);
  const bool known = !existing.empty() && ::stat(existing.c_str(), &destination) == 0;
  for (std::size_t i = 0; FScanResult && i < FScanResult->count(); ++i) {
    const ScanResultItem& item = *FScanResult->item(i);
    if (!isSaveCandidate(item)) continue;
    struct stat work {};
    if (known && ::stat(item.key().c_str(), &work) == 0 && work.st_dev == destination.st_dev) continue;
    bytesNeeded = std::min(bytesNeeded.value_or(UINT64_MAX), item.fileSize());
  }
  return checkDestination(folder, bytesNeeded.value_or(0), FDestinationProbe);
}

void VXBaseController::recordOutcome(ErrorCodes::EResult endCode) {
  FSaveOutcome.total = FFilesTotal;
  FSaveOutcome.saved = FFilesSaved;
  FSaveOutcome.failed = FFilesFailed;
  FSaveOutcome.left = unsavedFileCount();
  FSaveOutcome.renamed = FFilesRenamed;
  FSaveOutcome.leftOut = FFilesLeftOut;
  FSaveOutcome.endCode = endCode;
}

void VXBaseController::startSave() {
  if (isBusy()) return;
  FSaveOutcome = SaveOutcome();
  FSaveOutcome.folder = targetDirectory(-1);
  FFilesInFlight = 0;
  FFilesQueued = 0;
  FFilesSaved = 0;
  FFilesFailed = 0;
  FFilesRenamed = 0;
  FFilesLeftOut = 0;
  FLeftOut.clear();
  FGivenDestinations.clear();
  FGeneratedNameKeys.clear();
  FFilesTotal = unsavedFileCount();
  if (isOnScannedDevice(targetDirectory(-1))) {
    LOG_ERROR << "Not saving onto the searched device: " << targetDirectory(-1);
    recordOutcome(ErrorCodes::resDestinationOnScannedDevice);
    if (FSaveEventHandler) FSaveEventHandler->saveAborted(ErrorCodes::resDestinationOnScannedDevice);
    return;
  }
  // Nothing is moved into a folder that cannot take the files: the reason
  // is told at once and every file stays where it is.
  if (const ErrorCodes::EResult refused = checkSaveDestination(targetDirectory(-1)); refused != ErrorCodes::resOK) {
    LOG_ERROR << "Not saving into " << targetDirectory(-1) << ": " << ErrorCodes::resultAsString(refused);
    recordOutcome(refused);
    if (FSaveEventHandler) FSaveEventHandler->saveAborted(refused);
    return;
  }
  FSaveStopCode = ErrorCodes::resOK;
  FSavePaused = false;
  FSaveVolumes = volumeFolders();
  Files::createPath(targetDirectory(-1));
  FNextItem = 0;
  // A save may read found files from the searched device itself.
  beginDeferredWrites([this](const std::string& path) { return isOnScannedDevice(path); });
  FSaveThread = createSaveThread();
  if (!FSaveThread->start()) {
    // Queued files would wait for ever.
    LOG_ERROR << "Could not start the save thread";
    abortSave(ErrorCodes::resInternalError);
    return;
  }
  queueNextFileSave();
}

void VXBaseController::stopSave() {
  if (!FSaveThread) return;
  FSaveStopCode = ErrorCodes::resCancelled;
  // Stop means stop: files not started stay unsaved (kept for another run);
  // only the one in hand is finished.
  const std::size_t dropped = FSaveThread->dropQueuedJobs();
  FFilesInFlight -= static_cast<unsigned>(std::min<std::size_t>(dropped, FFilesInFlight));
  if (FFilesInFlight == 0 && !FSavePaused) queueNextFileSave();
}

void VXBaseController::pauseSave() {
  if (FSaveThread) FSavePaused = true;
}

void VXBaseController::resumeSave() {
  if (!FSaveThread) return;
  FSavePaused = false;
  if (FFilesInFlight == 0) queueNextFileSave();
}

void VXBaseController::queueNextFileSave() {
  // A listener may have ended the save from inside a report.
  if (!FSaveThread) return;
  if (FSaveStopCode != ErrorCodes::resOK) {
    abortSave(FSaveStopCode);
    return;
  }
  if (FSavePaused) return;
  for (; FNextItem < FScanResult->count() && FSaveThread; ++FNextItem) {
    ScanResultItem* item = FScanResult->item(FNextItem);
    if (!isSaveCandidate(*item)) continue;
    const std::string key = item->key();
    const std::string folder = destinationFolder(key);
    const std::string name =
        item->targetFileName().empty() ? std::string() : destinationNameIn(folder, item->targetFileName());
    const std::string destination = folder + "/" + name;
    // Failed here, before its work file is let go: it stays with the item.
    if (const ErrorCodes::EResult refused = checkTargetName(name); refused != ErrorCodes::resOK) {
      LOG_WARNING << "Not saving " << key << " as " << destination << ": " << ErrorCodes::resultAsString(refused);
      countFileFailed(key, destination, refused);
      continue;
    }
    item->closeWorkFile();
    LOG_DEBUG << "queueSave " << key << " -> " << destination << " state " << item->recoveryState() << " thumbState "
              << item->thumbnailState() << " previewState " << item->previewState();
    FSaveThread->queueSave(key, destination);
    ++FFilesInFlight;
    ++FFilesQueued;
  }
  if (FSaveThread && FFilesInFlight == 0) endOfQueue();
}

void VXBaseController::endOfQueue() {
  if (FFilesLeftOut == 0) {
    finishSave();
    return;
  }
  // All that fits is saved; the rest waits for the user's word.
  const bool retry = FSaveEventHandler != nullptr && FSaveEventHandler->askRetryOutOfSpace();
  // The save may have ended while the question was open.
  if (!FSaveThread) return;
  if (!retry) {
    abortSave(ErrorCodes::resOutOfSpace);
    return;
  }
  FSaveThread->forgetRoom();
  FFilesLeftOut = 0;
  for (const auto& [key, name] : std::exchange(FLeftOut, {})) {
    const ScanResultItem* item = FScanResult->findItem(key);
    if (item == nullptr || !isSaveCandidate(*item)) continue;
    // The folder is computed afresh: the user may have chosen another
    // destination meanwhile.
    const std::string destination = destinationFolder(key) + "/" + name;
    FGivenDestinations.insert(ScanResult::nameKey(destination));
    LOG_DEBUG << "queueSave " << key << " -> " << destination;
    FSaveThread->queueSave(key, destination);
    ++FFilesInFlight;
  }
  if (FFilesInFlight == 0) finishSave();
}

std::string VXBaseController::destinationNameIn(const std::string& folder, const std::string& targetName) {
  const std::string mapped = destinationFileName(targetName);
  std::string name = mapped;
  // Two names may map to one ("a?.jpg", "a*.jpg"): the later gets a number.
  for (unsigned number = 2; !FGivenDestinations.insert(ScanResult::nameKey(folder + "/" + name)).second; ++number)
    name = numberedFileName(mapped, number);
  return name;
}

std::string VXBaseController::generatedNameIn(const std::string& folder, const std::string& refusedName) {
  const std::string extension = Files::extension(refusedName);
  for (;;) {
    char number[16];
    std::snprintf(number, sizeof number, "%03i", FScanResult->getNextFileIndex("File", extension));
    const std::string name = destinationFileName(std::string("File") + number + (extension.empty() ? "" : ".") + extension);
    struct stat existing {};
    if (FScanResult->isTargetNameUsed(name) || ::lstat((folder + "/" + name).c_str(), &existing) == 0) continue;
    if (FGivenDestinations.insert(ScanResult::nameKey(folder + "/" + name)).second) return name;
  }
}

void VXBaseController::processSaveEvents() {
  if (FSaveEventPumpBusy) return;
  FSaveEventPumpBusy = true;
  while (FSaveThread) {
    const auto [popped, event] = FSaveThread->events().pop(0);
    if (!popped) break;
    std::unique_ptr<SaveThreadEvent> owned(event);
    switch (event->type()) {
      case SaveThreadEvent::started: handleFileSaveStarted(event->sourceName(), event->destName()); break;
      case SaveThreadEvent::progress:
        if (const auto* progress = dynamic_cast<const SaveThreadEventFileSaveProgress*>(event))
          handleFileSaveProgress(event->sourceName(), event->destName(), progress->bytesSaved(), progress->size());
        break;
      case SaveThreadEvent::failed:
        if (const auto* failed = dynamic_cast<const SaveThreadEventFileSaveFailed*>(event))
          handleFileSaveFailed(event->sourceName(), event->destName(), failed->result());
        break;
      case SaveThreadEvent::completed:
        if (const auto* completed = dynamic_cast<const SaveThreadEventFileSaveCompleted*>(event))
          handleFileSaveCompleted(event->sourceName(), event->destName(), completed->savedName());
        break;
      default: break;
    }
  }
  FSaveEventPumpBusy = false;
}

void VXBaseController::handleFileSaveStarted(const std::string& source, const std::string& destination) {
  LOG_DEBUG << "handleFileSaveStarted " << destination;
  if (FSaveEventHandler) FSaveEventHandler->fileSaveStarted(source, destination);
}

void VXBaseController::handleFileSaveProgress(const std::string& source, const std::string& destination,
                                              std::uint64_t bytesSaved, std::uint64_t size) {
  LOG_DEBUG << "handleFileSaveProgress " << destination;
  if (FSaveEventHandler) FSaveEventHandler->fileSaveProgress(source, destination, bytesSaved, size);
}

void VXBaseController::handleFileSaveCompleted(const std::string& source, const std::string& destination,
                                               const std::string& savedName) {
  LOG_DEBUG << "handleFileSaveCompleted " << source << " -> " << destination;
  // The destination's file system may have refused the name as queued.
  const std::string& saved = savedName.empty() ? destination : savedName;
  recordFileSaved(source, saved);
  if (FSaveEventHandler) FSaveEventHandler->fileSaveCompleted(source, saved);
  queueNextFileSave();
}

void VXBaseController::recordFileSaved(const std::string& source, const std::string& saved) {
  ++FFilesSaved;
  if (FFilesInFlight > 0) --FFilesInFlight;
  if (ScanResultItem* item = FScanResult->findItem(source)) {
    if (lastComponent(saved) != item->targetFileName()) ++FFilesRenamed;
    item->setWorkFileName(saved);
    item->setSaved();
  }
}

void VXBaseController::countFileFailed(const std::string& source, const std::string& destination,
                                       ErrorCodes::EResult result) {
  ++FFilesFailed;
  if (FSaveOutcome.failedFile.empty()) {
    FSaveOutcome.failedFile = lastComponent(destination);
    FSaveOutcome.failedCode = result;
  }
  if (FSaveEventHandler) FSaveEventHandler->fileSaveFailed(source, destination, result);
}

void VXBaseController::handleFileSaveFailed(const std::string& source, const std::string& destination,
                                            ErrorCodes::EResult result) {
  LOG_DEBUG << "handleFileSaveFailed " << destination << " Result " << ErrorCodes::resultAsString(result);
  // A name the destination's file system still refuses: once more under a
  // generated name, and the save goes on.
  const bool nameRefused = result == ErrorCodes::resInvalidParameter || result == ErrorCodes::resNameTooLong;
  if (nameRefused && FScanResult->findItem(source) != nullptr && FGeneratedNameKeys.insert(source).second) {
    const std::string folder = Files::directoryOf(destination);
    const std::string fallback = folder + "/" + generatedNameIn(folder, lastComponent(destination));
    LOG_WARNING << "The destination refused " << destination << ", saving as " << fallback;
    FSaveThread->queueSave(source, fallback);
    return;
  }
  if (result == ErrorCodes::resOutOfSpace && FScanResult->findItem(source) != nullptr) {
    // Left out, its partial copy gone; the smaller files after it are still
    // tried, and the user is asked once every file was.
    if (FFilesInFlight > 0) --FFilesInFlight;
    ++FFilesLeftOut;
    FLeftOut.emplace_back(source, lastComponent(destination));
    if (FSaveEventHandler) FSaveEventHandler->fileSaveFailed(source, destination, result);
    queueNextFileSave();
    return;
  }
  if (result == ErrorCodes::resAccessDenied && FScanResult->findItem(source) != nullptr) {
    const bool retry = FSaveEventHandler != nullptr && FSaveEventHandler->askRetryAccessDenied();
    // The save may have ended while the question was open.
    if (!FSaveThread) return;
    if (!retry) {
      abortSave(result);
      return;
    }
    // The folder is computed afresh: the user may have chosen another
    // destination meanwhile.
    const std::string newDestination = destinationFolder(source) + "/" + lastComponent(destination);
    LOG_DEBUG << "queueSave " << source << " -> " << newDestination;
    FSaveThread->queueSave(source, newDestination);
    FSaveThread->resumeSaving();
    return;
  }
  // A file whose item is gone is simply given up; the save thread paused
  // itself for it on an unwritable destination. Any other failure leaves
  // the thread's pause alone: it may belong to a later file.
  if (result == ErrorCodes::resAccessDenied) FSaveThread->resumeSaving();
  if (FFilesInFlight > 0) --FFilesInFlight;
  countFileFailed(source, destination, result);
  queueNextFileSave();
}

void VXBaseController::endSaveThread() {
  FSaveThread->terminate();
  // The job in hand is finished before the thread ends: a file it saved is
  // recorded on its item, so that the item does not point at the moved work
  // file. Nobody is told any more.
  for (;;) {
    const bool running = FSaveThread->isRunning();
    const auto [popped, event] = FSaveThread->events().pop(running ? 10 : 0);
    if (!popped) {
      if (running) continue;
      break;
    }
    std::unique_ptr<SaveThreadEvent> owned(event);
    const auto* completed = dynamic_cast<const SaveThreadEventFileSaveCompleted*>(event);
    if (completed == nullptr) continue;
    const std::string& saved = completed->savedName().empty() ? completed->destName() : completed->savedName();
    LOG_DEBUG << "Saved while stopping: " << completed->sourceName() << " -> " << saved;
    recordFileSaved(completed->sourceName(), saved);
  }
  FSaveThread.reset();
  endDeferredWrites();
}

void VXBaseController::abortSave(ErrorCodes::EResult code) {
  endSaveThread();
  recordOutcome(code);
  if (FSaveEventHandler) FSaveEventHandler->saveAborted(code);
}

void VXBaseController::finishSave() {
  endSaveThread();
  recordOutcome(ErrorCodes::resOK);
  if (FSaveEventHandler) FSaveEventHandler->saveCompleted();
}

}  // namespace VXApp
