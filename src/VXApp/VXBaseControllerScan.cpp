#include "VXApp/VXBaseController.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <vector>

#include "Configuration/OEM/Configuration.h"
#include "Engine/Device.h"
#include "Engine/FileTypeFunctions.h"
#include "Engine/Korvex.h"
#include "Foundation/FileSystem.h"
#include "Foundation/Log.h"
#include "Foundation/UnicodeConversion.h"
#include "VXApp/OEMPicture.h"
#include "Recovery/SaveThread.h"
#include "VXApp/ScanResult.h"
#include "Recovery/ScanThread.h"

namespace VXApp {

namespace {

// How long one tick may spend on the scan's events while it runs. A fixed
// count (10 a tick) held the scan thread at 200 events a second, two per
// found file, waiting on its full queue: the wizard took several times the
// engine's time on a card of many files. The rest of the 50 ms tick keeps
// the window answering.
constexpr auto scanEventsBudget = std::chrono::milliseconds(20);

const char* const scanModeNames[] = {"ContentNonOverlapping", "ContentOverlapping", "FileSystemUndelete",
                                     "FileSystemNormal", "FileSystemExtended"};
constexpr int scanModeCount = 5;

std::uint32_t clampTo32Bits(std::uint64_t value) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

void appendEndingSlash(std::wstring& path) {
  if (path.empty() || path.back() == L'/' || path.back() == L'\\') return;
  path += L'/';
}

bool VXBaseController::scanThreadExists() const { return FScanThread != nullptr; }
bool VXBaseController::saveThreadExists() const { return FSaveThread != nullptr; }

void VXBaseController::onTimer() {
  GUIController::onTimer();
  if (FScanThread) {
    // Woken by the end notice, or a tick that comes just after the end.
    if (FScanThread->hasEnded()) FScanThread->join();
    if (FScanThread->isRunning())
      processScanEvents(true);
    else
      collectScanThread();
  }
  if (FSaveThread) processSaveEvents();
  if (FScanResult) FScanResult->tick();
}

void VXBaseController::processScanEvents(bool limited) {
  // Taken also while the scan is paused or waiting for work space: the files
  // found before that must show, and the scan does not run on because of it.
  // Its thread holds the engine inside a callback, or the engine stands still
  // in its own pause and reports only files already written.
  const auto deadline = std::chrono::steady_clock::now() + scanEventsBudget;
  for (;;) {
    if (limited && std::chrono::steady_clock::now() >= deadline) return;
    const auto [popped, event] = FScanThread->events().pop(0);
    if (!popped) return;
    std::unique_ptr<ScanThreadEvent> owned(event);
    FScanResult->handleEvent(*owned);
  }
}

void VXBaseController::collectScanThread() {
  // The body has returned, so nothing is pushed any more: everything left is
  // delivered before the thread goes.
  processScanEvents(false);
  FScanResult->setErrorCode(FScanThread->scanResult());
  FLastScanErrorBlocks = FScanThread->scanErrorBlocks();
  // What the scan reached stays for the page's last word on it.
  FLastScanProgress = FScanThread->scanProgress();
  FLastScanWriteFailed = FScanThread->endedByWriteFailure();
  FScanThread.reset();
  endDeferredWrites();
}

// ---- Scan mode and file systems -------------------------------------------

void VXBaseController::setScanMode(int mode) {
  if (scanThreadExists()) return;
  FScanMode = mode;
}

std::string VXBaseController::scanModeName(int mode) {
  return mode >= 0 && mode < scanModeCount ? scanModeNames[mode] : "None";
}

int VXBaseController::scanModeFromName(const std::string& name) {
  for (int mode = 0; mode < scanModeCount; ++mode)
    if (name == scanModeNames[mode]) return mode;
  return smNone;
}

std::shared_ptr<const Image::ImageData> VXBaseController::scanModeImage(int mode) const {
  return pictureFromOEM(*oem()("UI/Graphics/ScanModes/" + scanModeName(mode)));
}

void VXBaseController::detectFileSystems() {
  const std::string id = selectedDeviceID();
  if (id.empty() || scanThreadExists()) return;
  std::int32_t sure = 0;
  std::int32_t other = 0;
  if (FEngine->detectFileSystems(id.c_str(), &sure, &other) != ErrorCodes::resOK) {
    sure = 0;
    other = 0;
  }
  FSureFileSystems = sure;
  FOtherFileSystems = other;
}

bool VXBaseController::isScanModeAvailable(int mode) const {
  switch (mode) {
    case smContentNonOverlapping:
    case smContentOverlapping:
    case smFileSystemExtended: return true;
    case smFileSystemUndelete: return FSureFileSystems > 0;
    case smFileSystemNormal: return FSureFileSystems > 0 || FOtherFileSystems > 0;
    default: return false;
  }
}

int VXBaseController::recommendedScanMode() const {
  return FSureFileSystems > 0 || FOtherFileSystems > 0 ? smFileSystemNormal : smContentOverlapping;
}

// ---- Scan ------------------------------------------------------------------

void VXBaseController::nameSessionFolder() {
  const Utils::SystemTime::DateTimeParts parts = FScanStartTime.toLocalParts();
  char name[64];
  std::snprintf(name, sizeof name, "%04i-%02i-%02i %02i.%02i", parts.year, parts.month + 1, parts.day, parts.hour,
                parts.minute);
  const std::string first = name;
  FSessionFolder = first;
  for (int counter = 2; Files::isDirectory(targetDirectory(-1)); ++counter)
    FSessionFolder = first + " (" + std::to_string(counter) + ")";
}

void VXBaseController::logFileTypes() const {
  LOG_DEBUG << "==== Start Scan ====";
  for (const VX::EFileType type : FFileTypes)
    if (FEngine->isFileTypeEnabled(type)) LOG_DEBUG << "ENABLED : " << VX::fileTypeName(type);
  for (const VX::EFileType type : FFileTypes)
    if (!FEngine->isFileTypeEnabled(type)) LOG_DEBUG << "DISABLED: " << VX::fileTypeName(type);
}

std::vector<std::string> VXBaseController::scannedDeviceMountPoints() const {
  const std::string id = selectedDeviceID();
  std::vector<std::string> mountPoints;
  const auto addMountPoints = [&mountPoints](const VX::Device& volume) {
    for (std::uint32_t m = 0; m < volume.mountCount(); ++m)
      if (const char* mountPoint = volume.mountPoint(m)) mountPoints.emplace_back(mountPoint);
  };
  if (const VX::Device* volume = FEngine->findLogicalDevice(id.c_str())) {
    addMountPoints(*volume);
  } else if (const VX::Device* disk = FEngine->findPhysicalDevice(id.c_str())) {
    for (std::uint32_t v = 0; v < disk->logicalDeviceCount(); ++v) {
      const char* volumeId = disk->logicalDeviceId(v);
      if (volumeId == nullptr) continue;
      if (const VX::Device* volume = FEngine->findLogicalDevice(volumeId)) addMountPoints(*volume);
    }
  }
  // An image file, or an identifier the engine does not know, has none.
  return mountPoints;
}

std::string VXBaseController::deviceOfImageNode(const std::string& id) const {
  struct stat image {};
  if (FEngine->findVirtualDevice(id.c_str()) == nullptr || ::stat(id.c_str(), &image) != 0 || !S_ISBLK(image.st_mode))
    return id;
  const auto sameNode = [&image](const VX::Device* device) {
    struct stat node {};
    const char* path = device != nullptr ? device->uniquePath() : nullptr;
    return path != nullptr && ::stat(path, &node) == 0 && S_ISBLK(node.st_mode) && node.st_rdev == image.st_rdev;
  };
  const auto identifierOf = [](const VX::Device* device) {
    const char* name = device->identifier();
    return std::string(name != nullptr ? name : "");
  };
  for (std::uint32_t i = 0; i < FEngine->logicalDeviceCount(); ++i)
    if (sameNode(FEngine->logicalDevice(i))) return identifierOf(FEngine->logicalDevice(i));
  for (std::uint32_t i = 0; i < FEngine->physicalDeviceCount(); ++i)
    if (sameNode(FEngine->physicalDevice(i))) return identifierOf(FEngine->physicalDevice(i));
  return id;
}

bool VXBaseController::scannedDeviceHolds(const std::string& path) const {
  // A relative path is written relative to the working folder: judge that place.
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  const std::string place = error ? path : absolute.string();
  const std::string id = deviceOfImageNode(selectedDeviceID());
  // A file system built on a partition (LVM, LUKS, RAID) has no mount point
  // of that partition's own: the devices answer through their block stacks.
  if (const VX::Device* volume = FEngine->findLogicalDevice(id.c_str())) return volume->isFileOnDevice(place.c_str());
  if (const VX::Device* disk = FEngine->findPhysicalDevice(id.c_str())) {
    if (disk->isFileOnDevice(place.c_str())) return true;
    for (std::uint32_t v = 0; v < disk->logicalDeviceCount(); ++v) {
      const char* volumeId = disk->logicalDeviceId(v);
      const VX::Device* volume = volumeId != nullptr ? FEngine->findLogicalDevice(volumeId) : nullptr;
      if (volume != nullptr && volume->isFileOnDevice(place.c_str())) return true;
    }
  }
  // An image file holds no folder: writing beside it leaves it whole.
  return false;
}

bool VXBaseController::isOnScannedDevice(const std::string& path) const {
  // The folder may not exist yet: the nearest existing folder above it is
  // where it would be made.
  std::filesystem::path existing(path);
  struct stat pathInfo {};
  while (::stat(existing.c_str(), &pathInfo) != 0) {
    if (!existing.has_relative_path()) return false;
    existing = existing.parent_path();
  }
  for (const std::string& mountPoint : scannedDeviceMountPoints()) {
    struct stat info {};
    if (::stat(mountPoint.c_str(), &info) == 0 && info.st_dev == pathInfo.st_dev) return true;
  }
  return scannedDeviceHolds(path);
}

void VXBaseController::disableWorkDirectoriesOnScanDevice() {
  // Volumes are matched by device id, so the root volume and a mount point
  // spelled another way are recognised too.
  for (const std::string& mountPoint : scannedDeviceMountPoints()) {
    struct stat info {};
    if (::stat(mountPoint.c_str(), &info) != 0) {
      LOG_WARNING << "Cannot examine mount point " << mountPoint << " of the scanned device";
      continue;
    }
    std::vector<bool> enabledBefore;
    for (int i = 0; i < FWorkDirectories.volumeCount(); ++i) enabledBefore.push_back(FWorkDirectories.volume(i).Enabled);
    FWorkDirectories.disableVolumesOn({info.st_dev});
    for (int i = 0; i < FWorkDirectories.volumeCount(); ++i)
      if (enabledBefore[static_cast<std::size_t>(i)] && !FWorkDirectories.volume(i).Enabled)
        LOG_DEBUG << "Disabled work directory on " << mountPoint;
  }
  for (int i = 0; i < FWorkDirectories.volumeCount(); ++i) {
    const WorkDirectories::Volume& volume = FWorkDirectories.volume(i);
    if (!volume.Enabled) continue;
    const std::string root = volume.Root.empty() ? std::string("/") : Utils::wideToUtf8(volume.Root);
    if (!scannedDeviceHolds(root)) continue;
    FWorkDirectories.setEnabled(i, false);
    LOG_DEBUG << "Disabled work directory on " << root;
  }
}

ScanOptions VXBaseController::scanOptions() const {
  ScanOptions options;
  options.FMode = FScanMode >= 0 && FScanMode < scanModeCount ? FScanMode : smContentOverlapping;
  options.FFileSystems = isFileSystemScanEnabled();
  options.FDeletedOnly = FScanMode == smFileSystemUndelete;
  options.FReassembly = FEngine->isFragmentedEnabled();
  return options;
}

void VXBaseController::applyScanModeToEngine() {
  // The engine takes options only while idle, as it is before a scan; a
  // refusal would scan in another mode than the one chosen, so it is logged.
  const ScanOptions options = scanOptions();
  if (const ErrorCodes::EResult refused = applyScanOptions(*FEngine, options); refused != ErrorCodes::resOK)
    LOG_WARNING << "Scan mode not applied: " << ErrorCodes::resultAsString(refused);
  LOG_DEBUG << "Scan Mode " << scanModeNames[options.FMode] << (isMergedScan(options) ? ", file systems first" : "");
}

std::unique_ptr<ScanThread> VXBaseController::createScanThread() {
  return std::make_unique<ScanThread>(FEngine.get(), selectedDeviceID(), FWorkDirectories);
}

void VXBaseController::startScan() {
  if (isBusy()) return;
  FScanStartTime = currentTime();
  FLastScanErrorBlocks = 0;
  FLastScanProgress = 0.0f;
  FLastScanWriteFailed = false;
  nameSessionFolder();
  logFileTypes();
  disableWorkDirectoriesOnScanDevice();
  FWorkDirectories.setPretendScratchErrors(FPretendScratchErrors);
  FWorkDirectories.createWorkDirectories();
  FWorkDirectoriesInUse = true;
  applyScanModeToEngine();
  // Settings and the debug log may live on the device about to be read.
  beginDeferredWrites([this](const std::string& path) { return isOnScannedDevice(path); });
  FScanThread = createScanThread();
  // The end is taken at once, not up to a tick (50 ms) later.
  FScanThread->setEndNotice([this] { requestTick(); });
  if (!FScanThread->start()) {
    // No thread, no scan: say so instead of collecting an untouched result.
    LOG_ERROR << "Could not start the scan thread";
    FScanThread.reset();
    endDeferredWrites();
    FScanResult->setErrorCode(ErrorCodes::resInternalError);
  }
}

void VXBaseController::pauseScan() {
  if (FScanThread) FScanThread->pause();
}

void VXBaseController::resumeScan() {
  if (FScanThread) FScanThread->resume();
}

void VXBaseController::cancelScan() {
  if (FScanThread) FScanThread->cancel();
}

bool VXBaseController::isScanSuspended() const { return scanThreadSuspended(); }

bool VXBaseController::scanThreadSuspended() const { return FScanThread && FScanThread->isSuspended(); }

EScanSuspendReason VXBaseController::scanSuspendReason() const {
  if (!FScanThread || !FScanThread->isSuspended()) return EScanSuspendReason::none;
  if (FScanThread->isSpaceSuspended()) return EScanSuspendReason::outOfWorkSpace;
  if (FScanThread->isAccessSuspended()) return EScanSuspendReason::workFileNotCreated;
  return EScanSuspendReason::none;
}

float VXBaseController::scanProgress() const {
  return FScanThread ? FScanThread->scanProgress() : FLastScanProgress;
}

std::uint32_t VXBaseController::scanBPSNow() const {
  return FScanThread ? clampTo32Bits(FScanThread->scanBPSNow()) : 0;
}

std::uint32_t VXBaseController::scanBPSTotal() const {
  return FScanThread ? clampTo32Bits(FScanThread->scanBPSTotal()) : 0;
}

std::uint64_t VXBaseController::scanSector() const { return FScanThread ? FScanThread->scanSector() : 0; }

std::uint64_t VXBaseController::scanErrorBlocks() const {
  return FScanThread ? FScanThread->scanErrorBlocks() : FLastScanErrorBlocks;
}

}  // namespace VXApp
