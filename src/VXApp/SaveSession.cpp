#include "VXApp/SaveSession.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

#include "Engine/FileTypeFunctions.h"
#include "FileInfo/FileInformation.h"
#include "Foundation/FileSystem.h"
#include "Foundation/Log.h"
#include "Foundation/PathNames.h"
#include "Recovery/CutRecordingRepairs.h"
#include "Recovery/DeviceIdentity.h"
#include "Recovery/SaveEventHandler.h"
#include "Recovery/SaveThread.h"
#include "Recovery/TargetNames.h"
#include "VXApp/ScanResult.h"
#include "VXApp/ScanResultItem.h"
#include "VXApp/TickedEvents.h"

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

SaveSession::SaveSession(ScanResult& result, const SaveFolders& folders, Links links)
    : FResult(result), FFolders(folders), FLinks(std::move(links)) {}

SaveSession::~SaveSession() {
  if (FThread) end();
}

float SaveSession::progress() const {
  if (FFilesTotal == 0) return 0.0f;
  return static_cast<float>(static_cast<double>(FFilesSaved + FFilesFailed + FFilesLeftOut) / FFilesTotal);
}

std::string SaveSession::destinationFolder(const std::string& key) {
  const ScanResultItem* item = FResult.findItem(key);
  const std::string relative = item != nullptr ? FFolders.itemSaveFolder(*item, FVolumes) : std::string();
  std::string folder = FFolders.sessionPath();
  if (!relative.empty()) folder += "/" + relative;
  Files::normalizeSeparators(folder);
  // A folder that cannot be made shows up as the file's failure (the save
  // thread cannot create the file in it); the log says why, and the next
  // file in it tries again.
  if (FMadeFolders.count(folder) != 0) return folder;
  if (FLinks.owner.makePath(folder))
    FMadeFolders.insert(folder);
  else
    LOG_WARNING << "Could not make the folder " << folder;
  return folder;
}

bool SaveSession::isCandidate(const ScanResultItem& item) { return item.keep() && !item.saved(); }

unsigned SaveSession::unsavedFileCount() const {
  unsigned count = 0;
  for (std::size_t i = 0; i < FResult.count(); ++i)
    if (isCandidate(*FResult.item(i))) ++count;
  return count;
}

ErrorCodes::EResult SaveSession::checkDestination(const std::string& folder) const {
  // A move within one file system takes no room; a copy takes the file's
  // size. What fits is saved: a folder is refused only when not even the
  // smallest copy fits.
  std::optional<std::uint64_t> bytesNeeded;
  struct stat destination {};
  const std::string existing = nearestExistingFolder(folder);
  const bool known = !existing.empty() && ::stat(existing.c_str(), &destination) == 0;
  for (std::size_t i = 0; i < FResult.count(); ++i) {
    const ScanResultItem& item = *FResult.item(i);
    if (!isCandidate(item)) continue;
    struct stat work {};
    if (known && ::stat(item.key().c_str(), &work) == 0 && work.st_dev == destination.st_dev) continue;
    bytesNeeded = std::min(bytesNeeded.value_or(UINT64_MAX), item.fileSize());
  }
  return VXApp::checkDestination(folder, bytesNeeded.value_or(0), FFolders.probe());
}

void SaveSession::recordOutcome(ErrorCodes::EResult endCode) {
  FOutcome.total = FFilesTotal;
  FOutcome.saved = FFilesSaved;
  FOutcome.failed = FFilesFailed;
  FOutcome.left = unsavedFileCount();
  FOutcome.renamed = FFilesRenamed;
  FOutcome.leftOut = FFilesLeftOut;
  FOutcome.endCode = endCode;
}

void SaveSession::refuse(ErrorCodes::EResult code) {
  recordOutcome(code);
  if (FHandler) FHandler->saveAborted(code);
}

