// A device scanned in ranges on worker threads (ContentRanges.h).
#include "Engine/ContentRanges.h"

#include "BlockIO/DataView.h"
#include "Foundation/Log.h"

#include <algorithm>
#include <exception>

namespace VX {

using namespace ErrorCodes;

namespace {

// A paused scan's worker looks this often whether it may go on.
constexpr std::chrono::milliseconds pausedRangeLook{20};
// A range's state is kept at every step of its first bytes, then at the
// first step past each further stretch of this many.
constexpr std::uint64_t everyStepStated = 0x100000;
constexpr std::uint64_t statedStretch = 0x10000;

void logRangeFailure(std::uint64_t begin, const char* what) {
  LOGG_ERROR << "Scan of the range at " << begin << " ended by an exception: " << what;
}

}  // namespace

void hashContentState(const std::string& state, std::uint64_t (&out)[2]) {
  std::uint64_t fnv = 0xcbf29ce484222325ULL;
  for (const char c : state) {
    fnv ^= static_cast<std::uint8_t>(c);
    fnv *= 0x100000001b3ULL;
  }
  out[0] = fnv;
  out[1] = std::hash<std::string>{}(state);
}

ContentRange::~ContentRange() {
  FAnalyzer.reset();
  FView.reset();
  FFollow = nullptr;
}

std::ptrdiff_t ContentRange::meetingStep(std::uint64_t position, const std::string& state) const {
  const auto it = std::lower_bound(FSteps.begin(), FSteps.end(), position,
                                   [](const Step& step, std::uint64_t p) { return step.FPosition < p; });
  if (it == FSteps.end() || it->FPosition != position) return -1;
  const auto step = static_cast<std::size_t>(it - FSteps.begin());
  const auto stated = std::lower_bound(FStates.begin(), FStates.end(), step,
                                       [](const StepState& known, std::size_t s) { return known.FStep < s; });
  if (stated == FStates.end() || stated->FStep != step) return -1;
  std::uint64_t hashes[2];
  hashContentState(state, hashes);
  if (hashes[0] != stated->FState[0] || hashes[1] != stated->FState[1]) return -1;
  return static_cast<std::ptrdiff_t>(step);
}

ContentRangePool::ContentRangePool(Setup setup) : FSetup(std::move(setup)) {
  const std::uint64_t rangeBytes = std::max<std::uint64_t>(FSetup.FRangeBytes, FSetup.FBlockSize);
  for (std::uint64_t begin = 0; begin < FSetup.FViewBytes; begin += rangeBytes) {
    auto range = std::make_unique<ContentRange>();
    range->FBegin = begin;
    range->FEnd = std::min(FSetup.FViewBytes, begin + rangeBytes);
    range->FPosition = begin;
    FRanges.push_back(std::move(range));
  }
  FDone.assign(FRanges.size(), false);
  const std::uint32_t threads = std::max<std::uint32_t>(1, FSetup.FThreads);
  for (std::uint32_t i = 0; i < threads && i < FRanges.size(); ++i) FWorkers.emplace_back([this] { work(); });
}

ContentRangePool::~ContentRangePool() {
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FStop = true;
  }
  FWake.notify_all();
  for (std::thread& worker : FWorkers) worker.join();
}

bool ContentRangePool::waitDone(std::size_t index, std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> lock(FMutex);
  return FDoneChanged.wait_for(lock, wait, [&] { return FDone[index]; });
}

std::unique_ptr<ContentRange> ContentRangePool::take(std::size_t index) {
  std::unique_lock<std::mutex> lock(FMutex);
  FDoneChanged.wait(lock, [&] { return FDone[index]; });
  FTaken = std::max(FTaken, index + 1);
  FWake.notify_all();
  return std::move(FRanges[index]);
}

