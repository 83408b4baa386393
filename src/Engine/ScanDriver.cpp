// The scan driver: parameter check, read cache and writer thread set-up, the
// pass the scan mode asks for, the wind-down that waits for every queued
// file, and the operations other threads reach the running scan with.
#include "Engine/Scan.h"

#include "BlockIO/BadSectorFile.h"
#include "BlockIO/BadSectorMap.h"
#include "BlockIO/BlockReader.h"
#include "BlockIO/BlockReaderCacheNew.h"
#include "BlockIO/LogicalDevice.h"
#include "BlockIO/PhysicalDevice.h"
#include "BlockIO/RandomAccessStreamBlockReader.h"
#include "BlockIO/RescueBlockReader.h"
#include "BlockIO/VirtualDevice.h"
#include "Engine/Device.h"
#include "Engine/EventHandler.h"
#include "Engine/LayoutSearchAlongside.h"
#include "Engine/ScanDataView.h"
#include "Engine/ScanRangeReader.h"
#include "Engine/SharedBlockReader.h"
#include "Engine/SharedChunkReader.h"
#include "Engine/UnreadableReport.h"
#include "Engine/WriterThread.h"
#include "FileSystems/Volume/LostFolderBudget.h"
#include "Foundation/Log.h"
#include "Foundation/MutexLock.h"
#include "Foundation/SaturatingMath.h"

#include <algorithm>
#include <exception>
#include <limits>

