#include "Burn/BurnController.h"

#include "Burn/BurnThread.h"
#include "Burn/BurnUI.h"
#include "DiscRec/ImageSizeEstimate.h"
#include "Engine/FileTypeFunctions.h"
#include "FileInfo/FileInformation.h"
#include "Foundation/Log.h"
#include "VXApp/ScanResult.h"
#include "VXApp/ScanResultItem.h"
#include "VXApp/SaveFolders.h"

#include <algorithm>
#include <iterator>

namespace Burn {

namespace {

constexpr std::uint64_t sectorBytes = 2048;

bool isCD(DiscRec::EMediaType type) { return type == DiscRec::CDR || type == DiscRec::CDRW; }

// Clears a flag however the scope is left.
class TickGuard {
public:
  explicit TickGuard(bool& flag) : FFlag(flag) { FFlag = true; }
  ~TickGuard() { FFlag = false; }
  TickGuard(const TickGuard&) = delete;
  TickGuard& operator=(const TickGuard&) = delete;

private:
  bool& FFlag;
};

}  // namespace

const char* burnControllerStateName(EBurnControllerState state) {
  switch (state) {
    case Idle: return "Idle";
    case WaitingForMedia: return "WaitingForMedia";
    case CheckingMedia: return "CheckingMedia";
    case BuildingImage: return "BuildingImage";
    case InitializingWrite: return "InitializingWrite";
    case Writing: return "Writing";
    case FinalizingWrite: return "FinalizingWrite";
    case CompletedOK: return "CompletedOK";
    case Failed: return "Failed";
  }
  return "<Unknown>";
}

std::deque<PendingFile> BurnController::savedFiles(const VXApp::ScanResult* result,
                                                   const VXApp::SaveFolders& folders) {
  std::deque<PendingFile> files;
  if (!result) return files;
  // The folder is the one the save step used (a named file's volume and
  // folders, a found-by-content file's category).
  const VXApp::VolumeFolders volumes = folders.volumeFolders(result);
  for (std::size_t i = 0; i < result->count(); ++i) {
    const VXApp::ScanResultItem* item = result->item(i);
    // Only files a save put into the destination: a file whose save failed or
    // never ran has no place on a disc yet.
    if (!item->keep() || !item->saved() || item->recoveryState() != VXApp::irsRecovered) continue;
    PendingFile file;
    // After the save this names the saved file; used as it is.
    file.FSourcePath = item->workFileName();
    file.FFolder = folders.itemSaveFolder(*item, volumes);
    file.FSize = item->fileSize();
    files.push_back(std::move(file));
  }
  return files;
}

BurnController::BurnController(BurnUI* ui, std::deque<PendingFile> files)
    : FBurnUI(ui),
      FPendingFiles(std::move(files)),
      FManager(std::make_unique<DiscRec::Manager>()),
      FThreadFactory([](std::deque<PendingFile>* discFiles, const std::string& recorderId) {
        return std::make_unique<BurnThread>(discFiles, recorderId);
      }) {
  for (PendingFile& file : FPendingFiles) {
    file.FWritten = false;
    FPendingSize += file.FSize;
  }
  FTotalSize = FPendingSize;
  FTotalCount = FPendingCount = FPendingFiles.size();
}

BurnController::~BurnController() {
  if (FThread) {
    FThread->cancel();
    FThread->join();
  }
}

void BurnController::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "FTotalSize", FTotalSize);
  Log::logField(logger, "FCompletedSize", FCompletedSize);
  Log::logField(logger, "FPendingSize", FPendingSize);
  Log::logField(logger, "FTotalCount", FTotalCount);
  Log::logField(logger, "FCompletedCount", FCompletedCount);
  Log::logField(logger, "FPendingCount", FPendingCount);
  Log::logField(logger, "FConsumedCD", FConsumedCD);
  Log::logField(logger, "FConsumedDVD", FConsumedDVD);
  Log::logField(logger, "FState", burnControllerStateName(FState));
  Log::logField(logger, "FErrorCode", ErrorCodes::resultAsString(FErrorCode));
}

ErrorCodes::EResult BurnController::start(const std::string& recorderId) {
  if (FState != Idle) return ErrorCodes::resActive;
  if (FPendingFiles.empty()) return ErrorCodes::resInvalidRequestType;
  FManager->refresh();
  DiscRec::Device* device = FManager->deviceById(recorderId);
  if (!device) return ErrorCodes::resNotFound;
  FDevice = device;
  FRecorderId = recorderId;
  FErrorCode = ErrorCodes::resOK;
  setState(WaitingForMedia);
  tick();
  return FErrorCode;
}

void BurnController::cancel() {
  if (FThread) {
    FThread->cancel();
    // Kept for a thread already past its last file: that disc is finished,
    // and the run ends after it.
    FCancelRequested = true;
    return;
  }
  // A finished run keeps its outcome.
  if (FState == CompletedOK || FState == Failed) return;
  FErrorCode = ErrorCodes::resCancelled;
  setState(Failed);
}

void BurnController::tick() {
  if (FTicking || FState == Idle || FState == CompletedOK || FState == Failed) return;
  TickGuard guard(FTicking);
  switch (FState) {
    case WaitingForMedia: tickWaitingForMedia(); break;
    case CheckingMedia: tickCheckingMedia(); break;
    case BuildingImage:
    case InitializingWrite:
    case Writing:
    case FinalizingWrite: pollThread(); break;
    default: break;
  }
}

void BurnController::setState(EBurnControllerState state) {
  if (state == FState) return;
  LOG_DEBUG << "Change state " << burnControllerStateName(FState) << "->" << burnControllerStateName(state);
  FState = state;
  if (FBurnUI) FBurnUI->stateChanged(state);
}

