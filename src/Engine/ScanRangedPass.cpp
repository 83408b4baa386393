// The content scan in ranges: workers scan the device's ranges at once, each
// with an analyzer of its own begun afresh at its range (ContentRanges.h).
// This thread hands their files over in device order. Past each boundary it
// scans on with the analyzer of the range before, whose state is the one a
// single thread would have there, until that state meets the next range's
// own at one of its steps: from there the next range's files are the ones a
// single thread finds, and its analyzer goes on. A file that crosses a
// boundary is thus found once, by the scan that began before it.
#include "Engine/Scan.h"

#include "BlockIO/BlockReader.h"
#include "BlockIO/BlockReaderCacheNew.h"
#include "Engine/ContentRanges.h"
#include "Engine/MergedScan.h"
#include "Engine/ScanDataView.h"
#include "Engine/SharedChunkReader.h"
#include "Engine/WriterThread.h"
#include "Foundation/Log.h"
#include "Foundation/MutexLock.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace VX {

using namespace ErrorCodes;

namespace {

// Each range's cache serves its analyzer only (the writer reads the files
// from the scan's own cache): what the analysis reads ahead and a little
// behind it for a recognizer that looks back. Every range in work or done
// and waiting holds one, so they stay small: the ranges ahead of the
// hand-over are bounded in memory by their count times this, and share the
// scan's cache limit while that allows.
constexpr std::uint32_t rangeCacheLeast = 0x800000;
constexpr std::uint32_t rangeCacheMost = 0xC00000;
constexpr std::uint32_t rangeReadAhead = 0x400000;
constexpr std::uint64_t rangeKeptBehind = 0x400000;
// The scan's own cache: what an open file keeps behind the hand-over.
constexpr std::uint64_t handOverKeptBehind = 0x800000;
// Ranges chosen from the device: two a thread, so that a worker held up by
// a dense range is not the last one working, within these bounds and in
// whole MiB. Small ranges cost each a fresh analyzer and the scan on past
// its boundary; a device below two of the least is scanned on one thread.
constexpr std::uint64_t chosenRangesPerThread = 2;
constexpr std::uint64_t chosenRangeLeast = 0x2000000;
constexpr std::uint64_t chosenRangeMost = 0x40000000;
constexpr std::uint64_t chosenRangeGrain = 0x100000;
constexpr std::chrono::milliseconds rangeWaitLook{100};
constexpr std::uint64_t rangedProgressStep = 0x8000;
constexpr std::uint32_t rangedPendingReserve = 16;
constexpr std::uint32_t rangedOutstandingWrites = 5;
// The chunks the ranges' caches have let go that stay lent (half the
// scan's cache limit, at least this): what a range's recognizers look at
// again past its own small cache, and the writer's reads behind them.
constexpr std::uint64_t lentLeast = 0x2000000;

// The read caches of the ranges let go, for the next ones.
class RangeCaches {
 public:
  // Gives the cache back when the last holder of the lease lets go of it.
  struct Lease {
    Lease(RangeCaches& caches, std::shared_ptr<DeviceUtils::BlockReaderCacheNew> cache)
        : FCaches(caches), FCache(std::move(cache)) {}
    ~Lease() { FCaches.giveBack(std::move(FCache)); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    RangeCaches& FCaches;
    std::shared_ptr<DeviceUtils::BlockReaderCacheNew> FCache;
  };

  std::shared_ptr<DeviceUtils::BlockReaderCacheNew> take() {
    std::lock_guard<std::mutex> lock(FMutex);
    if (FFree.empty()) return nullptr;
    std::shared_ptr<DeviceUtils::BlockReaderCacheNew> cache = std::move(FFree.back());
    FFree.pop_back();
    return cache;
  }
  void giveBack(std::shared_ptr<DeviceUtils::BlockReaderCacheNew> cache) {
    std::lock_guard<std::mutex> lock(FMutex);
    FFree.push_back(std::move(cache));
  }