namespace VX {

using namespace ErrorCodes;
namespace {

constexpr std::uint32_t cacheChunkSize = 0x100000;
constexpr std::uint32_t cacheReadAhead = 0x400000;

// The bytes the device really holds. Its block count rounds a partial last
// block up (an image file of 3,000 bytes reads as six blocks of 512): the
// bytes after the image's end are padding, and a found file that reaches the
// end must not be written with them.
std::uint64_t deviceByteLength(const Device& device) {
  const std::uint64_t blockSize = device.blockSize();
  const std::uint64_t blocks = device.blockCount();
  const std::uint64_t whole = Utils::satMul(blocks, blockSize);
  if (device.deviceClass() != dcVirtual || device.endOffset() <= device.beginOffset()) return whole;
  return std::min(whole, device.endOffset() - device.beginOffset());
}

}  // namespace

std::uint32_t Scan::chunkSizeFor(std::uint32_t blockSize) {
  if (blockSize >= cacheChunkSize) return blockSize;
  return cacheChunkSize / blockSize * blockSize;
}

const Devices::Device* Scan::wrappedDevice(const Device& device) {
  switch (device.deviceClass()) {
    case dcLogical:
      return device.logicalDevice();
    case dcPhysical:
      return device.physicalDevice();
    case dcVirtual:
      return device.virtualDevice();
    default:
      return nullptr;
  }
}

EResult Scan::runScan(Device* device) {
  if (scanning()) return resBusy;
  if (device == nullptr) return resInvalidParameter;
  // A device without geometry cannot be read in blocks (and would divide by
  // zero below): it is as good as not ready.
  if (!device->ready() || device->blockSize() == 0 || device->blockCount() == 0) return resNotReady;
  if (!fixScanParameters(device)) return resInvalidConfiguration;
  const Devices::Device* wrapped = wrappedDevice(*device);
  if (wrapped == nullptr) return resInternalError;
  Utils::BlockReader* created = nullptr;
  const EResult opened = const_cast<Devices::Device*>(wrapped)->createBlockReader(created);
  if (opened != resOK) return opened;
  if (created == nullptr) return resInternalError;  // "success" without a reader is no success

  std::shared_ptr<Utils::BlockReader> deviceReader(created);
  const ScanSettings& settings = FSettings;
  if (settings.FScanMode == 0 && settings.FMergedScan && settings.FNamedFileFilter)
    FNamedFiles.emplace(FHost.fileTypes(), [this](EFileType type) { return FHost.isFileTypeEnabled(type); });
  FPaused = false;
  FCancelRequested = false;
  FFailed = false;
  FFailureResult.store(resOK);

  // One map of bad sectors for the whole scan, under every pass: a sector
  // that failed is zeros from then on and is not read again.
  FBadSectors = std::make_shared<Utils::BadSectorMap>();
  FUnreadable.begin(FBadSectors, device->blockSize());
  FHost.setBadSectorMapReport({});
  if (device->deviceClass() == dcVirtual) readCopiedBadSectors(*device);
  auto rescue = std::make_shared<Utils::RescueBlockReader>(deviceReader, FBadSectors);
  rescue->setStopCheck([this] { return FCancelRequested.load(); });
  rescue->setWholeReadsWhileSound(true);
  std::shared_ptr<Utils::BlockReader> reader = rescue;
  FBaseOffset = 0;
  if (settings.scanRangeSet()) {
    FBaseOffset = settings.FNativeBeginBlock * device->blockSize();
    reader = std::make_shared<ScanRangeReader>(rescue, settings.FVirtualBlockSize, settings.FNativeBeginBlock,
                                               settings.FNativeEndBlock);
  }

  // The ranges' reads of a sound image or device need not wait for each other.
  std::shared_ptr<Utils::BlockReader> direct;
  if (const auto* stream = dynamic_cast<const Utils::RandomAccessStreamBlockReader*>(deviceReader.get());
      stream != nullptr && stream->readsConcurrently()) {
    direct = deviceReader;
    if (settings.scanRangeSet())
      direct = std::make_shared<ScanRangeReader>(deviceReader, settings.FVirtualBlockSize, settings.FNativeBeginBlock,
                                                 settings.FNativeEndBlock);
  }
  reader = std::make_shared<SharedBlockReader>(reader, std::move(direct), FBadSectors,
                                               [this] { return FCancelRequested.load(); },
                                               [rescue] { rescue->setWholeReadsWhileSound(false); });
  FChunkLender = std::make_shared<SharedChunkReader>(reader, chunkSizeFor(reader->blockSize()));
  reader = FChunkLender;
  FRangeReader = reader;
  auto cache = std::make_shared<DeviceUtils::BlockReaderCacheNew>(reader, chunkSizeFor(reader->blockSize()));
  FBlockSize = cache->blockSize();
  cache->setMaxMemory(settings.FScanMode != 0 ? fileSystemCacheLimit(*cache) : settings.FCacheMemoryLimit);
  cache->setIOLimit(FHost.getIOLimit());
  cache->setMaxReadAheadBytes(cacheReadAhead);
  cache->setReadCompletionHandler(this);
  cache->setDefectHandler(this);
  setHandles(cache, nullptr);  // from here on the engine is scanning

  {
    Threads::MutexLock lock(FWriterMutex);
    FWriterThread = new WriterThread(cache, FBaseOffset, settings.FWriterThreads);
  }
  FCompletedBytes = 0;

  auto view = std::make_shared<ScanDataView>(cache);
  const std::uint64_t deviceLength = deviceByteLength(*device);
  FViewSize = std::min(view->byteSize(), deviceLength > FBaseOffset ? deviceLength - FBaseOffset : 0);
  FOutputBudget = OutputBudget(FViewSize);
  FHost.setLostFolderNote({});
  setHandles(cache, view);

  EResult result = resInternalError;
  try {
    FProgressOffset = 0;
    if (settings.FScanMode != 0)
      result = doFileSystemScan(*view);
    else
      result = settings.FMergedScan ? doMergedScan(*view, *cache) : doContentScan(*view, *cache);
  } catch (const std::exception& e) {
    LOG_ERROR << "Scan ended by an exception: " << e.what();
  } catch (...) {
    LOG_ERROR << "Scan ended by an unknown exception";
  }
  // A search still beside the content pass (a pass that ended by an
  // exception) stops before the cache goes.
  FDeferral.reset();
  deliverCacheReports(*cache);
  // A cancel or a failed device makes reads fail, and the analysis then ends
  // with a data error of its own: the cause is what the scan reports.
  if (stopRequested()) result = stopResult();

  setHandles(cache, nullptr);
  view.reset();
  // A cancel abandons the queued files. A device that stopped answering does
  // not: the files found so far were read already (the scan found them in
  // the cache), and a read that fails now only costs its own file.
  if (FCancelRequested) cancelWriter();
  waitForWriter();
  FChunkLender->setLending(0);
  deliverCacheReports(*cache);
  tellNewDefects();
  finishOutputBound();
  (void)FContentAnalyzer.endScan();  // resInactive when a skip or a failed begin ended it already
  // A merged scan's named data is its own: the next scan knows none.
  (void)FContentAnalyzer.setKnownFileData(nullptr);

  FWriterThread->terminate();
  FWriterThread->join();
  {
    Threads::MutexLock lock(FWriterMutex);
    delete FWriterThread;
    FWriterThread = nullptr;
  }
  setHandles(nullptr, nullptr);  // the engine is idle again
  cache.reset();
  FRangeReader.reset();
  FChunkLender.reset();
  reader.reset();
  rescue.reset();
  deviceReader.reset();

  // The range and the sector offsets were for this scan only.
  FSettingsUsed = true;
  FPaused = false;
  FCancelRequested = false;
  FFailed = false;
  FFailureResult.store(resOK);
  return result;
}

void Scan::readCopiedBadSectors(const Device& image) {
  // A device copied by the backup lists beside its image the sectors it
  // could not read (zeros in the image): the scan tells them as its own.
  // Only a map that names this image: another's would zero readable data.
  if (image.fileName() == nullptr) return;
  BadSectorMapReport report;
  report.path = Utils::badSectorFilePath(image.fileName());
  Utils::BadSectorMapVerdict verdict = Utils::readBadSectorFile(report.path, image.fileName(), image.beginOffset(),
                                                                image.blockSize(), image.blockCount(), *FBadSectors);
  report.use = verdict.use;
  report.detail = std::move(verdict.detail);
  if (report.refused())
    LOG_WARNING << "Bad-sector map " << report.path << " not used: " << report.detail
                << "; the image is read as it is";
  else if (report.use == Utils::EBadSectorMapUse::used)
    LOG_INFO << "Bad-sector map " << report.path << " used: " << FBadSectors->sectorCount() << " sectors";
  FHost.setBadSectorMapReport(std::move(report));
}

void Scan::tellNewDefects() {
  if (FBadSectors == nullptr) return;
  for (Utils::BadSectorMap::Range range : FBadSectors->takeNew()) {
    while (range.count != 0) {
      const auto count = static_cast<std::uint32_t>(
          std::min<std::uint64_t>(range.count, std::numeric_limits<std::uint32_t>::max()));
      if (notifyHandler("handleDefectEvent", [&](EventHandler& h) {
            return h.handleDefectEvent(range.first, count);
          }) == EScanAnswer::Cancel)
        (void)cancel();  // resInactive once the scan is over: nothing to stop
      range.first += count;
      range.count -= count;
    }
  }
}

void Scan::deliverCacheReports(DeviceUtils::BlockReaderCacheNew& cache) {
  // The cache hands its read and defect reports over only to a caller that
  // has to wait for a chunk, so the reports of the chunks it read ahead last
  // would never arrive. Asking for the chunk after the last one reads nothing
  // but waits, and so delivers them.
  try {
    cache.getChunk(cache.chunkCount());
  } catch (const std::exception& e) {
    LOG_ERROR << "Delivering read reports failed: " << e.what();
  }
}

bool Scan::fixScanParameters(Device* device) {
  const std::uint32_t nativeBlockSize = device->blockSize();
  const std::uint64_t blockCount = device->blockCount();
  ScanSettings& settings = FSettings;
  if (settings.scanRangeSet()) {
    if (settings.FVirtualBlockSize % nativeBlockSize != 0) {
      LOG_DEBUG << "Virtual block size " << settings.FVirtualBlockSize << " not a multiple of native block size "
                << nativeBlockSize;
      return false;
    }
    if (settings.FNativeBeginBlock >= blockCount) {
      LOG_DEBUG << "Native begin block " << settings.FNativeBeginBlock << " outside valid range [0, " << blockCount << ">";
      return false;
    }
    // The range is counted in device blocks, the virtual block size in bytes:
    // a virtual block spans this many device blocks.
    const std::uint64_t blocksPerVirtualBlock = settings.FVirtualBlockSize / nativeBlockSize;
    if (settings.FNativeEndBlock == 0) {
      settings.FNativeEndBlock = blockCount - blockCount % blocksPerVirtualBlock;
    } else if ((settings.FNativeEndBlock - settings.FNativeBeginBlock) % blocksPerVirtualBlock != 0) {
      LOG_DEBUG << "Native block count " << (settings.FNativeEndBlock - settings.FNativeBeginBlock)
                << " not a multiple of virtual block size " << settings.FVirtualBlockSize;
      return false;
    }
    if (settings.FNativeEndBlock > blockCount) {
      LOG_DEBUG << "Native end block " << settings.FNativeEndBlock << " larger than block count " << blockCount;
      return false;
    }
    if (settings.FNativeEndBlock <= settings.FNativeBeginBlock) {
      LOG_DEBUG << "Device of " << blockCount << " blocks holds no virtual block of " << settings.FVirtualBlockSize
                << " bytes";
      return false;
    }
  }
  if (settings.FSectorBeginOffset == 0 && settings.FSectorEndOffset == 0) settings.FSectorEndOffset = 1;
  const std::uint32_t scanBlockSize = settings.FVirtualBlockSize != 0 ? settings.FVirtualBlockSize : nativeBlockSize;
  if (settings.FSectorEndOffset > scanBlockSize) {
    LOG_DEBUG << "Sector end offset " << settings.FSectorEndOffset << " larger than block size " << scanBlockSize;
    return false;
  }
  return true;
}

void Scan::cancelWriter() {
  Threads::MutexLock lock(FWriterMutex);
  if (FWriterThread) FWriterThread->cancel();
}

void Scan::waitForWriter() {
  for (;;) {
    collectCompletedRequests();
    if (FWriterThread->requestCount() == 0) return;
    if (FCancelRequested) cancelWriter();
    FWriterThread->waitForCompleted(20);
  }
}

EResult Scan::cancel() {
  if (!scanning()) return resInactive;
  LOG_DEBUG << " cancel issued";
  FCancelRequested = true;
  cancelWriter();
  std::shared_ptr<ScanDataView> view;
  {
    std::lock_guard<std::mutex> lock(FHandlesMutex);
    view = FView;
  }
  if (view) view->setFailAll(true);
  FPaused = false;
  return resOK;
}

EResult Scan::pause() {
  if (!scanning()) return resInactive;
  bool expected = false;
  return FPaused.compare_exchange_strong(expected, true) ? resOK : resInvalidParameter;
}

EResult Scan::resume() {
  if (!scanning()) return resInactive;
  bool expected = true;
  return FPaused.compare_exchange_strong(expected, false) ? resOK : resInvalidParameter;
}

void Scan::setIOLimit(std::uint32_t limit) {
  std::lock_guard<std::mutex> lock(FHandlesMutex);
  if (FCache) FCache->setIOLimit(limit);
}

bool Scan::scanning() const {
  std::lock_guard<std::mutex> lock(FHandlesMutex);
  return FCache != nullptr;
}

void Scan::setHandles(std::shared_ptr<DeviceUtils::BlockReaderCacheNew> cache, std::shared_ptr<ScanDataView> view) {
  // The old handles are released outside the lock: destroying a cache joins
  // its worker, which must not hold up a concurrent cancel.
  std::shared_ptr<DeviceUtils::BlockReaderCacheNew> oldCache;
  std::shared_ptr<ScanDataView> oldView;
  {
    std::lock_guard<std::mutex> lock(FHandlesMutex);
    oldCache = std::exchange(FCache, std::move(cache));
    oldView = std::exchange(FView, std::move(view));
  }
}

}  // namespace VX
