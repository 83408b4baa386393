#pragma once

#include "ContentAnalysis/ContentAnalyzer.h"
#include "ContentAnalysis/RecognizedFile.h"
#include "Foundation/ErrorCodes.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Utils {
class DataView;
}

namespace VX {

// One range of a device that a worker scanned with an analyzer of its own,
// begun afresh at the range's first block and stopped at the first step that
// reached its end (or at a failure). What it found is right from the step on
// where the scan of everything before it, going on past the boundary, is in
// the same state (ContentAnalyzer::describeState): from there the two find
// the same files.
struct ContentRange {
  ContentRange() = default;
  // The analyzer goes first, then its view, then what follows it (which may
  // hand the view's cache to another range).
  ~ContentRange();
  ContentRange(const ContentRange&) = delete;
  ContentRange& operator=(const ContentRange&) = delete;

  std::uint64_t FBegin = 0;  // view bytes, on block boundaries
  std::uint64_t FEnd = 0;
  // The view its analyzer reads (with the cache under it), kept while the
  // analyzer is.
  std::shared_ptr<Utils::DataView> FView;
  std::unique_ptr<ContentRecognition::ContentAnalyzer> FAnalyzer;
  // Called after every step of the analyzer, whichever thread drives it:
  // lets the view's reads go behind what the analysis still needs.
  std::function<void(const ContentRecognition::ContentAnalyzer&)> FFollow;
  // Where the scan stood before its first step and after some of them: the
  // position, where the step began, and the files found up to it. Kept are
  // the first and last steps, those that found files and those whose state
  // is kept: on dense data a step is one 512-byte block, and a record of
  // every one (2 MiB a 64 MiB range) cost its page faults and copies.
  struct Step {
    std::uint64_t FPosition = 0;
    std::uint64_t FBefore = 0;
    std::size_t FFiles = 0;
  };
  std::vector<Step> FSteps;
  // The state at some of the steps (two hashes of its description), in step
  // order: at every step near the range's begin, where the scan before it
  // meets it at once unless a file runs over the boundary, and further on
  // only every so many bytes. Describing the state at every step cost more
  // than the analysis on dense data; the scan before the range that meets
  // it past the first stretch runs on a little further to a step that has
  // one.
  struct StepState {
    std::size_t FStep = 0;
    std::uint64_t FState[2] = {0, 0};
  };
  std::vector<StepState> FStates;
  std::vector<ContentRecognition::RecognizedFile> FFiles;
  // The begin's failure, or the failed step's (the analyzer keeps it).
  ErrorCodes::EResult FResult = ErrorCodes::resOK;
  std::atomic<std::uint64_t> FPosition{0};

  // The step at `position` whose state is `state`; -1 when none.
  std::ptrdiff_t meetingStep(std::uint64_t position, const std::string& state) const;
};

// Two hashes of a state's description (an equal pair stands for equal states).
void hashContentState(const std::string& state, std::uint64_t (&out)[2]);

// Scans the ranges of a view on worker threads: handed out in device order,
// each read in the read cache's large pieces by a view of its own, so that a
// rotating disk is read in a few sequential streams rather than in seeks.
// At most `threads` ranges are in work and a few more done and waiting to be
// taken. The ranges are taken in order by one thread (the scan's).
class ContentRangePool {
 public:
  struct Setup {
    std::uint64_t FViewBytes = 0;   // whole blocks
    std::uint64_t FRangeBytes = 0;  // a multiple of the block size
    std::uint32_t FBlockSize = 0;
    std::uint64_t FBlockCount = 0;  // of the view: every range's analysis may run to its end
    std::uint32_t FThreads = 1;
    std::uint32_t FSectorBeginOffset = 0;
    std::uint32_t FSectorEndOffset = 1;
    // Gives the range a view of the device of its own (a cache) and what
    // follows its analysis; false when none can be made. Worker threads.
    std::function<bool(ContentRange&)> FOpen;
    // The range's analyzer (ContentAnalyzer::makeRangeAnalyzer); called under
    // the pool's lock.
    std::function<std::unique_ptr<ContentRecognition::ContentAnalyzer>()> FMakeAnalyzer;
    std::function<bool()> FStopped;  // any thread
    std::function<bool()> FPaused;
  };

  explicit ContentRangePool(Setup setup);
  // Stops the workers (their ranges are dropped) and joins them.
  ~ContentRangePool();
  ContentRangePool(const ContentRangePool&) = delete;
  ContentRangePool& operator=(const ContentRangePool&) = delete;

  std::size_t rangeCount() const { return FRanges.size(); }
  std::uint64_t rangeBegin(std::size_t index) const { return FRanges[index]->FBegin; }
  // Waits up to `wait` for range `index` to be done; true when it is.
  bool waitDone(std::size_t index, std::chrono::milliseconds wait);
  // Where the range's scan stands now.
  std::uint64_t position(std::size_t index) const { return FRanges[index]->FPosition.load(); }
  // Range `index`, done; later ranges may go into work. Once per range, in order.
  std::unique_ptr<ContentRange> take(std::size_t index);

 private:
  void work();
  void scanRange(ContentRange& range);

  Setup FSetup;
  std::vector<std::unique_ptr<ContentRange>> FRanges;
  std::vector<bool> FDone;
  std::mutex FMutex;
  std::condition_variable FWake;  // workers: a range may go into work, or stop
  std::condition_variable FDoneChanged;
  std::size_t FNextRange = 0;
  std::size_t FTaken = 0;  // ranges taken by the scan
  std::atomic<bool> FStop{false};  // set under FMutex
  std::vector<std::thread> FWorkers;
};

}  // namespace VX
