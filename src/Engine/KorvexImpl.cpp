// The scan driver: parameter check, read cache and writer thread set-up, the
// content scan, and the wind-down that waits for every queued file.
#include "Engine/KorvexImpl.h"

#include "BlockIO/BadSectorFile.h"
#include "BlockIO/BadSectorMap.h"
#include "BlockIO/BlockReader.h"
#include "BlockIO/BlockReaderCacheNew.h"
#include "BlockIO/LogicalDevice.h"
#include "BlockIO/PhysicalDevice.h"
#include "BlockIO/RescueBlockReader.h"
#include "BlockIO/VirtualDevice.h"
#include "ContentAnalysis/ContentType.h"
#include "Engine/Device.h"
#include "Engine/EventHandler.h"
#include "Engine/FileWriter.h"
#include "Engine/MergedScan.h"
#include "Engine/RecoveredFileInfo.h"
#include "Engine/RecoveredFileInfoImpl.h"
#include "Engine/ScanDataView.h"
#include "Engine/ScanRangeReader.h"
#include "Engine/WriterThread.h"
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
constexpr std::uint64_t progressStep = 0x8000;
constexpr std::uint32_t contentScanPendingReserve = 16;
constexpr std::uint32_t maxOutstandingWrites = 5;
// How far behind the analysis a file still open (its size known only at the
// next file) keeps its chunks in the read cache. Such a file may run on for
// hundreds of MiB over never-written space, and keeping all of it held up
// to the whole cache limit (1 GiB by default); its writer reads what was
// dropped again from the device.
constexpr std::uint64_t openFileKeptBehind = 0x4000000;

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

// The cache reads whole blocks per chunk, so its chunk must be a multiple of
// the block size; 1 MiB is one for every native block size, but a scan range
// may use any multiple of it.
std::uint32_t KorvexImpl::chunkSizeFor(std::uint32_t blockSize) {
  if (blockSize >= cacheChunkSize) return blockSize;
  return cacheChunkSize / blockSize * blockSize;
}