 private:
  std::mutex FMutex;
  std::vector<std::shared_ptr<DeviceUtils::BlockReaderCacheNew>> FFree;
};

// The analyzers of ranges let go, for the next ones. A fresh analyzer
// builds its signature trie anew on the worker, in small pieces of that
// worker's heap, which the scan thread's freeing gave back to the system at
// the end of each range: on dense data a range's worker grew its heap again
// a page at a time (19,000 mprotect calls a scan, each page faulted in).
class SpareAnalyzers {
 public:
  std::unique_ptr<ContentRecognition::ContentAnalyzer> take() {
    std::lock_guard<std::mutex> lock(FMutex);
    if (FFree.empty()) return nullptr;
    std::unique_ptr<ContentRecognition::ContentAnalyzer> analyzer = std::move(FFree.back());
    FFree.pop_back();
    return analyzer;
  }
  // The range's analyzer, its scan ended, goes back; then the range goes.
  void recycle(std::unique_ptr<ContentRange>& range) {
    if (range && range->FAnalyzer) {
      (void)range->FAnalyzer->endScan();
      std::lock_guard<std::mutex> lock(FMutex);
      FFree.push_back(std::move(range->FAnalyzer));
    }
    range.reset();
  }

 private:
  std::mutex FMutex;
  std::vector<std::unique_ptr<ContentRecognition::ContentAnalyzer>> FFree;
};

}  // namespace

std::uint64_t Scan::scanRangeBytes(const Utils::DataView& view) const {
  const std::uint64_t block = view.blockSize();
  std::uint64_t bytes = FSettings.FScanRangeBytes;
  if (bytes == ScanSettings::kScanRangeChosen) {
    const std::uint64_t size = view.blockCount() * block;
    bytes = std::clamp(size / (chosenRangesPerThread * threadCount()), chosenRangeLeast, chosenRangeMost);
    bytes = bytes / chosenRangeGrain * chosenRangeGrain;
  }
  return std::max(block, bytes / block * block);
}

bool Scan::scansInRanges(const Utils::DataView& view) const {
  // Reassembly's manager sees the whole device in one state of its own: it
  // keeps the one-thread road, with its workers assembling ahead of it.
  // Only when asked for: while each found file costs the scan thread more
  // than its share of the analysis, the ranges do not beat one thread
  // (bench/README.md, "Scanning on every core").
  if (FSettings.FScanRangeBytes == 0 || threadCount() < 2 || FHost.isFragmentedEnabled() || FRangeReader == nullptr || view.blockSize() == 0) return false;
  return view.blockCount() * view.blockSize() / scanRangeBytes(view) >= 2;
}

EResult Scan::doRangedContentScan(Utils::DataView& view, DeviceUtils::BlockReaderCacheNew& cache) {
  std::shared_ptr<ScanDataView> scanView;
  {
    std::lock_guard<std::mutex> lock(FHandlesMutex);
    scanView = FView;
  }
  if (!scanView) return resInternalError;
  const std::uint32_t blockSize = view.blockSize();
  const std::uint64_t end = view.blockCount() * blockSize;
  const std::uint32_t threads = threadCount();
  const std::uint32_t rangeCacheBytes =
      std::clamp<std::uint32_t>(FSettings.FCacheMemoryLimit / (threads + 2), rangeCacheLeast, rangeCacheMost);
  const std::shared_ptr<Utils::BlockReader> reader = FRangeReader;

  const std::uint64_t rangeBytes = scanRangeBytes(view);
  ContentRangePool::Setup setup;
  setup.FViewBytes = end;
  setup.FRangeBytes = rangeBytes;
  setup.FBlockSize = blockSize;
  setup.FBlockCount = view.blockCount();
  setup.FThreads = threads;
  setup.FSectorBeginOffset = FSettings.FSectorBeginOffset;
  setup.FSectorEndOffset = FSettings.FSectorEndOffset;
  // A cache costs its buffers' first touch: a range let go hands its own to
  // the next range that goes into work. Declared before the pool, which
  // lets its ranges go as it ends.
  RangeCaches caches;
  SpareAnalyzers analyzers;
  setup.FOpen = [this, reader, scanView, rangeCacheBytes, &caches](ContentRange& range) {
    std::shared_ptr<DeviceUtils::BlockReaderCacheNew> rangeCache = caches.take();
    if (!rangeCache) {
      rangeCache = std::make_shared<DeviceUtils::BlockReaderCacheNew>(reader, chunkSizeFor(reader->blockSize()));
      rangeCache->setMaxMemory(rangeCacheBytes);
      rangeCache->setMaxReadAheadBytes(rangeReadAhead);
      rangeCache->setReadCompletionHandler(this);
      rangeCache->setDefectHandler(this);
    }
    rangeCache->setReadPosition(range.FBegin);
    rangeCache->setScanPosition(range.FBegin);
    range.FView = scanView->over(rangeCache);
    auto lease = std::make_shared<RangeCaches::Lease>(caches, rangeCache);
    range.FFollow = [rangeCache, lease](const ContentRecognition::ContentAnalyzer& analyzer) {
      const std::uint64_t position = analyzer.scanPosition();
      const std::uint64_t keptFrom = position > rangeKeptBehind ? position - rangeKeptBehind : 0;
      rangeCache->setReadPosition(std::max(analyzer.firstOffsetStillNeeded(), keptFrom));
      rangeCache->setScanPosition(position);
    };
    return true;
  };
  setup.FMakeAnalyzer = [this, &analyzers] {
    std::unique_ptr<ContentRecognition::ContentAnalyzer> analyzer = analyzers.take();
    return analyzer ? std::move(analyzer) : FContentAnalyzer.makeRangeAnalyzer();
  };
  setup.FStopped = [this] { return stopRequested(); };
  setup.FPaused = [this] { return FPaused.load(); };

  restartRateClock();
  FWriterThread->setMaxPendingRequests(rangedPendingReserve);
  // This cache serves the writer only: it reads the files handed over, not
  // the device again ahead of them.
  FRangeWriterCache = &cache;
  cache.setMaxReadAheadBytes(0);
  // Every cache borrows its chunks from one copy from here on, until the
  // writer is done (runScan).
  FChunkLender->setLending(std::max<std::uint64_t>(FSettings.FCacheMemoryLimit / 2, lentLeast));
  updateProgress(0, end);

  ContentRangePool pool(std::move(setup));
  LOG_INFO << "Content scan in " << pool.rangeCount() << " ranges of " << rangeBytes << " bytes on " << threads
           << " threads";
  // Waits for a range's scan; false when the scan is to stop.
  const auto waitFor = [&](std::size_t index) {
    while (!pool.waitDone(index, rangeWaitLook)) {
      if (stopRequested()) return false;
      if (FPaused) {
        standInPause();
        continue;
      }
      collectCompletedRequests();
      const std::uint64_t at = pool.position(index);
      if (at >= FCurrentProgress + rangedProgressStep) updateProgress(at, end);
    }
    return true;
  };

  if (!waitFor(0)) return stopResult();
  std::unique_ptr<ContentRange> current = pool.take(0);
  // The first range begins where the one-thread scan begins: its begin
  // failing is the scan's.
  if (current->FSteps.empty()) return stopRequested() ? stopResult() : current->FResult;
  takeRangeFiles(*current, 0);
  std::size_t next = 1;
  std::unique_ptr<ContentRange> candidate;
  std::string state;
  ContentRecognition::RecognizedFile& file = FRecognizedFile;
  bool finished = false;
  for (;;) {
    ContentRecognition::ContentAnalyzer& analyzer = *current->FAnalyzer;
    if (finished || analyzer.isFinished() || FCancelRequested) {
      {
        Threads::MutexLock lock(FProgressMutex);
        FForceReport = true;
      }
      updateProgress(finished || analyzer.isFinished() ? end : analyzer.scanPosition(), end);
      return stopRequested() ? stopResult() : resOK;
    }
    if (FPaused) {
      standInPause();
      continue;
    }
    const std::uint64_t position = analyzer.scanPosition();
    if (position >= FCurrentProgress + rangedProgressStep) updateProgress(position, end);
    // The next range whose steps reach this position.
    while (!candidate && next < pool.rangeCount() && pool.rangeBegin(next) <= position) {
      if (!waitFor(next)) return stopResult();
      candidate = pool.take(next++);
      if (candidate->FSteps.empty() || candidate->FSteps.back().FPosition < position) analyzers.recycle(candidate);
    }
    if (candidate) {
      state.clear();
      const std::ptrdiff_t met = analyzer.describeState(state) ? candidate->meetingStep(position, state) : -1;
      if (met >= 0) {
        LOG_DEBUG << "Range at " << candidate->FBegin << " met at " << position;
        takeRangeFiles(*candidate, static_cast<std::size_t>(met));
        analyzers.recycle(current);
        current = std::move(candidate);
        continue;
      }
      // Its steps end here: it cannot meet this scan any more.
      if (candidate->FSteps.back().FPosition <= position) {
        LOG_DEBUG << "Range at " << candidate->FBegin << " not met; scanned on to " << position;
        analyzers.recycle(candidate);
      }
    }

    // Runs end at range boundaries, as the ranges' own scans do: where this
    // scan meets a range's state, their steps end at the same places.
    EResult stepped = analyzer.scanNextBlockBefore((position / rangeBytes + 1) * rangeBytes / blockSize);
    while (analyzer.popRecognizedFile(file)) takeRangeFile(file, analyzer);
    if (FMerge != nullptr) offerNamedFilesBefore(analyzer.scanPosition());
    if (current->FFollow) current->FFollow(analyzer);
    followHandOver(analyzer.scanPosition(), analyzer.firstOffsetStillNeeded());
    if (stepped == resDataViewError && !stopRequested()) stepped = skipUnreadableRange(*current, finished);
    if (stepped != resOK) {
      if (!FCancelRequested) {
        (void)analyzer.closeOpenFiles(analyzer.scanPosition());
        while (analyzer.popRecognizedFile(file)) takeRangeFile(file, analyzer);
        if (FMerge != nullptr) offerNamedFilesBefore(analyzer.scanPosition());
      }
      return stepped;
    }
    waitForRangeWrites();
  }
}

void Scan::followHandOver(std::uint64_t position, std::uint64_t needed) {
  // As the one-thread scan keeps its chunks: the writer reads the files just
  // handed over from here, and the read-ahead from the hand-over position on.
  const std::uint64_t keptFrom = position > handOverKeptBehind ? position - handOverKeptBehind : 0;
  needed = std::max(needed, keptFrom);
  if (FMerge != nullptr) needed = std::min(needed, FMerge->nextStart(FBaseOffset));
  FRangeWriterCache->setReadPosition(needed);
  FRangeWriterCache->setScanPosition(position);
}

void Scan::waitForRangeWrites() {
  collectCompletedRequests();
  while (FWriterThread->requestCount() >= rangedOutstandingWrites) {
    FWriterThread->waitForCompleted(1);
    collectCompletedRequests();
  }
}

void Scan::takeRangeFiles(ContentRange& range, std::size_t from) {
  const ContentRecognition::ContentAnalyzer& analyzer = *range.FAnalyzer;
  std::size_t taken = range.FSteps[from].FFiles;
  for (std::size_t step = from + 1; step < range.FSteps.size() && !FCancelRequested; ++step) {
    const ContentRange::Step& at = range.FSteps[step];
    if (taken == at.FFiles && FMerge == nullptr) continue;
    // The step's files lie from where it began on (open ones began
    // earlier): the writer's reads start there. The named files the steps
    // not kept would have offered go first, as they would have.
    followHandOver(at.FBefore, at.FBefore);
    if (FMerge != nullptr) offerNamedFilesBefore(at.FBefore);
    for (; taken < at.FFiles; ++taken) takeRangeFile(range.FFiles[taken], analyzer);
    if (FMerge != nullptr) offerNamedFilesBefore(at.FPosition);
    waitForRangeWrites();
  }
  // Those of the step that failed, after the named files the steps before
  // it offered (the last of them may not be kept).
  if (taken < range.FFiles.size() && FMerge != nullptr) offerNamedFilesBefore(range.FPosition.load());
  for (; taken < range.FFiles.size(); ++taken) takeRangeFile(range.FFiles[taken], analyzer);
}

void Scan::takeRangeFile(ContentRecognition::RecognizedFile& file, const ContentRecognition::ContentAnalyzer& from) {
  // The range's analyzer goes before the scan does: the file names the
  // scan's own type.
  for (unsigned i = 0; i < from.contentTypeCount(); ++i) {
    if (from.contentType(i) != file.contentType) continue;
    file.contentType = FContentAnalyzer.contentType(i);
    break;
  }
  takeRecognizedFile(file);
}

EResult Scan::skipUnreadableRange(ContentRange& range, bool& finished) {
  ContentRecognition::ContentAnalyzer& analyzer = *range.FAnalyzer;
  Utils::DataView& view = *range.FView;
  const std::uint64_t failedAt = analyzer.scanPosition();
  if (!FCancelRequested) {
    (void)analyzer.closeOpenFiles(failedAt);
    ContentRecognition::RecognizedFile& file = FRecognizedFile;
    while (analyzer.popRecognizedFile(file)) takeRangeFile(file, analyzer);
    if (FMerge != nullptr) offerNamedFilesBefore(failedAt);
  }
  (void)analyzer.endScan();
  const std::uint64_t size = view.byteSize();
  const std::uint64_t next = firstReadableAfter(view, failedAt);
  if (stopRequested()) {
    finished = true;
    return resOK;
  }
  LOG_WARNING << "Unreadable data from " << failedAt << " to " << std::min(next, size) << " skipped";
  if (next >= size) {
    finished = true;
    return resOK;
  }
  return analyzer.beginScan(view, next / view.blockSize(), view.blockCount(), FSettings.FSectorBeginOffset,
                            FSettings.FSectorEndOffset);
}

}  // namespace VX
