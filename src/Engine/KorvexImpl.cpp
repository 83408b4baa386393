// The engine's side of a scan: it makes the run's Scan from the options,
// publishes it to the threads that cancel, pause or throttle it, keeps what
// the run reports past its end, and counts file systems outside any scan.
#include "Engine/KorvexImpl.h"

#include "BlockIO/BlockReader.h"
#include "BlockIO/BlockReaderCacheNew.h"
#include "BlockIO/BlockReaderCacheViewNew.h"
#include "BlockIO/Device.h"
#include "Engine/Device.h"
#include "Foundation/Log.h"
#include "Foundation/MutexLock.h"

#include <memory>
#include <utility>

namespace VX {

using namespace ErrorCodes;

EResult KorvexImpl::scan(Device* device) {
  bool idle = false;
  if (!FScanInProgress.compare_exchange_strong(idle, true)) return resBusy;
  // The run's own state, from the options as they are now; gone when it
  // returns, so nothing of this run reaches the next.
  auto run = std::make_shared<Scan>(FSettings, static_cast<ScanHost&>(*this));
  {
    std::lock_guard<std::mutex> lock(FRunMutex);
    FRun = run;
  }
  const EResult result = run->runScan(device);
  {
    std::lock_guard<std::mutex> lock(FRunMutex);
    FRun.reset();
  }
  if (run->settingsUsed()) {
    // The range and the sector offsets were for this scan only.
    FSettings.FVirtualBlockSize = 0;
    FSettings.FNativeBeginBlock = 0;
    FSettings.FNativeEndBlock = 0;
    FSettings.FSectorBeginOffset = 0;
    FSettings.FSectorEndOffset = 0;
  }
  run.reset();
  FScanInProgress = false;
  return result;
}

std::shared_ptr<Scan> KorvexImpl::runningScan() const {
  std::lock_guard<std::mutex> lock(FRunMutex);
  return FRun;
}

bool KorvexImpl::copyHeldFileBytes(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& byteRuns,
                                   std::vector<std::uint8_t>& out) const {
  out.clear();
  const std::shared_ptr<Scan> run = runningScan();
  return run != nullptr && run->scanning() && run->copyHeldBytes(byteRuns, out);
}

bool KorvexImpl::scanning() const {
  const std::shared_ptr<Scan> run = runningScan();
  return run != nullptr && run->scanning();
}

EResult KorvexImpl::cancelScan() {
  const std::shared_ptr<Scan> run = runningScan();
  return run != nullptr ? run->cancel() : resInactive;
}

EResult KorvexImpl::pauseScan() {
  const std::shared_ptr<Scan> run = runningScan();
  return run != nullptr ? run->pause() : resInactive;
}

EResult KorvexImpl::resumeScan() {
  const std::shared_ptr<Scan> run = runningScan();
  return run != nullptr ? run->resume() : resInactive;
}

EResult KorvexImpl::setIOLimit(std::uint32_t limit) {
  FIOLimit = limit;
  if (const std::shared_ptr<Scan> run = runningScan()) run->setIOLimit(limit);
  return resOK;
}

void KorvexImpl::setBadSectorMapReport(BadSectorMapReport report) {
  Threads::MutexLock lock(FBadSectorMapMutex);
  FBadSectorMapReport = std::move(report);
}

BadSectorMapReport KorvexImpl::badSectorMapReport() const {
  Threads::MutexLock lock(FBadSectorMapMutex);
  return FBadSectorMapReport;
}

void KorvexImpl::setOutputBoundReport(const OutputBoundReport& report) {
  std::lock_guard<std::mutex> lock(FOutputBoundMutex);
  FLastOutputBound = report;
}

OutputBoundReport KorvexImpl::outputBoundReport() const {
  std::lock_guard<std::mutex> lock(FOutputBoundMutex);
  return FLastOutputBound;
}

void KorvexImpl::setLostFolderNote(const FileSystems::LostFolderNote& note) {
  std::lock_guard<std::mutex> lock(FOutputBoundMutex);
  FLostFolderNote = note;
}

FileSystems::LostFolderNote KorvexImpl::lostFolderNote() const {
  std::lock_guard<std::mutex> lock(FOutputBoundMutex);
  return FLostFolderNote;
}

EResult KorvexImpl::detectFileSystems(const char* identifier, std::int32_t* sureCount, std::int32_t* otherCount) {
  if (scanning()) return resBusy;
  if (sureCount == nullptr || otherCount == nullptr) return resInvalidParameter;
  *sureCount = 0;
  *otherCount = 0;
  Device* device = findLogicalDevice(identifier);
  if (device == nullptr) device = findPhysicalDevice(identifier);
  if (device == nullptr) device = findVirtualDevice(identifier);
  if (device == nullptr) return resNotFound;
  if (!device->ready() || device->blockCount() == 0 || device->blockSize() == 0) return resNotReady;
  const Devices::Device* wrapped = Scan::wrappedDevice(*device);
  if (wrapped == nullptr) return resInternalError;
  Utils::BlockReader* created = nullptr;
  const EResult opened = const_cast<Devices::Device*>(wrapped)->createBlockReader(created);
  if (opened != resOK) return opened;
  if (created == nullptr) return resInternalError;
  std::shared_ptr<Utils::BlockReader> reader(created);

  auto cache = std::make_shared<DeviceUtils::BlockReaderCacheNew>(reader, Scan::chunkSizeFor(reader->blockSize()));
  cache->setMaxMemory(FSettings.FCacheMemoryLimit);
  cache->setIOLimit(FIOLimit);
  EResult result = resOK;
  {
    DeviceUtils::BlockReaderCacheViewNew view(*cache);
    result = Scan::countFileSystems(view, *sureCount, *otherCount);
  }
  cache.reset();
  return result;
}

}  // namespace VX