void BurnController::tickWaitingForMedia() {
  const DiscRec::EMediaLoadState load = FDevice->getMediaLoadState();
  if (load == DiscRec::NoMedia || load == DiscRec::Unknown) return;
  LOG_DEBUG << "WFM: Current state " << DiscRec::loadStateName(load);
  setState(CheckingMedia);
}

void BurnController::tickCheckingMedia() {
  const DiscRec::EMediaLoadState load = FDevice->getMediaLoadState();
  switch (load) {
    case DiscRec::NoMedia:
    case DiscRec::Unknown: setState(WaitingForMedia); return;
    case DiscRec::BecomingReady: return;
    case DiscRec::LoadedBlank: startWriting(); return;
    default:
      LOG_DEBUG << "CM: Current state " << DiscRec::loadStateName(load);
      (void)FDevice->openTray();  // a tray that stays shut is opened by hand
      setState(WaitingForMedia);
      return;
  }
}

// The disc takes the queued files in queue order, skipping each one whose
// image would no longer fit: the image's own sectors (descriptors, path
// tables, both directory trees) are counted with the files', so a disc the
// image would overfill is never started.
void BurnController::startWriting() {
  FMediaType = FDevice->getMediaType();
  const std::int64_t free = FDevice->getMediaBlocksFree();
  const std::uint64_t blocksFree = free > 0 ? static_cast<std::uint64_t>(free) : 0;
  DiscRec::ImageSizeEstimate image;
  std::deque<PendingFile> stay;
  for (PendingFile& file : FPendingFiles) {
    const std::string discPath = discPathOf(file);
    if (image.sectorsWith(discPath, file.FSize) <= blocksFree) {
      image.addFile(discPath, file.FSize);
      FDiscFiles.push_back(std::move(file));
    } else {
      stay.push_back(std::move(file));
    }
  }
  FPendingFiles = std::move(stay);

  if (FDiscFiles.empty()) {
    (void)FDevice->openTray();  // a tray that stays shut is opened by hand
    // What a disc needs to take at least one of the waiting files.
    std::uint64_t minimum = 0;
    for (const PendingFile& file : FPendingFiles) {
      const std::uint64_t bytes = DiscRec::ImageSizeEstimate().sectorsWith(discPathOf(file), file.FSize) * sectorBytes;
      if (minimum == 0 || bytes < minimum) minimum = bytes;
    }
    if (FBurnUI) FBurnUI->mediaTooSmall(minimum);
    LOG_WARNING << "Failing: " << FPendingFiles.size() << " PendingFiles";
    for (const PendingFile& file : FPendingFiles)
      LOG_WARNING << "  PendingFile: " << file.FSourcePath << " (" << file.FSize << ")";
    return;
  }

  setState(BuildingImage);
  FThread = FThreadFactory(&FDiscFiles, FDevice->id());
  if (!FThread->start()) {
    LOG_ERROR << "Could not start the burn thread: " << FThread->Threads::Thread::result();
    FThread.reset();
    failDisc(ErrorCodes::resUnhandledOSError);
  }
}

void BurnController::pollThread() {
  DiscRec::RecordingState recording;
  while (FThread->popRecordingState(&recording)) {
    switch (recording.state) {
      case DiscRec::Validating:
      case DiscRec::Formatting:
      case DiscRec::Initializing:
      case DiscRec::Calibrating: setState(InitializingWrite); break;
      case DiscRec::Writing:
        setState(Writing);
        if (FBurnUI) FBurnUI->progress(static_cast<int>(recording.progress * 100.0f));
        break;
      case DiscRec::Finalizing:
      case DiscRec::Completed: setState(FinalizingWrite); break;
      default: break;
    }
  }
  if (FThread->isRunning()) return;
  const ErrorCodes::EResult result = FThread->result();
  FThread.reset();
  if (result != ErrorCodes::resOK)
    failDisc(result);
  else
    settleWrittenDisc();
}

void BurnController::failDisc(ErrorCodes::EResult result) {
  FErrorCode = result;
  FMediaType = DiscRec::Unsupported;
  FPendingFiles.insert(FPendingFiles.begin(), std::make_move_iterator(FDiscFiles.begin()),
                       std::make_move_iterator(FDiscFiles.end()));
  FDiscFiles.clear();
  setState(Failed);
}

void BurnController::settleWrittenDisc() {
  std::deque<PendingFile> notTaken;
  for (PendingFile& file : FDiscFiles) {
    if (!file.FWritten) {
      notTaken.push_back(std::move(file));
      continue;
    }
    FCompletedSize += file.FSize;
    FPendingSize -= file.FSize;
    ++FCompletedCount;
    --FPendingCount;
  }
  FPendingFiles.insert(FPendingFiles.begin(), std::make_move_iterator(notTaken.begin()),
                       std::make_move_iterator(notTaken.end()));
  FDiscFiles.clear();
  if (isCD(FMediaType))
    ++FConsumedCD;
  else
    ++FConsumedDVD;
  FMediaType = DiscRec::Unsupported;
  if (FPendingFiles.empty()) {
    setState(CompletedOK);
  } else if (FCancelRequested) {
    FErrorCode = ErrorCodes::resCancelled;
    setState(Failed);
  } else if (!lookUpRecorderAgain()) {
    FErrorCode = ErrorCodes::resNotFound;
    setState(Failed);
  } else {
    setState(WaitingForMedia);
  }
}

// The device keeps what it last read of its medium for a while: a disc
// written faster than that would still read as the blank disc it was. A
// fresh device reads the medium that is in the recorder now.
bool BurnController::lookUpRecorderAgain() {
  FManager->refresh();
  FDevice = FManager->deviceById(FRecorderId);
  return FDevice != nullptr;
}

}  // namespace Burn
