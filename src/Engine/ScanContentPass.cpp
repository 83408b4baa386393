// The content pass: the content analysis over the scan's view, its found
// files handed to the writer thread, unreadable data skipped.
#include "Engine/Scan.h"

#include "BlockIO/BlockReaderCacheNew.h"
#include "ContentAnalysis/ContentType.h"
#include "Engine/EventHandler.h"
#include "Engine/FileWriter.h"
#include "Engine/LayoutSearchAlongside.h"
#include "Engine/MergedScan.h"
#include "Engine/RecoveredFileInfo.h"
#include "Engine/RecoveredFileInfoImpl.h"
#include "Engine/ScanDataView.h"
#include "Engine/UnreadableReport.h"
#include "Engine/WriterThread.h"
#include "Foundation/Log.h"
#include "Foundation/MutexLock.h"

#include <algorithm>

namespace VX {

using namespace ErrorCodes;

namespace {

constexpr std::uint64_t progressStep = 0x8000;
constexpr std::uint32_t contentScanPendingReserve = 16;
// Files in hand at once, and one more for each copier beside the writer.
constexpr std::uint32_t maxOutstandingWrites = 5;
// How far behind the analysis a file still open (its size known only at the
// next file), or a named file still to be handed over (merged scan), keeps
// its chunks in the read cache. Such a file may run on for hundreds of MiB
// over never-written space, and keeping all of it held up to the whole
// cache limit (1 GiB by default); its writer reads what was dropped again
// from the device. Named entries wait for the ledger's verdicts in device
// order: behind a movie the reassembly settles late, a card's photos are
// judged up to some 70 MiB behind the analysis, all at once.
constexpr std::uint64_t openFileKeptBehind = 0x4000000;

}  // namespace

EResult Scan::doContentScan(Utils::DataView& view, DeviceUtils::BlockReaderCacheNew& cache) {
  // The stop flags were cleared when the scan began; clearing them again here
  // could lose a cancel that arrived meanwhile.
  if (const EResult set = FContentAnalyzer.setScanRecognizedData(FSettings.FContentOverlapping); set != resOK) return set;
  for (unsigned i = 0; i < FContentAnalyzer.contentTypeCount(); ++i) {
    ContentRecognition::ContentType* type = FContentAnalyzer.contentType(i);
    bool enabled = false;
    for (unsigned j = 0; j < type->fileTypeCount() && !enabled; ++j) enabled = FHost.isFileTypeEnabled(type->fileType(j));
    type->setEnabled(enabled);
  }
  if (const EResult set = FContentAnalyzer.setThreads(threadCount(), workerViewMaker(false), workerViewMaker(true));
      set != resOK)
    return set;
  // The types and threads are set first: the unit may be inferred from a
  // look at the files this scan's recognizers accept.
  if (FHost.isFragmentedEnabled()) {
    if (const EResult set = FContentAnalyzer.setReassemblyUnits(chooseReassemblyUnit(view)); set != resOK) return set;
  }
  if (const EResult set = FContentAnalyzer.setDefragEnabled(FHost.isFragmentedEnabled()); set != resOK) return set;
  if (scansInRanges(view)) return doRangedContentScan(view, cache);
  const EResult begun =
      FContentAnalyzer.beginScan(view, 0, view.blockCount(), FSettings.FSectorBeginOffset, FSettings.FSectorEndOffset);
  if (begun != resOK) return begun;
  FAnalysisBase = 0;
  const std::uint64_t end = FContentAnalyzer.endProgress();

  restartRateClock();
  FWriterThread->setMaxPendingRequests(contentScanPendingReserve);
  updateProgress(0, end);

  bool finished = false;
  for (;;) {
    // A device that stopped answering is often reported by the read-ahead,
    // before the analysis gets there: what was read already is analysed, and
    // the analysis ends at the first data it cannot read.
    // Too many files held for the layout search's answer: the passes run
    // again, and this one need not go on.
    const bool gaveUp = FDeferral != nullptr && FDeferral->FGaveUp;
    if (finished || FContentAnalyzer.isFinished() || FCancelRequested || gaveUp) {
      // The files handed over after the pass are read where they lie, with
      // the read-ahead following them.
      cache.forgetScanPosition();
      return stopRequested() ? stopResult() : resOK;
    }
    const std::uint64_t position = FAnalysisBase + FContentAnalyzer.currentProgress();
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
    const std::uint64_t scanPosition = FAnalysisBase + FContentAnalyzer.currentProgress();
    const std::uint64_t keptFrom = scanPosition > openFileKeptBehind ? scanPosition - openFileKeptBehind : 0;
    std::uint64_t needed = FContentAnalyzer.firstOffsetStillNeeded();
    if (FMerge != nullptr)
      needed = std::min({needed, FMerge->nextStart(FBaseOffset), FMerge->nextEntryStart(FBaseOffset)});
    // The layout search beside the pass takes the same chunks a little
    // later: they stay until it has passed them.
    if (FDeferral != nullptr && FDeferral->FSearch) {
      FDeferral->FSearch->analysisAt(scanPosition);
      needed = std::min(needed, FDeferral->FSearch->searchedTo());
    }
    cache.setReadPosition(std::max(needed, keptFrom));
    cache.setScanPosition(scanPosition);
    // The analysis stops at data it cannot read; a bad range of the device
    // must not cost the rest of it, so the analysis starts again behind it.
    if (stepped == resDataViewError && !stopRequested()) stepped = skipUnreadable(view, finished);
    if (stepped != resOK) {
      keepOpenFiles(FAnalysisBase + FContentAnalyzer.currentProgress());
      cache.forgetScanPosition();
      return stepped;
    }
    collectCompletedRequests();
    while (FWriterThread->requestCount() >= maxOutstandingWrites + FWriterThread->copyingThreads() - 1) {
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
      updateProgress(finished ? end : FAnalysisBase + FContentAnalyzer.currentProgress(), end);
    }
  }
}

ContentRecognition::ContentAnalyzer::ThreadViewMaker Scan::workerViewMaker(bool presentOnly) {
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

void Scan::takeRecognizedFiles() {
  ContentRecognition::RecognizedFile& file = FRecognizedFile;
  while (FContentAnalyzer.popRecognizedFile(file)) takeRecognizedFile(file);
  if (FMerge == nullptr) return;
  const std::uint64_t position = FAnalysisBase + FContentAnalyzer.currentProgress();
  offerNamedFilesBefore(position);
  // What begins before both is known: the entries ending there are judged
  // now, their bytes still in the cache. 0 once the analysis has ended.
  offerJudgedEntriesBefore(std::min(position, FContentAnalyzer.firstOffsetStillNeeded()));
}

void Scan::takeRecognizedFile(const ContentRecognition::RecognizedFile& file) {
  if (FDeferral != nullptr && FDeferral->hold(file)) return;
  if (FMerge != nullptr) {
    mergeRecognizedFile(file);
    return;
  }
  if (!FHost.isFileTypeEnabled(file.fileType)) {
    LOG_DEBUG << "Ignoring file of type " << FileInf::fileTypeName(file.fileType) << " - not enabled";
    return;
  }
  // A device that stopped answering still hands over what was found: the
  // scan read those bytes already. Only a cancel abandons them.
  if (!FCancelRequested && FHost.getEventHandler() != nullptr) handleRecognizedFile(file);
}

void Scan::keepOpenFiles(std::uint64_t end) {
  if (FCancelRequested) return;
  (void)FContentAnalyzer.closeOpenFiles(end);  // resInactive when the analysis ended already
  takeRecognizedFiles();
}

EResult Scan::skipUnreadable(Utils::DataView& view, bool& finished) {
  const std::uint64_t size = view.byteSize();
  const std::uint64_t blockSize = view.blockSize();
  const std::uint64_t failedAt = FAnalysisBase + FContentAnalyzer.currentProgress();
  keepOpenFiles(failedAt);
  (void)FContentAnalyzer.endScan();  // resInactive when the analysis ended already
  const std::uint64_t next = firstReadableAfter(view, failedAt);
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
      FContentAnalyzer.beginScan(view, next / blockSize, view.blockCount(), FSettings.FSectorBeginOffset, FSettings.FSectorEndOffset);
  FAnalysisBase = next / blockSize * blockSize;
  return begun;
}

std::uint64_t Scan::firstReadableAfter(Utils::DataView& view, std::uint64_t failedAt) {
  const std::uint64_t size = view.byteSize();
  const std::uint64_t chunk = std::max<std::uint64_t>(view.segmentLength(), view.blockSize());
  // Reads fail chunk by chunk: the next chunk that answers is where the
  // analysis goes on.
  std::uint64_t next = (failedAt / chunk + 1) * chunk;
  while (next < size && !stopRequested() &&
         view.data(next, static_cast<std::uint32_t>(std::min<std::uint64_t>(32, size - next))) == nullptr)
    next += chunk;
  return next;
}

void Scan::handleRecognizedFile(const ContentRecognition::RecognizedFile& file) {
  // The analyzer may measure a file past the end of the device (a size field
  // that claims more than is there): the part that exists is recovered, the
  // rest would only make every read of the file fail.
  std::vector<WriterThread::Extent> extents;
  std::uint64_t size = 0;
  for (const Utils::Extent& extent : file.extents) {
    const std::uint64_t begin = extent.begin();
    const std::uint64_t end = std::min(extent.end(), FViewSize);
    if (begin >= end) continue;
    extents.emplace_back(begin + FBaseOffset, end - begin);
    size += end - begin;
  }
  if (size == 0) {
    LOG_DEBUG << "Ignoring file of type " << FileInf::fileTypeName(file.fileType) << " - no data on the device";
    return;
  }
  if (FDeferral != nullptr && !FDeferral->offerOnce(file)) return;
  if (!admitOutput(size)) return;
  std::unique_ptr<RecoveredFileInfoImpl> impl(
      new RecoveredFileInfoImpl(file.fileType, size, file.name[0] != '\0' ? file.name : nullptr, extents));
  if (file.unconfirmed) impl->markUnconfirmed();
  keepThumbnail(file, *impl);
  std::unique_ptr<RecoveredFileInfo> info(new RecoveredFileInfo(impl.release()));
  FileWriter* writer = nullptr;
  if (notifyHandler("handleFileRecoverableEvent", [&](EventHandler& h) {
        return h.handleFileRecoverableEvent(info.get(), writer);
      }) == EScanAnswer::Cancel) {
    (void)cancel();  // the scan runs here, so the cancel is taken
    return;
  }
  if (writer == nullptr) {
    FOutputBudget.giveBack(size);  // not written
    return;
  }
  if (writer->readsInPlace()) FOutputBudget.giveBack(size);  // read, never written
  FUnreadable.noteFile(extents, {});
  FWriterThread->addWriteRequest(extents, info.release(), writer);
}

}  // namespace VX
