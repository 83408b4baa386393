#include "Recovery/ScanThread.h"

#include <atomic>
#include <memory>
#include <string>
#include <utility>

#include "Engine/Device.h"
#include "Engine/Korvex.h"
#include "Engine/OutputBound.h"
#include "Engine/RecoveredFileInfo.h"
#include "Foundation/Log.h"
#include "Foundation/MutexLock.h"
#include "Foundation/Sleep.h"
#include "Recovery/FileWriter.h"
#include "Recovery/FoundFileReader.h"
#include "Recovery/FoundFileStream.h"
#include "Recovery/WorkDirectories.h"

namespace VXApp {

namespace {

constexpr int suspensionPollMS = 100;

// The key of a name listed only: unique in the program, and no path, so no
// work file or saved file is ever looked for under it.
std::string listedKey() {
  static std::atomic<std::uint64_t> listed{0};
  return "listed:" + std::to_string(++listed);
}

// The key of a file kept as its runs: unique in the program, over scans.
std::string runsKey() {
  static std::atomic<std::uint64_t> kept{0};
  return "runs:" + std::to_string(++kept);
}

}  // namespace

ScanThread::ScanThread(VX::Korvex* engine, const std::string& deviceIdentifier, WorkDirectories& workDirectories)
    : FEngine(engine),
      FDeviceIdentifier(deviceIdentifier),
      FWorkDirectories(workDirectories),
      FEvents(queueCapacity),
      FInformation(FEvents),
      FSpareWorkFiles(workDirectories) {}

ScanThread::~ScanThread() {
  // The body uses this object's fields, so it must end before they go. It
  // may be waiting to push into a full queue: keep taking events out until
  // it has returned.
  terminate();
  bool enginePaused = false;
  {
    Threads::MutexLock lock(FStateMutex);
    enginePaused = std::exchange(FEnginePaused, false);
  }
  // A scan loop standing still in the engine's pause calls back only now and
  // then: it is ended here rather than by a callback's answer. Not under the
  // state mutex, which the engine's other thread may be waiting for.
  if (enginePaused && isRunning()) {
    // Either answers resInactive when the scan has ended meanwhile: then
    // there is nothing to stop.
    (void)FEngine->cancelScan();
    (void)FEngine->resumeScan();
  }
  while (isRunning()) {
    const auto [taken, event] = FEvents.pop(10);
    if (taken) delete event;
  }
  // Callbacks called without the thread's body (tests) leave it running.
  FInformation.finish(true);
  // Events nobody popped take their work files with them.
  for (;;) {
    const auto [taken, event] = FEvents.pop(0);
    if (!taken) break;
    delete event;
  }
}

int ScanThread::execute() {
  setName("ScanThread");
  const ErrorCodes::EResult result = scanDevice();
  {
    Threads::MutexLock lock(FProgressMutex);
    FResult = result;
  }
  FEnded = true;
  if (FEndNotice) FEndNotice();
  return 0;
}

ErrorCodes::EResult ScanThread::scanDevice() {
  const char* identifier = FDeviceIdentifier.c_str();
  VX::Device* device = FEngine->findLogicalDevice(identifier);
  if (device == nullptr) device = FEngine->findPhysicalDevice(identifier);
  if (device == nullptr) device = FEngine->findVirtualDevice(identifier);
  if (device == nullptr) return ErrorCodes::resNotFound;
  FScanThreadId = std::this_thread::get_id();
  prepareFoundFileDevice(*device);
  // Without it every work file is made when needed, as before.
  if (!FSpareWorkFiles.start()) LOG_WARNING << "Work files are not made ahead";
  FEngine->setEventHandler(this);
  ErrorCodes::EResult result = FEngine->scan(device);
  FEngine->setEventHandler(nullptr);
  FSpareWorkFiles.stop();
  // Every completed file's event is queued before the thread counts as ended.
  FInformation.finish(terminated());
  // A work file whose last bytes did not reach the disk canceled the scan:
  // the reason is the write's, not a cancel by the user.
  if (FWriteFailure != ErrorCodes::resOK) return FWriteFailure;
  return result;
}

void ScanThread::prepareFoundFileDevice(const VX::Device& device) {
  VX::Korvex* engine = FEngine;
  FDevice = FoundFileDevice::forDevice(device, [engine](std::uint64_t offset, std::uint64_t length) {
    return engine->touchesUnreadable({{offset, length}});
  });
  if (FDevice == nullptr) {
    LOG_WARNING << "The device has no path to read found files from: every file is copied";
    return;
  }
  if (const ErrorCodes::EResult taken = DeviceIdentity::take(*FDevice, FIdentity); taken != ErrorCodes::resOK) {
    // Without its identity no save could tell it from another device.
    LOG_WARNING << "Could not read the identity of " << FDevice->place().path << ": "
                << ErrorCodes::resultAsString(taken) << "; every file is copied";
    FDevice.reset();
  }
}

bool ScanThread::copiesFile(const VX::RecoveredFileInfo& info) const {
  return FDevice == nullptr || FCopyEveryFile || FReadErrorSeen || !info.hasPlainRuns();
}

VX::EScanAnswer ScanThread::keepAsRuns(VX::RecoveredFileInfo& info, VX::FileWriter*& writer) {
  waitWhileSuspended();
  if (terminated() || FCanceled) return VX::EScanAnswer::Cancel;
  // No path: nothing is ever looked for under it, on the disk or elsewhere.
  const std::string key = runsKey();
  if (info.isFileSystemRecognized()) {
    auto* found = new ScanThreadEventFileRecoverableFileSystem(info, key);
    found->setDevice(FDevice);
    FEvents.push(found);
  } else {
    auto* found = new ScanThreadEventFileRecoverableContent(info, key);
    found->setDevice(FDevice);
    FEvents.push(found);
  }
  // Its type is read from the bytes the scan read, not from the device
  // again. A small file whose bytes the scan's cache holds now is copied
  // at once (on a disk of many small files a trip through the engine's
  // writer thread for each would hold up the scan); any other file's bytes
  // are lent by the writer thread, and its completed event follows then.
  const std::uint64_t size = info.getSize();
  // A picture without the thumbnail the content pass keeps (a named one)
  // gets its Exif thumbnail from the same bytes.
  std::shared_ptr<HeldBytesBudget> thumbnails = info.getThumbnailBytes() == nullptr ? FKeptThumbnails : nullptr;
  if (size <= heldAtOnceBytes && FHeldBytes->take(size)) {
    std::vector<std::uint8_t> bytes;
    // Copied piece by piece: one allocation instead of one per growth.
    bytes.reserve(size);
    if (FEngine->copyHeldFileBytes(info.getByteRuns(), bytes) && bytes.size() == size) {
      auto* completed = new ScanThreadEventFileRecoveryCompleted(key, holdFileBytes(std::move(bytes), FHeldBytes, size));
      completed->setThumbnailBudget(std::move(thumbnails));
      completed->setUnreadable(FEngine->touchesUnreadable(info.getByteRuns()));
      FInformation.add(completed);
      ++FRunsFiles;
      return VX::EScanAnswer::Continue;
    }
    FHeldBytes->giveBack(size);
  }
  writer = new FoundFileReader(key, FHeldBytes, std::move(thumbnails));
  ++FRunsFiles;
  return VX::EScanAnswer::Continue;
}

void ScanThread::readRunsFromDevice(const std::string& key, const VX::RecoveredFileInfo& info) {
  auto* completed =
      new ScanThreadEventFileRecoveryCompleted(key, std::make_unique<FoundFileStream>(FDevice, info.getByteRuns()));
  completed->setUnreadable(FEngine->touchesUnreadable(info.getByteRuns()));
  FInformation.add(completed);
}

void ScanThread::waitWhileSuspended() const {
  while (!terminated() && holdsCaller()) {
    ++FHeldChecks;
    Utils::sleepMS(suspensionPollMS);
  }
}

bool ScanThread::holdsCaller() const {
  Threads::MutexLock lock(FStateMutex);
  if (terminated()) return false;
  if (isAccessSuspended() || isSpaceSuspended()) return true;
  return FPaused && !(FEnginePaused && std::this_thread::get_id() == FScanThreadId);
}

VX::EScanAnswer ScanThread::handleProgressEvent(std::uint64_t current, std::uint64_t end,
                                                std::uint64_t bytesPerSecondNow, std::uint64_t bytesPerSecondTotal) {
  waitWhileSuspended();
  {
    Threads::MutexLock lock(FProgressMutex);
    FCurrentProgress =
        end == 0 ? 0.0f : static_cast<float>(static_cast<double>(current) / static_cast<double>(end));
    FBPSNow = bytesPerSecondNow;
    FBPSTotal = bytesPerSecondTotal;
  }
  return terminated() ? VX::EScanAnswer::Cancel : VX::EScanAnswer::Continue;
}

VX::EScanAnswer ScanThread::handleDefectEvent(std::uint64_t, std::uint32_t blockCount) {
  if (blockCount > 0 && !FReadErrorSeen.exchange(true))
    LOG_WARNING << "The device failed a read: the files found from now on are copied";
  waitWhileSuspended();
  {
    Threads::MutexLock lock(FProgressMutex);
    FErrorBlocks += blockCount;
  }
  return terminated() ? VX::EScanAnswer::Cancel : VX::EScanAnswer::Continue;
}

VX::EScanAnswer ScanThread::handleReadCompletedEvent(std::uint64_t firstBlock, std::uint32_t blockCount) {
  waitWhileSuspended();
  {
    Threads::MutexLock lock(FProgressMutex);
    FCurrentSector = firstBlock + blockCount;
  }
  return terminated() ? VX::EScanAnswer::Cancel : VX::EScanAnswer::Continue;
}

VX::EScanAnswer ScanThread::handleFileRecoverableEvent(VX::RecoveredFileInfo* info, VX::FileWriter*& writer) {
  if (info->isListedOnly()) {
    // Listed, never copied: its clusters hold another file's bytes, or
    // another name's record writes them. The key is no path, so nothing
    // ever reads or saves a file under it.
    writer = nullptr;
    if (terminated() || FCanceled) return VX::EScanAnswer::Cancel;
    FEvents.push(new ScanThreadEventFileRecoverableFileSystem(*info, listedKey()));
    return VX::EScanAnswer::Continue;
  }
  if (!copiesFile(*info)) {
    writer = nullptr;
    return keepAsRuns(*info, writer);
  }
  for (;;) {
    waitWhileSuspended();
    if (terminated() || FCanceled) {
      writer = nullptr;
      return VX::EScanAnswer::Cancel;
    }
    int result = ErrorCodes::resOK;
    FWorkDirectories.lock();
    Files::File* file = FWorkDirectories.createFile(info->getSize(), result, WorkDirectories::Sizing::byWriter);
    const std::size_t sparesLeft = FWorkDirectories.spareFileCount();
    FWorkDirectories.unlock();
    FSpareWorkFiles.taken(sparesLeft);
    if (file != nullptr) {
      FileWriter* fileWriter = createWriter(file);
      fileWriter->sizeAtFinish(info->getSize());
      writer = fileWriter;
      ++FCopiedFiles;
      const std::string& name = file->name();
      // A named file is the file system's, also when the content scan
      // recognized its data too (merged scan).
      if (info->isFileSystemRecognized())
        FEvents.push(new ScanThreadEventFileRecoverableFileSystem(*info, name));
      else
        FEvents.push(new ScanThreadEventFileRecoverableContent(*info, name));
      return VX::EScanAnswer::Continue;
    }
    // The same file is tried again once the user has made room or changed the
    // work volumes and resumed.
    if (result == ErrorCodes::resOutOfSpace) {
      FSpaceSuspended = true;
    } else {
      if (result != ErrorCodes::resAccessDenied) LOG_ERROR << "Could not create work file: " << result;
      FAccessSuspended = true;
    }
  }
}

void ScanThread::handleFileRecoveryCompletedEvent(VX::RecoveredFileInfo* info, VX::FileWriter* writer) {
  waitWhileSuspended();
  if (auto* reader = dynamic_cast<FoundFileReader*>(writer)) {
    std::unique_ptr<FoundFileReader> owned(reader);
    if (terminated()) return;
    if (!owned->finished()) {
      if (info != nullptr) readRunsFromDevice(owned->key(), *info);
      return;
    }
    std::unique_ptr<Utils::RandomAccessStream> bytes = owned->takeBytes();
    ScanThreadEventFileRecoveryCompleted* completed = nullptr;
    if (bytes != nullptr) {
      completed = new ScanThreadEventFileRecoveryCompleted(owned->key(), std::move(bytes));
      completed->setThumbnailBudget(owned->thumbnailBudget());
    } else {
      completed = new ScanThreadEventFileRecoveryCompleted(owned->key(), owned->takeFileInfo(), owned->fingerprint());
      completed->setKeptThumbnail(owned->keptThumbnail());
    }
    // Every byte of it has been read by now: its unreadable sectors are known.
    completed->setUnreadable(info != nullptr && FEngine->touchesUnreadable(info->getByteRuns()));
    FInformation.add(completed);
    return;
  }
  std::unique_ptr<FileWriter> owned(dynamic_cast<FileWriter*>(writer));
  if (terminated()) return;
  // A work file whose last bytes never reached the disk is no recovered file,
  // and the next ones would fail alike: the scan ends with the reason (the
  // engine learns of a failed final flush only from its cancel).
  if (owned == nullptr || owned->writeFailed()) {
    if (owned != nullptr) {
      LOG_ERROR << "Could not write work file " << owned->fileName() << ": "
                << ErrorCodes::resultAsString(owned->writeError());
      if (FWriteFailure == ErrorCodes::resOK) FWriteFailure = owned->writeError();
      (void)FEngine->cancelScan();  // resInactive only once the scan is over
    }
    FEvents.push(new ScanThreadEventFileRecoveryCanceled(owned != nullptr ? owned->fileName() : std::string()));
    return;
  }
  Files::File* file = owned->detachFile();
  if (file == nullptr) {
    FEvents.push(new ScanThreadEventFileRecoveryCanceled(owned->fileName()));
    return;
  }
  auto* completed = new ScanThreadEventFileRecoveryCompleted(file, nullptr);
  // Every byte of it has been read by now: its unreadable sectors are known.
  // A compressed piece that did not decode is zeros too.
  completed->setUnreadable(info != nullptr &&
                           (info->isContentDamaged() || FEngine->touchesUnreadable(info->getByteRuns())));
  FInformation.add(completed);
}

void ScanThread::handleFileRecoveryCanceledEvent(VX::RecoveredFileInfo* info, VX::FileWriter* writer) {
  waitWhileSuspended();
  if (auto* reader = dynamic_cast<FoundFileReader*>(writer)) {
    // A canceled scan or a failed read: the file is still on the device as
    // its runs, and is found as it was before the engine lent any bytes.
    std::unique_ptr<FoundFileReader> owned(reader);
    if (!terminated() && info != nullptr) readRunsFromDevice(owned->key(), *info);
    return;
  }
  std::unique_ptr<FileWriter> owned(dynamic_cast<FileWriter*>(writer));
  FEvents.push(new ScanThreadEventFileRecoveryCanceled(owned != nullptr ? owned->fileName() : std::string()));
  // Deleting the writer deletes the work file.
}

VX::EScanAnswer ScanThread::handleFileWriteFailedEvent(VX::RecoveredFileInfo*, ErrorCodes::EResult result) {
  LOG_ERROR << "Could not write a work file: " << ErrorCodes::resultAsString(result);
  if (FWriteFailure == ErrorCodes::resOK) FWriteFailure = result;
  return VX::EScanAnswer::Cancel;
}

VX::EScanAnswer ScanThread::handleOutputBoundEvent(const VX::OutputBoundReport& report) {
  LOG_WARNING << "Found files past " << report.bound << " bytes are left out";
  FOutputBoundReached = true;
  return VX::EScanAnswer::Continue;
}

FileWriter* ScanThread::createWriter(Files::File* workFile) { return new FileWriter(workFile); }

void ScanThread::pause() {
  Threads::MutexLock lock(FStateMutex);
  FPaused = true;
  // Refused before the engine's scan has begun: the callbacks hold it then.
  if (!FEnginePaused) FEnginePaused = FEngine->pauseScan() == ErrorCodes::resOK;
}

void ScanThread::resume() {
  Threads::MutexLock lock(FStateMutex);
  FPaused = false;
  FSpaceSuspended = false;
  FAccessSuspended = false;
  if (FEnginePaused) (void)FEngine->resumeScan();  // resInactive when the scan ended meanwhile
  FEnginePaused = false;
}

void ScanThread::cancel() {
  (void)FEngine->cancelScan();  // resInactive once the scan is over: nothing to stop
  FCanceled = true;
}

bool ScanThread::isSuspended() const {
  Threads::MutexLock lock(FStateMutex);
  if (terminated()) return false;
  return FPaused || isAccessSuspended() || isSpaceSuspended();
}

float ScanThread::scanProgress() const {
  Threads::MutexLock lock(FProgressMutex);
  return FCurrentProgress;
}

std::uint64_t ScanThread::scanBPSNow() const {
  Threads::MutexLock lock(FProgressMutex);
  return FBPSNow;
}

std::uint64_t ScanThread::scanBPSTotal() const {
  Threads::MutexLock lock(FProgressMutex);
  return FBPSTotal;
}

std::uint64_t ScanThread::scanSector() const {
  Threads::MutexLock lock(FProgressMutex);
  return FCurrentSector;
}

std::uint32_t ScanThread::scanErrorBlocks() const {
  Threads::MutexLock lock(FProgressMutex);
  return FErrorBlocks;
}

void ScanThread::log(Log::ObjectLogger& logger) const {
  // One lock after the other, never both at once.
  {
    Threads::MutexLock lock(FProgressMutex);
    Log::logField(logger, "FCurrentProgress", FCurrentProgress);
    Log::logField(logger, "FBPSNow", FBPSNow);
    Log::logField(logger, "FBPSTotal", FBPSTotal);
    Log::logField(logger, "FCurrentSector", FCurrentSector);
    Log::logField(logger, "FErrorBlocks", FErrorBlocks);
    Log::logField(logger, "FResult", static_cast<int>(FResult));
  }
  bool paused = false;
  {
    Threads::MutexLock lock(FStateMutex);
    paused = FPaused;
  }
  Log::logField(logger, "FPaused", paused);
  Log::logField(logger, "FSpaceSuspended", FSpaceSuspended.load());
  Log::logField(logger, "FAccessSuspended", FAccessSuspended.load());
  Log::logField(logger, "FCanceled", FCanceled.load());
}

}  // namespace VXApp
