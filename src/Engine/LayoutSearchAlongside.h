#pragma once

#include "ContentAnalysis/RecognizedFile.h"
#include "FileInfo/FileTypes.h"
#include "FileSystems/FileSystemInfo.h"
#include "Foundation/ErrorCodes.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace FileSystems {
class LayoutAnalyzer;
}
namespace Log {
class ObjectLogger;
}
namespace Utils {
class DataView;
}

namespace VX {

// The full layout search on a thread of its own beside the content pass,
// over a view of the same read cache. It is held within a few MiB of the
// analysis (and the analysis waits for it when it lags), so both take the
// chunks the content pass reads and the device is read once for the two.
// What it found is known only when it has ended (finish).
class LayoutSearchAlongside {
 public:
  // The search may read this far ahead of the analysis: inside the cache's
  // read-ahead, never a read of its own before the content pass's.
  static constexpr std::uint64_t kAheadBytes = std::uint64_t{1} << 20;
  // The analysis waits while the search is further behind than this: the
  // cache keeps 64 MiB behind the analysis.
  static constexpr std::uint64_t kBehindBytes = std::uint64_t{16} << 20;

  // `layout`: prepared for the full search over `view` (both kept here
  // until this object goes). `budget`: the time its steps may take before it
  // ends with what it has seen. `stop`: true once the scan is cancelled or
  // its device failed; the search then ends at once.
  LayoutSearchAlongside(std::shared_ptr<Utils::DataView> view, std::unique_ptr<FileSystems::LayoutAnalyzer> layout,
                        std::chrono::steady_clock::duration budget, std::function<bool()> stop);
  // Stops the search where it is and joins its thread.
  ~LayoutSearchAlongside();
  LayoutSearchAlongside(const LayoutSearchAlongside&) = delete;
  LayoutSearchAlongside& operator=(const LayoutSearchAlongside&) = delete;

  // Starts the thread. Once only.
  void start();
  // The content pass's thread: the analysis stands at view offset
  // `position`. Returns once the search is at most kBehindBytes behind it
  // (or has ended, or the scan stops).
  void analysisAt(std::uint64_t position);
  // The content pass's thread: waits until the search has read past view
  // offset `position` (or has ended, or the scan stops), letting it run
  // that far ahead of the analysis.
  void waitPast(std::uint64_t position);
  // Any thread: whether the search has met anything a file system could be
  // made of so far (LayoutAnalyzer::sawStructures).
  bool sawStructures() const { return FSawStructures.load(); }
  // Any thread: the view offset the search has read up to (~0 once ended).
  std::uint64_t searchedTo() const { return FSearchedTo.load(); }
  // The analysis is over: the search runs on alone to the end and this
  // waits for it. resOK, a failed step's result, or resCancelled when the
  // scan stopped it. Then fileSystems() holds what it found.
  ErrorCodes::EResult finish();
  const std::vector<FileSystems::FileSystemInfo>& fileSystems() const { return FFileSystems; }

  void log(Log::ObjectLogger& logger) const;

 private:
  void run();
  ErrorCodes::EResult walk();
  // Under FMutex: whether the search may take its next step.
  bool mayStep(std::uint64_t searched) const { return FFree || searched <= FAnalysis + kAheadBytes; }

  std::shared_ptr<Utils::DataView> FView;
  std::unique_ptr<FileSystems::LayoutAnalyzer> FLayout;
  std::chrono::steady_clock::duration FBudget;
  std::function<bool()> FStop;
  std::thread FThread;
  std::atomic<bool> FSawStructures{false};
  std::atomic<bool> FQuit{false};
  std::atomic<std::uint64_t> FSearchedTo{0};

  std::mutex FMutex;
  std::condition_variable FMoved;
  // Under FMutex: where the analysis and the search stand (view bytes),
  // whether the search runs free, whether it has ended and how.
  std::uint64_t FAnalysis = 0;
  std::uint64_t FSearched = 0;
  bool FFree = false;
  bool FDone = false;
  ErrorCodes::EResult FResult = ErrorCodes::resOK;
  std::vector<FileSystems::FileSystemInfo> FFileSystems;
};

// A merged scan's full layout search run alongside its content pass (when
// the quick search finds no file system), and what the content pass keeps
// for its answer. The answer is known only at the pass's end: a file whose
// first byte the search passed before it met any structure is offered at
// once (a file system found later is unlikely to claim it), the rest are
// held. No file system found: the
// held files are offered and the device was read once. One found, or too
// many held: the passes run again as without the search alongside, on its
// answer, and the files offered already are not offered twice.
struct LayoutSearchDeferral {
  // Held files past this many: the content pass gives up and the passes
  // run again (each held file is a few hundred bytes).
  static constexpr std::size_t kMaxHeld = 100000;

  // The content pass may run with the search alongside (it reads the
  // device in order on one thread).
  bool FAllowed = false;
  // While the content pass runs.
  std::unique_ptr<LayoutSearchAlongside> FSearch;
  std::vector<ContentRecognition::RecognizedFile> FHeld;
  bool FGaveUp = false;
  // The files offered before the search's answer: first byte (view offset)
  // and type, sorted once the second passes begin.
  std::vector<std::pair<std::uint64_t, FileInf::EFileType>> FOffered;
  bool FSkipOffered = false;
  // The search's answer, which the second file-system pass takes instead of
  // searching again.
  std::optional<std::vector<FileSystems::FileSystemInfo>> FFound;

  // A found file of the content pass while the search runs: true when it is
  // held (or dropped once too many are held) instead of offered now.
  bool hold(const ContentRecognition::RecognizedFile& file);
  // Before a file is offered: false when the first pass offered it already.
  // Notes it while the search runs.
  bool offerOnce(const ContentRecognition::RecognizedFile& file);
};

}  // namespace VX