void SaveSession::start() {
  if (FThread) return;
  const std::string target = FFolders.sessionPath();
  FOutcome = SaveOutcome();
  FOutcome.folder = target;
  FFilesInFlight = 0;
  FFilesSaved = 0;
  FFilesFailed = 0;
  FFilesRenamed = 0;
  FFilesLeftOut = 0;
  FLeftOut.clear();
  FGivenDestinations.clear();
  FGeneratedNameKeys.clear();
  FSavedRecordings.clear();
  FSavedItems.clear();
  FMadeFolders.clear();
  FFilesTotal = unsavedFileCount();
  if (FLinks.isOnScannedDevice && FLinks.isOnScannedDevice(target)) {
    LOG_ERROR << "Not saving onto the searched device: " << target;
    refuse(ErrorCodes::resDestinationOnScannedDevice);
    return;
  }
  // Nothing is moved into a folder that cannot take the files: the reason
  // is told at once and every file stays where it is.
  if (const ErrorCodes::EResult refused = checkDestination(target); refused != ErrorCodes::resOK) {
    LOG_ERROR << "Not saving into " << target << ": " << ErrorCodes::resultAsString(refused);
    refuse(refused);
    return;
  }
  FStopCode = ErrorCodes::resOK;
  FPaused = false;
  FVolumes = FFolders.volumeFolders(&FResult);
  // The check above found a way to make it; what still stands in the way
  // (a link to nowhere, a folder removed meanwhile) would fail every file
  // one by one, so the whole save is refused with the reason instead.
  if (!FLinks.owner.makePath(target)) {
    LOG_ERROR << "Not saving into " << target << ": the folder could not be made";
    refuse(ErrorCodes::resDirectoryNotFound);
    return;
  }
  FNextItem = 0;
  if (FLinks.runningChanged) FLinks.runningChanged(true);
  FThread = FLinks.makeThread();
  if (std::shared_ptr<FoundFileDevice> device = FResult.sourceDevice()) {
    // The files kept as runs are read only from the device the scan read.
    FThread->setSourceCheck([device, scanned = FResult.sourceIdentity()] {
      DeviceIdentity now;
      if (DeviceIdentity::take(*device, now) != ErrorCodes::resOK || now != scanned)
        return ErrorCodes::resSourceChanged;
      return ErrorCodes::resOK;
    });
  }
  // Each file sends its events (started, completed): a queue that fills
  // between timer ticks held the save to one queue a tick, a minute for
  // 150,000 small files. It asks for a tick itself.
  if (FLinks.requestTick) {
    auto& events = FThread->events();
    events.setFillingNotice(flowingEvents(events), FLinks.requestTick);
  }
  if (!FThread->start()) {
    // Queued files would wait for ever.
    LOG_ERROR << "Could not start the save thread";
    abort(ErrorCodes::resInternalError);
    return;
  }
  queueNext();
}

void SaveSession::stop() {
  if (!FThread) return;
  FStopCode = ErrorCodes::resCancelled;
  // Stop means stop: files not started stay unsaved (kept for another run);
  // only the one in hand is finished.
  const std::size_t dropped = FThread->dropQueuedJobs();
  FFilesInFlight -= static_cast<unsigned>(std::min<std::size_t>(dropped, FFilesInFlight));
  if (FFilesInFlight == 0 && !FPaused) queueNext();
}

void SaveSession::pause() {
  if (FThread) FPaused = true;
}

void SaveSession::resume() {
  if (!FThread) return;
  FPaused = false;
  if (FFilesInFlight == 0) queueNext();
}

void SaveSession::queueNext() {
  // A listener may have ended the save from inside a report.
  if (!FThread) return;
  if (FStopCode != ErrorCodes::resOK) {
    abort(FStopCode);
    return;
  }
  if (FPaused) return;
  for (; FNextItem < FResult.count() && FThread && FFilesInFlight < maxFilesInFlight; ++FNextItem) {
    ScanResultItem* item = FResult.item(FNextItem);
    if (!isCandidate(*item)) continue;
    const std::string key = item->key();
    const std::string folder = destinationFolder(key);
    const std::string name =
        item->targetFileName().empty() ? std::string() : destinationNameIn(folder, item->targetFileName());
    const std::string destination = folder + "/" + name;
    // Failed here, before its work file is let go: it stays with the item.
    if (const ErrorCodes::EResult refused = checkTargetName(name); refused != ErrorCodes::resOK) {
      LOG_WARNING << "Not saving " << key << " as " << destination << ": " << ErrorCodes::resultAsString(refused);
      countFailed(key, destination, refused);
      continue;
    }
    item->closeWorkFile();
    LOG_DEBUG << "queueSave " << key << " -> " << destination << " state " << item->recoveryState() << " thumbState "
              << item->thumbnailState() << " previewState " << item->previewState();
    queueJob(key, destination);
    ++FFilesInFlight;
  }
  if (FThread && FFilesInFlight == 0) endOfQueue();
}

