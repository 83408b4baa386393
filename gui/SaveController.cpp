#include "SaveController.h"

#include "Image/Picture.h"
#include "SaveStatus.h"
#include "VXApp/ScanResultItem.h"
#include "VXApp/SavePageModel.h"

SaveController::SaveController(SaveUI* ui, VXApp::SaveRunModel& save, SaveHost& host)
    : FUI(ui), FSave(save), FHost(host) {
  result().setEventHandler(this);
  FSave.setSaveEventHandler(this);
  FHost.updateButtons();
  FSave.startSave();
}

SaveController::~SaveController() {
  result().setEventHandler(nullptr);
  FSave.setSaveEventHandler(nullptr);
}

VXApp::ScanResult& SaveController::result() const { return *FSave.scanResult(); }

bool SaveController::isFinished() const { return !FSave.isSaving(); }

int SaveController::progressPercent() const {
  return saveProgressPercent(FSave.filesSaved(), FSave.filesFailed(), FSave.filesTotal());
}

void SaveController::stop() {
  FSave.pauseSave();
  if (FUI->confirmCancel()) FSave.stopSave();
  // After a Yes the run ends at the next queueing step, at once when no file
  // is in flight.
  FSave.resumeSave();
}

void SaveController::fileSaveStarted(const std::string& source, const std::string& destination) {
  // A source that names no item is ignored, as failures are.
  VXApp::ScanResultItem* item = result().findItem(source);
  if (!item) return;
  FUI->fileStarted(destination);
  if (item->thumbnailState() == VXApp::iisLoaded) FUI->showPicture(item->thumbnailBitmap());
}

void SaveController::fileSaveFailed(const std::string& source, const std::string& destination,
                                    ErrorCodes::EResult code) {
  VXApp::ScanResultItem* item = result().findItem(source);
  if (!item) return;
  if (item->key() != FThumbnailKey && item->thumbnailState() == VXApp::iisGenerating) item->cancelThumbnail();
  item->setGuiValue(code);
  FUI->fileFailed(item, destination, code);
}

void SaveController::fileSaveCompleted(const std::string& source, const std::string& destination) {
  VXApp::ScanResultItem* item = result().findItem(source);
  if (!item) return;
  if (item->thumbnailState() == VXApp::iisLoaded) {
    FUI->showPicture(item->thumbnailBitmap());
  } else if (FThumbnailKey.empty()) {
    // One request at a time: the picture of the latest file that has one.
    item->requestThumbnail();
    FThumbnailKey = item->key();
  }
  item->setGuiValue(0);
  FUI->fileSaved(item, destination);
}

void SaveController::endRun() {
  FThumbnailKey.clear();
  FUI->showPicture(Image::Picture());
  FUI->fileStarted(std::string());
}

void SaveController::saveCompleted() {
  endRun();
  FUI->saveCompleted();
}

void SaveController::saveAborted(ErrorCodes::EResult code) {
  endRun();
  FUI->saveAborted(code);
}

bool SaveController::askRetryOutOfSpace() { return FUI->askRetryOutOfSpace(); }
bool SaveController::askRetryAccessDenied() { return FUI->askRetryWriteError(); }
bool SaveController::askRetrySourceChanged() { return FUI->askRetrySourceChanged(); }

void SaveController::itemThumbnailStateChanged(VXApp::ScanResultItem* item) {
  if (item->key() != FThumbnailKey) return;
  FThumbnailKey.clear();
  if (FSave.isSaving() && item->thumbnailState() == VXApp::iisLoaded) FUI->showPicture(item->thumbnailBitmap());
}
