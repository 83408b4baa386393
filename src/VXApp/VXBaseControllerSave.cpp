#include "VXApp/VXBaseController.h"

#include <memory>

#include "Recovery/SaveThread.h"
#include "VXApp/SaveSession.h"

// Saving, forwarded to SaveSession; before initialize nothing is saved and
// every count reads 0.
namespace VXApp {

std::unique_ptr<SaveThread> VXBaseController::createSaveThread() {
  return std::make_unique<SaveThread>(pretendSaveErrors(), nullptr, fileOwner());
}

bool VXBaseController::saveThreadExists() const { return FSave && FSave->isRunning(); }

void VXBaseController::setSaveEventHandler(SaveEventHandler* handler) {
  if (FSave) FSave->setEventHandler(handler);
}

void VXBaseController::startSave() {
  if (isBusy() || !FSave) return;
  FSave->start();
}

ErrorCodes::EResult VXBaseController::checkSaveDestination(const std::string& folder) {
  return FSave ? FSave->checkDestination(folder) : checkDestination(folder, 0, FDestination.probe());
}

const SaveOutcome& VXBaseController::lastSaveOutcome() const {
  static const SaveOutcome none;
  return FSave ? FSave->lastOutcome() : none;
}

unsigned VXBaseController::unsavedFileCount() const { return FSave ? FSave->unsavedFileCount() : 0; }

void VXBaseController::stopSave() {
  if (FSave) FSave->stop();
}

void VXBaseController::pauseSave() {
  if (FSave) FSave->pause();
}

void VXBaseController::resumeSave() {
  if (FSave) FSave->resume();
}

unsigned VXBaseController::filesTotal() const { return FSave ? FSave->filesTotal() : 0; }
unsigned VXBaseController::filesSaved() const { return FSave ? FSave->filesSaved() : 0; }
unsigned VXBaseController::filesFailed() const { return FSave ? FSave->filesFailed() : 0; }
unsigned VXBaseController::filesLeftOut() const { return FSave ? FSave->filesLeftOut() : 0; }

}  // namespace VXApp