void SaveSession::queueJob(const std::string& key, const std::string& destination) {
  const ScanResultItem* item = FResult.findItem(key);
  if (item == nullptr || !item->isRuns()) {
    FThread->queueSave(key, destination);
    return;
  }
  SaveThread::DeviceBytes bytes;
  bytes.open = item->bytesOpener();
  bytes.fingerprint = item->fingerprint();
  FThread->queueSave(key, destination, std::move(bytes));
}

void SaveSession::endOfQueue() {
  if (FFilesLeftOut == 0) {
    finish();
    return;
  }
  // All that fits is saved; the rest waits for the user's word.
  const bool retry = FHandler != nullptr && FHandler->askRetryOutOfSpace();
  // The save may have ended while the question was open.
  if (!FThread) return;
  if (!retry) {
    abort(ErrorCodes::resOutOfSpace);
    return;
  }
  FThread->forgetRoom();
  FFilesLeftOut = 0;
  FMadeFolders.clear();
  for (const auto& [key, name] : std::exchange(FLeftOut, {})) {
    const ScanResultItem* item = FResult.findItem(key);
    if (item == nullptr || !isCandidate(*item)) continue;
    // The folder is computed afresh: the user may have chosen another
    // destination meanwhile.
    const std::string destination = destinationFolder(key) + "/" + name;
    (void)FGivenDestinations.insert(ScanResult::nameKey(destination));
    LOG_DEBUG << "queueSave " << key << " -> " << destination;
    queueJob(key, destination);
    ++FFilesInFlight;
  }
  if (FFilesInFlight == 0) finish();
}

std::string SaveSession::destinationNameIn(const std::string& folder, const std::string& targetName) {
  const std::string mapped = destinationFileName(targetName);
  std::string name = mapped;
  // Two names may map to one ("a?.jpg", "a*.jpg"): the later gets a number.
  for (unsigned number = 2; !FGivenDestinations.insert(ScanResult::nameKey(folder + "/" + name)); ++number)
    name = numberedFileName(mapped, number);
  return name;
}

std::string SaveSession::generatedNameIn(const std::string& folder, const std::string& refusedName) {
  const std::string extension = Files::extension(refusedName);
  for (;;) {
    char number[16];
    std::snprintf(number, sizeof number, "%03i", FResult.getNextFileIndex("File", extension));
    const std::string name = destinationFileName(std::string("File") + number + (extension.empty() ? "" : ".") + extension);
    struct stat existing {};
    if (FResult.isTargetNameUsed(name) || ::lstat((folder + "/" + name).c_str(), &existing) == 0) continue;
    if (FGivenDestinations.insert(ScanResult::nameKey(folder + "/" + name))) return name;
  }
}

void SaveSession::pump() {
  if (FPumping) return;
  FPumping = true;
  // Events that keep coming are taken for a while, then the window gets its
  // turn and the next tick is asked for at once.
  const auto deadline = std::chrono::steady_clock::now() + eventsBudgetPerTick;
  if (FThread) FThread->events().rearmFillingNotice();
  while (FThread) {
    if (std::chrono::steady_clock::now() >= deadline) {
      if (FLinks.requestTick) FLinks.requestTick();
      break;
    }
    const auto [popped, event] = FThread->events().pop(0);
    if (!popped) break;
    std::unique_ptr<SaveThreadEvent> owned(event);
    const std::string& source = event->sourceName();
    const std::string& destination = event->destName();
    switch (event->type()) {
      case SaveThreadEvent::started:
        LOG_DEBUG << "handleFileSaveStarted " << destination;
        if (FHandler) FHandler->fileSaveStarted(source, destination);
        break;
      case SaveThreadEvent::progress:
        if (const auto* progress = dynamic_cast<const SaveThreadEventFileSaveProgress*>(event)) {
          LOG_DEBUG << "handleFileSaveProgress " << destination;
          if (FHandler) FHandler->fileSaveProgress(source, destination, progress->bytesSaved(), progress->size());
        }
        break;
      case SaveThreadEvent::failed:
        if (const auto* failed = dynamic_cast<const SaveThreadEventFileSaveFailed*>(event))
          handleFailed(source, destination, failed->result());
        break;
      case SaveThreadEvent::completed:
        if (const auto* completed = dynamic_cast<const SaveThreadEventFileSaveCompleted*>(event))
          handleCompleted(source, destination, completed->savedName(), completed->mayBeRecording());
        break;
      default: break;
    }
  }
  FPumping = false;
}

