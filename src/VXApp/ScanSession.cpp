#include "VXApp/ScanSession.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "Engine/Korvex.h"
#include "Foundation/Log.h"
#include "Foundation/UnicodeConversion.h"
#include "Foundation/File.h"
#include "Recovery/ScanThread.h"
#include "Recovery/WorkDirectories.h"
#include "VXApp/DeviceChoice.h"
#include "VXApp/SaveDestination.h"
#include "VXApp/ScanResult.h"
#include "VXApp/TickedEvents.h"
#include "VXApp/TypeChoice.h"

namespace VXApp {

namespace {

const char* const scanModeNames[] = {"ContentNonOverlapping", "ContentOverlapping", "FileSystemUndelete",
                                     "FileSystemNormal", "FileSystemExtended"};
constexpr int scanModeCount = 5;

}  // namespace

std::string ScanSession::modeName(int mode) {
  return mode >= 0 && mode < scanModeCount ? scanModeNames[mode] : "None";
}

int ScanSession::modeFromName(const std::string& name) {
  for (int mode = 0; mode < scanModeCount; ++mode)
    if (name == scanModeNames[mode]) return mode;
  return smNone;
}

ScanSession::ScanSession(VX::Korvex& engine, ScanResult& result, WorkDirectories& work, const DeviceChoice& devices,
                         const TypeChoice& types, SaveDestination& destination, bool pretendScratchErrors,
                         Links links)
    : FEngine(engine),
      FResult(result),
      FWork(work),
      FDevices(devices),
      FTypes(types),
      FDestination(destination),
      FPretendScratchErrors(pretendScratchErrors),
      FLinks(std::move(links)) {
}

ScanSession::~ScanSession() = default;

void ScanSession::pump() {
  if (!FThread) return;
  // Woken by the end notice, or a tick that comes just after the end.
  if (FThread->hasEnded()) FThread->join();
  if (FThread->isRunning())
    drainEvents(true);
  else
    collect();
}

void ScanSession::drainEvents(bool limited) {
  // Taken also while the scan is paused or waiting for work space: the files
  // found before that must show, and the scan does not run on because of it.
  // Its thread holds the engine inside a callback, or the engine stands still
  // in its own pause and reports only files already written.
  auto& events = FThread->events();
  // On a device of many small files the queue fills in a few milliseconds
  // and then holds the scan thread: taking only what waited, then waiting
  // for the timer's next tick, held such a scan to one queue (128 files) a
  // tick. So the queue asks for a tick itself once a quarter of it waits,
  // and a tick that took that many asks for the next at once. A tick never
  // waits in the queue for the next event: woken for each one as it came,
  // this thread and the scan's took turns event by event, two system calls
  // and two thread switches a found file. The toolkit handles the window's
  // own events in between.
  using Clock = std::chrono::steady_clock;
  const std::uint64_t flowing = flowingEvents(events);
  events.rearmFillingNotice();
  std::uint64_t taken = 0;
  const auto deadline = Clock::now() + eventsBudgetPerTick;
  for (;;) {
    if (limited && Clock::now() >= deadline) break;
    const auto [popped, event] = events.pop(0);
    if (!popped) break;
    std::unique_ptr<ScanThreadEvent> owned(event);
    FResult.handleEvent(*owned);
    ++taken;
  }
  if (limited && (taken >= flowing || events.size() > 0) && FLinks.requestTick) FLinks.requestTick();
}

void ScanSession::collect() {
  // The body has returned, so nothing is pushed any more: everything left is
  // delivered before the thread goes.
  drainEvents(false);
  FResult.setErrorCode(FThread->scanResult());
  FLastErrorBlocks = FThread->scanErrorBlocks();
  // What the scan reached stays for the page's last word on it.
  FLastProgress = FThread->scanProgress();
  FLastWriteFailed = FThread->endedByWriteFailure();
  FLastOutputBound = FThread->reachedOutputBound();
  FLastReadErrorSeen = FThread->readErrorSeen();
  FResult.setSource(FThread->foundFileDevice(), FThread->deviceIdentity());
  FThread.reset();
  if (FLinks.runningChanged) FLinks.runningChanged(false);
}

void ScanSession::setMode(int mode) {
  if (FThread) return;
  FMode = mode;
}

void ScanSession::detectFileSystems() {
  const std::string id = FDevices.selectedID();
  if (id.empty() || FThread) return;
  std::int32_t sure = 0;
  std::int32_t other = 0;
  if (FEngine.detectFileSystems(id.c_str(), &sure, &other) != ErrorCodes::resOK) {
    sure = 0;
    other = 0;
  }
  FSureFileSystems = sure;
  FOtherFileSystems = other;
}

void ScanSession::forgetFileSystems() {
  FSureFileSystems = 0;
  FOtherFileSystems = 0;
}

bool ScanSession::isModeAvailable(int mode) const {
  switch (mode) {
    case smContentNonOverlapping:
    case smContentOverlapping:
    case smFileSystemExtended: return true;
    case smFileSystemUndelete: return FSureFileSystems > 0;
    case smFileSystemNormal: return FSureFileSystems > 0 || FOtherFileSystems > 0;
    default: return false;
  }
}

int ScanSession::recommendedMode() const {
  return FSureFileSystems > 0 || FOtherFileSystems > 0 ? smFileSystemNormal : smContentOverlapping;
}

ScanOptions ScanSession::options() const {
  ScanOptions options;
  options.FMode = FMode >= 0 && FMode < scanModeCount ? FMode : smContentOverlapping;
  options.FFileSystems = FTypes.isFileSystemScanEnabled();
  options.FDeletedOnly = FMode == smFileSystemUndelete;
  options.FReassembly = FTypes.isFragmentedEnabled();
  options.FCacheBytes = FCacheBytes;
  options.FThreads = FThreads;
  return options;
}

void ScanSession::disableWorkDirectoriesOnDevice() {
  // Each place is judged where its work folder would be made: by device id
  // against the scanned device's mount points, and by the block devices
  // under it (a file system on a partition of the scanned disk, LVM, LUKS).
  for (int i = 0; i < FWork.volumeCount(); ++i) {
    const WorkDirectories::Volume& volume = FWork.volume(i);
    if (!volume.Enabled) continue;
    const std::string place = Utils::wideToUtf8(volume.WorkDir);
    if (!FDevices.isOnSelected(place)) continue;
    FWork.setEnabled(i, false);
    LOG_DEBUG << "Disabled work directory on the scanned device: " << place;
  }
}

void ScanSession::applyOptionsToEngine() {
  // The engine takes options only while idle, as it is before a scan; a
  // refusal would scan in another mode than the one chosen, so it is logged.
  const ScanOptions scan = options();
  if (const ErrorCodes::EResult refused = applyScanOptions(FEngine, scan); refused != ErrorCodes::resOK)
    LOG_WARNING << "Scan mode not applied: " << ErrorCodes::resultAsString(refused);
  LOG_DEBUG << "Scan Mode " << modeName(scan.FMode) << (isMergedScan(scan) ? ", file systems first" : "");
}

void ScanSession::start(const Utils::SystemTime& now) {
  if (FThread) return;
  FLastErrorBlocks = 0;
  FLastProgress = 0.0f;
  FLastWriteFailed = false;
  FLastOutputBound = false;
  FLastReadErrorSeen = false;
  FDestination.nameSessionFolder(now);
  FTypes.logTypes();
  disableWorkDirectoriesOnDevice();
  FWork.setPretendScratchErrors(FPretendScratchErrors);
  FWork.createWorkDirectories();
  applyOptionsToEngine();
  // Settings and the debug log may live on the device about to be read.
  if (FLinks.runningChanged) FLinks.runningChanged(true);
  FThread = FLinks.makeThread();
  FThread->setCopyEveryFile(FCopyEveryFile);
  // The end is taken at once, not up to a tick (50 ms) later.
  if (FLinks.requestTick) {
    FThread->setEndNotice(FLinks.requestTick);
    // A queue that fills between timer ticks would hold the scan until the
    // next one: it asks for a tick itself.
    auto& events = FThread->events();
    events.setFillingNotice(flowingEvents(events), FLinks.requestTick);
  }
  if (!FThread->start()) {
    // No thread, no scan: say so instead of collecting an untouched result.
    LOG_ERROR << "Could not start the scan thread";
    FThread.reset();
    if (FLinks.runningChanged) FLinks.runningChanged(false);
    FResult.setErrorCode(ErrorCodes::resInternalError);
  }
}

void ScanSession::pause() {
  if (FThread) FThread->pause();
}

void ScanSession::resume() {
  if (FThread) FThread->resume();
}

void ScanSession::cancel() {
  if (FThread) FThread->cancel();
}

bool ScanSession::isSuspended() const { return FThread && FThread->isSuspended(); }

EScanSuspendReason ScanSession::suspendReason() const {
  if (!FThread || !FThread->isSuspended()) return EScanSuspendReason::none;
  if (FThread->isSpaceSuspended()) return EScanSuspendReason::outOfWorkSpace;
  if (FThread->isAccessSuspended()) return EScanSuspendReason::workFileNotCreated;
  return EScanSuspendReason::none;
}

float ScanSession::progress() const { return FThread ? FThread->scanProgress() : FLastProgress; }
std::uint64_t ScanSession::bpsNow() const { return FThread ? FThread->scanBPSNow() : 0; }
std::uint64_t ScanSession::bpsTotal() const { return FThread ? FThread->scanBPSTotal() : 0; }
std::uint64_t ScanSession::sector() const { return FThread ? FThread->scanSector() : 0; }
std::uint64_t ScanSession::errorBlocks() const { return FThread ? FThread->scanErrorBlocks() : FLastErrorBlocks; }

bool ScanSession::readErrorSeen() const { return FThread ? FThread->readErrorSeen() : FLastReadErrorSeen; }

void ScanSession::log(Log::ObjectLogger& logger) const { Log::logField(logger, "FMode", FMode); }

}  // namespace VXApp