void ContentRangePool::work() {
  const std::size_t inWorkAtMost = std::size_t{std::max<std::uint32_t>(1, FSetup.FThreads)} + 1;
  for (;;) {
    std::size_t index = 0;
    {
      std::unique_lock<std::mutex> lock(FMutex);
      // Ranges go into work in device order, and only a few past what the
      // scan has taken: a done range holds its analyzer's open files and its
      // cache until then.
      FWake.wait(lock, [&] {
        return FStop || (FNextRange < FRanges.size() && FNextRange < FTaken + inWorkAtMost);
      });
      if (FStop) return;
      index = FNextRange++;
    }
    ContentRange& range = *FRanges[index];
    try {
      scanRange(range);
    } catch (const std::exception& e) {
      logRangeFailure(range.FBegin, e.what());
      range.FResult = resInternalError;
    } catch (...) {
      logRangeFailure(range.FBegin, "unknown");
      range.FResult = resInternalError;
    }
    {
      std::lock_guard<std::mutex> lock(FMutex);
      FDone[index] = true;
    }
    FDoneChanged.notify_all();
  }
}

void ContentRangePool::scanRange(ContentRange& range) {
  if (!FSetup.FOpen(range) || !range.FView) {
    range.FResult = resInternalError;
    return;
  }
  {
    std::lock_guard<std::mutex> lock(FMutex);
    range.FAnalyzer = FSetup.FMakeAnalyzer();
  }
  if (!range.FAnalyzer) {
    range.FResult = resInternalError;
    return;
  }
  ContentRecognition::ContentAnalyzer& analyzer = *range.FAnalyzer;
  const EResult begun = analyzer.beginScan(*range.FView, range.FBegin / FSetup.FBlockSize, FSetup.FBlockCount,
                                           FSetup.FSectorBeginOffset, FSetup.FSectorEndOffset);
  if (begun != resOK) {
    range.FResult = begun;
    return;
  }
  // A run over never-written space stops at the range's end, not a chunk past it.
  const std::uint64_t endBlock = (range.FEnd + FSetup.FBlockSize - 1) / FSetup.FBlockSize;
  std::string state;
  ContentRecognition::RecognizedFile file;
  std::uint64_t nextStated = 0;
  std::uint64_t before = analyzer.scanPosition();
  const auto noteStep = [&](bool first) {
    ContentRange::Step step;
    step.FPosition = analyzer.scanPosition();
    step.FBefore = before;
    step.FFiles = range.FFiles.size();
    before = step.FPosition;
    range.FPosition = step.FPosition;
    const bool last = analyzer.isFinished() || step.FPosition >= range.FEnd;
    bool kept = first || last || step.FFiles != range.FSteps.back().FFiles;
    // The last step too: the scan before the range may meet it only there.
    if (step.FPosition < range.FBegin + everyStepStated || step.FPosition >= nextStated || last) {
      state.clear();
      if (analyzer.describeState(state)) {
        ContentRange::StepState stated;
        stated.FStep = range.FSteps.size();
        hashContentState(state, stated.FState);
        range.FStates.push_back(stated);
        nextStated = step.FPosition + statedStretch;
        kept = true;
      }
    }
    if (!kept) return;
    range.FSteps.push_back(step);
  };
  noteStep(true);
  while (!analyzer.isFinished()) {
    if (FSetup.FStopped()) {
      range.FResult = resCancelled;
      return;
    }
    if (FSetup.FPaused()) {
      std::unique_lock<std::mutex> lock(FMutex);
      if (FWake.wait_for(lock, pausedRangeLook, [this] { return FStop.load(); })) return;
      continue;
    }
    if (FStop.load(std::memory_order_relaxed)) return;
    const EResult stepped = analyzer.scanNextBlockBefore(endBlock);
    while (analyzer.popRecognizedFile(file)) range.FFiles.push_back(file);
    if (range.FFollow) range.FFollow(analyzer);
    if (stepped != resOK) {
      range.FResult = stepped;
      return;
    }
    noteStep(false);
    if (range.FSteps.back().FPosition >= range.FEnd) return;
  }
}

}  // namespace VX