void SaveSession::handleCompleted(const std::string& source, const std::string& destination,
                                  const std::string& savedName, bool mayBeRecording) {
  LOG_DEBUG << "handleFileSaveCompleted " << source << " -> " << destination;
  // The destination's file system may have refused the name as queued.
  const std::string& saved = savedName.empty() ? destination : savedName;
  recordSaved(source, saved, mayBeRecording);
  if (FHandler) FHandler->fileSaveCompleted(source, saved);
  queueNext();
}

void SaveSession::recordSaved(const std::string& source, const std::string& saved, bool mayBeRecording) {
  ++FFilesSaved;
  if (FFilesInFlight > 0) --FFilesInFlight;
  if (ScanResultItem* item = FResult.findItem(source)) {
    // Only a refused name is the destination's doing; the others say why apart.
    SaveOutcome names;
    countSavedNameChange(savedNameChange(item->targetFileName(), lastComponent(saved), item->originalDeleted(),
                                         FGeneratedNameKeys.count(source) > 0),
                         names);
    FFilesRenamed += names.renamed;
    FOutcome.firstLetterLost += names.firstLetterLost;
    FOutcome.namesMapped += names.namesMapped;
    item->setWorkFileName(saved);
    item->setSaved();
    FSavedItems.push_back(item);
  }
  if (mayBeRecording) FSavedRecordings.push_back(saved);
}

void SaveSession::countFailed(const std::string& source, const std::string& destination,
                              ErrorCodes::EResult result) {
  ++FFilesFailed;
  if (FOutcome.failedFile.empty()) {
    FOutcome.failedFile = lastComponent(destination);
    FOutcome.failedCode = result;
  }
  if (FHandler) FHandler->fileSaveFailed(source, destination, result);
}

void SaveSession::handleFailed(const std::string& source, const std::string& destination,
                               ErrorCodes::EResult result) {
  LOG_DEBUG << "handleFileSaveFailed " << destination << " Result " << ErrorCodes::resultAsString(result);
  // A name the destination's file system still refuses: once more under a
  // generated name, and the save goes on.
  const bool nameRefused = result == ErrorCodes::resInvalidParameter || result == ErrorCodes::resNameTooLong;
  if (nameRefused && FResult.findItem(source) != nullptr && FGeneratedNameKeys.insert(source).second) {
    const std::string folder = Files::directoryOf(destination);
    const std::string fallback = folder + "/" + generatedNameIn(folder, lastComponent(destination));
    LOG_WARNING << "The destination refused " << destination << ", saving as " << fallback;
    queueJob(source, fallback);
    return;
  }
  if (result == ErrorCodes::resOutOfSpace && FResult.findItem(source) != nullptr) {
    // Left out, its partial copy gone; the smaller files after it are still
    // tried, and the user is asked once every file was.
    if (FFilesInFlight > 0) --FFilesInFlight;
    ++FFilesLeftOut;
    FLeftOut.emplace_back(source, lastComponent(destination));
    if (FHandler) FHandler->fileSaveFailed(source, destination, result);
    queueNext();
    return;
  }
  if (result == ErrorCodes::resAccessDenied && FResult.findItem(source) != nullptr) {
    const bool retry = FHandler != nullptr && FHandler->askRetryAccessDenied();
    // The save may have ended while the question was open.
    if (!FThread) return;
    if (!retry) {
      abort(result);
      return;
    }
    // The folder is computed and made afresh: the user may have chosen
    // another destination meanwhile, or mended this one.
    FMadeFolders.clear();
    const std::string newDestination = destinationFolder(source) + "/" + lastComponent(destination);
    LOG_DEBUG << "queueSave " << source << " -> " << newDestination;
    queueJob(source, newDestination);
    FThread->resumeSaving();
    return;
  }
  if (result == ErrorCodes::resSourceChanged && FResult.findItem(source) != nullptr) {
    // Nothing of it was written: the same file again once the user has
    // connected the device, checked anew before anything is read.
    const bool retry = FHandler != nullptr && FHandler->askRetrySourceChanged();
    if (!FThread) return;
    if (!retry) {
      abort(result);
      return;
    }
    queueJob(source, destination);
    FThread->resumeSaving();
    return;
  }
  // A file whose item is gone is simply given up; the save thread paused
  // itself for it on an unwritable destination. Any other failure leaves
  // the thread's pause alone: it may belong to a later file.
  if (result == ErrorCodes::resAccessDenied) FThread->resumeSaving();
  if (FFilesInFlight > 0) --FFilesInFlight;
  countFailed(source, destination, result);
  queueNext();
}