const Devices::Device* KorvexImpl::wrappedDevice(const Device& device) {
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

EResult KorvexImpl::scan(Device* device) {
  bool idle = false;
  if (!FScanInProgress.compare_exchange_strong(idle, true)) return resBusy;
  // The run's own state, from the options as they are now; gone when it
  // returns, so nothing of this run reaches the next.
  FRun = std::make_unique<Scan>(FSettings);
  const EResult result = runScan(device);
  FRun.reset();
  FScanInProgress = false;
  return result;
}

EResult KorvexImpl::runScan(Device* device) {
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
  const ScanSettings& settings = FRun->FSettings;
  if (settings.FScanMode == 0 && settings.FMergedScan && settings.FNamedFileFilter)
    FRun->FNamedFiles.emplace(FFileTypes, [this](EFileType type) { return isFileTypeEnabled(type); });
  FPaused = false;
  FCancelRequested = false;
  FFailed = false;
  FFailureResult.store(resOK);

  // One map of bad sectors for the whole scan, under every pass: a sector
  // that failed is zeros from then on and is not read again.
  FRun->FBadSectors = std::make_shared<Utils::BadSectorMap>();
  FUnreadable.begin(FRun->FBadSectors, device->blockSize());
  {
    Threads::MutexLock lock(FBadSectorMapMutex);
    FBadSectorMapReport = {};
  }
  if (device->deviceClass() == dcVirtual) readCopiedBadSectors(*device);
  auto rescue = std::make_shared<Utils::RescueBlockReader>(deviceReader, FRun->FBadSectors);
  rescue->setStopCheck([this] { return FCancelRequested.load(); });
  rescue->setWholeReadsWhileSound(true);
  std::shared_ptr<Utils::BlockReader> reader = rescue;
  FRun->FBaseOffset = 0;
  if (settings.scanRangeSet()) {
    FRun->FBaseOffset = settings.FNativeBeginBlock * device->blockSize();
    reader = std::make_shared<ScanRangeReader>(rescue, settings.FVirtualBlockSize, settings.FNativeBeginBlock,
                                               settings.FNativeEndBlock);
  }

  auto cache = std::make_shared<DeviceUtils::BlockReaderCacheNew>(reader, chunkSizeFor(reader->blockSize()));
  FBlockSize = cache->blockSize();
  cache->setMaxMemory(settings.FScanMode != 0 ? FRun->fileSystemCacheLimit(*cache) : settings.FCacheMemoryLimit);
  cache->setIOLimit(FIOLimit);
  cache->setMaxReadAheadBytes(cacheReadAhead);
  cache->setReadCompletionHandler(this);
  cache->setDefectHandler(this);
  setHandles(cache, nullptr);  // from here on the engine is scanning

  {
    Threads::MutexLock lock(FWriterMutex);
    FWriterThread = new WriterThread(cache, FRun->FBaseOffset);
  }
  FRun->FCompletedBytes = 0;

  auto view = std::make_shared<ScanDataView>(cache);
  const std::uint64_t deviceLength = deviceByteLength(*device);
  FRun->FViewSize = std::min(view->byteSize(), deviceLength > FRun->FBaseOffset ? deviceLength - FRun->FBaseOffset : 0);
  FRun->FOutputBudget = OutputBudget(FRun->FViewSize);
  setLostFolderNote({});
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
  reader.reset();
  rescue.reset();
  deviceReader.reset();

  // The range and the sector offsets were for this scan only.
  FSettings.FVirtualBlockSize = 0;
  FSettings.FNativeBeginBlock = 0;
  FSettings.FNativeEndBlock = 0;
  FSettings.FSectorBeginOffset = 0;
  FSettings.FSectorEndOffset = 0;
  FPaused = false;
  FCancelRequested = false;
  FFailed = false;
  FFailureResult.store(resOK);
  return result;
}

void KorvexImpl::readCopiedBadSectors(const Device& image) {
  // A device copied by the backup lists beside its image the sectors it
  // could not read (zeros in the image): the scan tells them as its own.
  // Only a map that names this image: another's would zero readable data.
  if (image.fileName() == nullptr) return;
  BadSectorMapReport report;
  report.path = Utils::badSectorFilePath(image.fileName());
  Utils::BadSectorMapVerdict verdict = Utils::readBadSectorFile(report.path, image.fileName(), image.beginOffset(),
                                                                image.blockSize(), image.blockCount(), *FRun->FBadSectors);
  report.use = verdict.use;
  report.detail = std::move(verdict.detail);
  if (report.refused())
    LOG_WARNING << "Bad-sector map " << report.path << " not used: " << report.detail
                << "; the image is read as it is";
  else if (report.use == Utils::EBadSectorMapUse::used)
    LOG_INFO << "Bad-sector map " << report.path << " used: " << FRun->FBadSectors->sectorCount() << " sectors";
  Threads::MutexLock lock(FBadSectorMapMutex);
  FBadSectorMapReport = std::move(report);
}

BadSectorMapReport KorvexImpl::badSectorMapReport() const {
  Threads::MutexLock lock(FBadSectorMapMutex);
  return FBadSectorMapReport;
}

void KorvexImpl::tellNewDefects() {
  if (FRun == nullptr || FRun->FBadSectors == nullptr) return;
  for (Utils::BadSectorMap::Range range : FRun->FBadSectors->takeNew()) {
    while (range.count != 0) {
      const auto count = static_cast<std::uint32_t>(
          std::min<std::uint64_t>(range.count, std::numeric_limits<std::uint32_t>::max()));
      if (notifyHandler("handleDefectEvent", [&](EventHandler& h) {
            return h.handleDefectEvent(range.first, count);
          }) == EScanAnswer::Cancel)
        (void)cancelScan();  // resInactive once the scan is over: nothing to stop
      range.first += count;
      range.count -= count;
    }
  }
}

void KorvexImpl::deliverCacheReports(DeviceUtils::BlockReaderCacheNew& cache) {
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

bool KorvexImpl::fixScanParameters(Device* device) {
  const std::uint32_t nativeBlockSize = device->blockSize();
  const std::uint64_t blockCount = device->blockCount();
  ScanSettings& settings = FRun->FSettings;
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

EResult KorvexImpl::doContentScan(Utils::DataView& view, DeviceUtils::BlockReaderCacheNew& cache) {
  // The stop flags were cleared when the scan began; clearing them again here
  // could lose a cancel that arrived meanwhile.
  if (const EResult set = FContentAnalyzer.setScanRecognizedData(FRun->FSettings.FContentOverlapping); set != resOK) return set;
  for (unsigned i = 0; i < FContentAnalyzer.contentTypeCount(); ++i) {
    ContentRecognition::ContentType* type = FContentAnalyzer.contentType(i);
    bool enabled = false;
    for (unsigned j = 0; j < type->fileTypeCount() && !enabled; ++j) enabled = isFileTypeEnabled(type->fileType(j));
    type->setEnabled(enabled);
  }
  if (const EResult set = FContentAnalyzer.setThreads(FRun->threadCount(), workerViewMaker(false), workerViewMaker(true));
      set != resOK)
    return set;
  // The types and threads are set first: the unit may be inferred from a
  // look at the files this scan's recognizers accept.
  if (FFragmentedEnabled) {
    if (const EResult set = FContentAnalyzer.setReassemblyUnits(chooseReassemblyUnit(view)); set != resOK) return set;
  }
  if (const EResult set = FContentAnalyzer.setDefragEnabled(FFragmentedEnabled); set != resOK) return set;
  const EResult begun =
      FContentAnalyzer.beginScan(view, 0, view.blockCount(), FRun->FSettings.FSectorBeginOffset, FRun->FSettings.FSectorEndOffset);
  if (begun != resOK) return begun;
  FRun->FAnalysisBase = 0;
  const std::uint64_t end = FContentAnalyzer.endProgress();

  restartRateClock();
  FWriterThread->setMaxPendingRequests(contentScanPendingReserve);
  updateProgress(0, end);

  bool finished = false;
  for (;;) {
    // A device that stopped answering is often reported by the read-ahead,
    // before the analysis gets there: what was read already is analysed, and
    // the analysis ends at the first data it cannot read.
    if (finished || FContentAnalyzer.isFinished() || FCancelRequested) return stopRequested() ? stopResult() : resOK;
    const std::uint64_t position = FRun->FAnalysisBase + FContentAnalyzer.currentProgress();
    if (position >= FCurrentProgress + progressStep) updateProgress(position, end);
    if (FPaused) {
      FContentAnalyzer.holdWorkers(true);
      standInPause();
      continue;
    }
    FContentAnalyzer.holdWorkers(false);
    EResult stepped = FContentAnalyzer.scanNextBlock();
    takeRecognizedFiles();
    // The files just queued keep their chunks; the rest behind the analysis
    // will not be read again, and the cache reuses their memory. A named
    // file is offered behind the scan (merged scan): its chunks stay until
    // then, or the writer reads them again.
    const std::uint64_t scanPosition = FRun->FAnalysisBase + FContentAnalyzer.currentProgress();
    const std::uint64_t keptFrom = scanPosition > openFileKeptBehind ? scanPosition - openFileKeptBehind : 0;
    std::uint64_t needed = FContentAnalyzer.firstOffsetStillNeeded();
    if (FRun->FMerge != nullptr) needed = std::min(needed, FRun->FMerge->nextStart(FRun->FBaseOffset));
    cache.setReadPosition(std::max(needed, keptFrom));
    cache.setScanPosition(scanPosition);
    // The analysis stops at data it cannot read; a bad range of the device
    // must not cost the rest of it, so the analysis starts again behind it.
    if (stepped == resDataViewError && !stopRequested()) stepped = skipUnreadable(view, finished);
    if (stepped != resOK) {
      keepOpenFiles(FRun->FAnalysisBase + FContentAnalyzer.currentProgress());
      return stepped;
    }
    collectCompletedRequests();
    while (FWriterThread->requestCount() >= maxOutstandingWrites) {
      FWriterThread->waitForCompleted(1);
      collectCompletedRequests();
    }
    if (finished || FContentAnalyzer.isFinished()) {
      // The last event goes out at once and says where the analysis ended,
      // not where the last 32 KiB step was.
      {
        Threads::MutexLock lock(FProgressMutex);
        FForceReport = true;
      }
      updateProgress(finished ? end : FRun->FAnalysisBase + FContentAnalyzer.currentProgress(), end);
    }
  }
}

ContentRecognition::ContentAnalyzer::ThreadViewMaker KorvexImpl::workerViewMaker(bool presentOnly) {
  std::weak_ptr<ScanDataView> scanView;
  {
    std::lock_guard<std::mutex> lock(FHandlesMutex);
    scanView = FView;
  }
  // Weak: the analyzer keeps the maker past the scan, the cache must not.
  return [scanView, presentOnly]() -> std::shared_ptr<Utils::DataView> {
    const std::shared_ptr<ScanDataView> view = scanView.lock();
    return view ? view->sibling(presentOnly) : nullptr;
  };
}

void KorvexImpl::takeRecognizedFiles() {
  ContentRecognition::RecognizedFile& file = FRun->FRecognizedFile;
  while (FContentAnalyzer.popRecognizedFile(file)) {
    if (FRun->FMerge != nullptr) {
      mergeRecognizedFile(file);
      continue;
    }
    if (!isFileTypeEnabled(file.fileType)) {
      LOG_DEBUG << "Ignoring file of type " << FileInf::fileTypeName(file.fileType) << " - not enabled";
      continue;
    }
    // A device that stopped answering still hands over what was found: the
    // scan read those bytes already. Only a cancel abandons them.
    if (!FCancelRequested && FEventHandler.load() != nullptr) handleRecognizedFile(file);
  }
  if (FRun->FMerge != nullptr) offerNamedFilesBefore(FRun->FAnalysisBase + FContentAnalyzer.currentProgress());
}

void KorvexImpl::keepOpenFiles(std::uint64_t end) {
  if (FCancelRequested) return;
  (void)FContentAnalyzer.closeOpenFiles(end);  // resInactive when the analysis ended already
  takeRecognizedFiles();
}

EResult KorvexImpl::skipUnreadable(Utils::DataView& view, bool& finished) {
  const std::uint64_t size = view.byteSize();
  const std::uint64_t blockSize = view.blockSize();
  const std::uint64_t chunk = std::max<std::uint64_t>(view.segmentLength(), blockSize);
  const std::uint64_t failedAt = FRun->FAnalysisBase + FContentAnalyzer.currentProgress();
  keepOpenFiles(failedAt);
  (void)FContentAnalyzer.endScan();  // resInactive when the analysis ended already
  // Reads fail chunk by chunk: the next chunk that answers is where the
  // analysis goes on.
  std::uint64_t next = (failedAt / chunk + 1) * chunk;
  while (next < size && !stopRequested() &&
         view.data(next, static_cast<std::uint32_t>(std::min<std::uint64_t>(32, size - next))) == nullptr)
    next += chunk;
  // A device that stopped answering shows itself while we look (its report
  // comes with the next read): then the scan ends instead.
  if (stopRequested()) {
    finished = true;
    return resOK;
  }
  LOG_WARNING << "Unreadable data from " << failedAt << " to " << std::min(next, size) << " skipped";
  if (next >= size) {
    finished = true;
    return resOK;
  }
  const EResult begun =
      FContentAnalyzer.beginScan(view, next / blockSize, view.blockCount(), FRun->FSettings.FSectorBeginOffset, FRun->FSettings.FSectorEndOffset);
  FRun->FAnalysisBase = next / blockSize * blockSize;
  return begun;
}

void KorvexImpl::handleRecognizedFile(const ContentRecognition::RecognizedFile& file) {
  // The analyzer may measure a file past the end of the device (a size field
  // that claims more than is there): the part that exists is recovered, the
  // rest would only make every read of the file fail.
  std::vector<WriterThread::Extent> extents;
  std::uint64_t size = 0;
  for (const Utils::Extent& extent : file.extents) {
    const std::uint64_t begin = extent.begin();
    const std::uint64_t end = std::min(extent.end(), FRun->FViewSize);
    if (begin >= end) continue;
    extents.emplace_back(begin + FRun->FBaseOffset, end - begin);
    size += end - begin;
  }
  if (size == 0) {
    LOG_DEBUG << "Ignoring file of type " << FileInf::fileTypeName(file.fileType) << " - no data on the device";
    return;
  }
  if (!admitOutput(size)) return;
  std::unique_ptr<RecoveredFileInfo> info(new RecoveredFileInfo(
      new RecoveredFileInfoImpl(file.fileType, size, file.name[0] != '\0' ? file.name : nullptr, extents)));
  FileWriter* writer = nullptr;
  if (notifyHandler("handleFileRecoverableEvent", [&](EventHandler& h) {
        return h.handleFileRecoverableEvent(info.get(), writer);
      }) == EScanAnswer::Cancel) {
    (void)cancelScan();  // the scan runs here, so the cancel is taken
    return;
  }
  if (writer == nullptr) {
    FRun->FOutputBudget.giveBack(size);  // not written
    return;
  }
  FUnreadable.noteFile(extents, {});
  FWriterThread->addWriteRequest(extents, info.release(), writer);
}

void KorvexImpl::cancelWriter() {
  Threads::MutexLock lock(FWriterMutex);
  if (FWriterThread) FWriterThread->cancel();
}

void KorvexImpl::waitForWriter() {
  for (;;) {
    collectCompletedRequests();
    if (FWriterThread->requestCount() == 0) return;
    if (FCancelRequested) cancelWriter();
    FWriterThread->waitForCompleted(20);
  }
}

EResult KorvexImpl::cancelScan() {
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

}  // namespace VX
