#include "VXApp/VXBaseController.h"
#include "Foundation/SaturatingMath.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "Configuration/OEM/Configuration.h"
#include "Engine/Korvex.h"
#include "Image/ImageData.h"
#include "Recovery/ScanThread.h"
#include "VXApp/OEMPicture.h"
#include "VXApp/SaveSession.h"
#include "VXApp/ScanResult.h"
#include "VXApp/ScanSession.h"

// The scan, forwarded to ScanSession; before initialize nothing runs and
// every figure reads 0.
namespace VXApp {

namespace {

std::uint32_t clampTo32Bits(std::uint64_t value) {
  return Utils::saturate<std::uint32_t>(value);
}

}  // namespace

void appendEndingSlash(std::wstring& path) {
  if (path.empty() || path.back() == L'/' || path.back() == L'\\') return;
  path += L'/';
}

bool VXBaseController::scanThreadExists() const { return FScan && FScan->isRunning(); }
bool VXBaseController::scanThreadSuspended() const { return FScan && FScan->isSuspended(); }
ScanThread* VXBaseController::scanThread() const { return FScan ? FScan->thread() : nullptr; }

std::unique_ptr<ScanThread> VXBaseController::createScanThread() {
  return std::make_unique<ScanThread>(FEngine.get(), selectedDeviceID(), FWorkDirectories);
}

void VXBaseController::onTimer() {
  GUIController::onTimer();
  if (FScan) FScan->pump();
  if (FSave && FSave->isRunning()) FSave->pump();
  if (FScanResult) FScanResult->tick();
}

void VXBaseController::setScanMode(int mode) {
  // A test's scan thread may be reported as running where none exists.
  if (!scanThreadExists()) FScan->setMode(mode);
}

ScanOptions VXBaseController::scanOptions() const { return FScan->options(); }
void VXBaseController::setScanThreads(std::uint32_t count) { FScan->setThreads(count); }

std::shared_ptr<const Image::ImageData> VXBaseController::scanModeImage(int mode) const {
  return pictureFromOEM(*oem()("UI/Graphics/ScanModes/" + ScanSession::modeName(mode)));
}

void VXBaseController::detectFileSystems() {
  if (!scanThreadExists()) FScan->detectFileSystems();
}

void VXBaseController::startScan() {
  if (isBusy() || !FScan) return;
  // A work folder chosen during the last scan counts from this one.
  if (FDevices) loadWorkVolumes();
  FWorkDirectoriesInUse = true;
  FScan->setCopyEveryFile(copiesEveryFoundFile());
  FScan->start(currentTime());
}

bool VXBaseController::scanSawReadError() const { return FScan && FScan->readErrorSeen(); }

void VXBaseController::pauseScan() {
  if (FScan) FScan->pause();
}

void VXBaseController::resumeScan() {
  if (FScan) FScan->resume();
}

void VXBaseController::cancelScan() {
  if (FScan) FScan->cancel();
}

EScanSuspendReason VXBaseController::scanSuspendReason() const {
  return FScan ? FScan->suspendReason() : EScanSuspendReason::none;
}

float VXBaseController::scanProgress() const { return FScan ? FScan->progress() : 0.0f; }
std::uint32_t VXBaseController::scanBPSNow() const { return FScan ? clampTo32Bits(FScan->bpsNow()) : 0; }
std::uint32_t VXBaseController::scanBPSTotal() const { return FScan ? clampTo32Bits(FScan->bpsTotal()) : 0; }
std::uint64_t VXBaseController::scanErrorBlocks() const { return FScan ? FScan->errorBlocks() : 0; }

std::string VXBaseController::scanBadSectorMapRefusal() const {
  if (!FScan || !FEngine) return {};
  switch (FEngine->badSectorMapReport().use) {
    case Utils::EBadSectorMapUse::otherImage: return "OtherImage";
    case Utils::EBadSectorMapUse::unnamed: return "Unnamed";
    case Utils::EBadSectorMapUse::damaged: return "Damaged";
    case Utils::EBadSectorMapUse::unreadable: return "Unreadable";
    case Utils::EBadSectorMapUse::absent:
    case Utils::EBadSectorMapUse::used: break;
  }
  return {};
}

std::uint64_t VXBaseController::scanLostFoldersStoppedAt() const {
  if (!FScan || !FEngine) return 0;
  const FileSystems::LostFolderNote note = FEngine->lostFolderNote();
  return note.Stopped ? note.Folders : 0;
}
bool VXBaseController::scanEndedByWriteFailure() const { return FScan && FScan->endedByWriteFailure(); }
bool VXBaseController::scanReachedOutputBound() const { return FScan && FScan->reachedOutputBound(); }

}  // namespace VXApp