void SaveSession::end() {
  if (!FThread) return;
  FThread->terminate();
  // The job in hand is finished before the thread ends: a file it saved is
  // recorded on its item, so that the item does not point at the moved work
  // file. Nobody is told any more.
  for (;;) {
    const bool running = FThread->isRunning();
    const auto [popped, event] = FThread->events().pop(running ? 10 : 0);
    if (!popped) {
      if (running) continue;
      break;
    }
    std::unique_ptr<SaveThreadEvent> owned(event);
    const auto* completed = dynamic_cast<const SaveThreadEventFileSaveCompleted*>(event);
    if (completed == nullptr) continue;
    const std::string& saved = completed->savedName().empty() ? completed->destName() : completed->savedName();
    LOG_DEBUG << "Saved while stopping: " << completed->sourceName() << " -> " << saved;
    recordSaved(completed->sourceName(), saved, completed->mayBeRecording());
  }
  FThread.reset();
  if (FLinks.runningChanged) FLinks.runningChanged(false);
}

void SaveSession::abort(ErrorCodes::EResult code) {
  end();
  refuse(code);
}

namespace {

// A donor's set-up comes from a finished movie, which its type says.
bool isMovieType(FileInf::EFileType type) { return VX::fileTypeCategory(type) == FileInf::fcVideo; }

}  // namespace

void SaveSession::repairCutRecordings() {
  // The donor may be any finished movie of the scan: saved now, earlier, or
  // still in its work file.
  std::sort(FSavedItems.begin(), FSavedItems.end(), std::less<>());
  const auto savedNow = [this](const ScanResultItem* item) {
    return std::binary_search(FSavedItems.begin(), FSavedItems.end(), item, std::less<>());
  };
  std::vector<std::string> others;
  std::vector<DonorBytes> onDevice;
  for (std::size_t i = 0; i < FResult.count(); ++i) {
    const ScanResultItem* item = FResult.item(i);
    if (item == nullptr || item->recoveryState() != irsRecovered) continue;
    if (item->isRuns()) {
      // Read from the device only if a cut recording asks for donors.
      if (item->fileSize() <= maxStreamDonorBytes && isMovieType(item->fileInfoType()))
        onDevice.push_back(item->bytesOpener());
    } else if (!savedNow(item)) {
      others.push_back(item->workFileName());
    }
  }
  const std::atomic<int> running{0};
  const auto repairs = VXApp::repairCutRecordings({}, FSavedRecordings, others,
                                                  exclusiveRepairedCopyWriter({}, FLinks.owner), running, onDevice);
  for (const auto& repair : repairs) {
    if (repair.FProblem == ECutRecordingProblem::None) {
      ++FOutcome.repaired;
      continue;
    }
    if (FOutcome.notRepaired++ != 0) continue;
    FOutcome.notRepairedFile = lastComponent(repair.FCutPath);
    switch (repair.FProblem) {
      case ECutRecordingProblem::NoDonor: FOutcome.notRepairedWhy = "NoDonor"; break;
      case ECutRecordingProblem::NoPictures: FOutcome.notRepairedWhy = "NoPictures"; break;
      default: FOutcome.notRepairedWhy = "WriteFailed"; break;
    }
    if (!repair.FWriteFailure.empty()) LOG_ERROR << repair.FWriteFailure;
  }
}

void SaveSession::finish() {
  end();
  repairCutRecordings();
  recordOutcome(ErrorCodes::resOK);
  if (FHandler) FHandler->saveCompleted();
}

void SaveSession::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "FFilesInFlight", FFilesInFlight);
  Log::logField(logger, "FFilesSaved", FFilesSaved);
}

}  // namespace VXApp
