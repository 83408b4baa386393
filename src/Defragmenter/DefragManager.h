#pragma once

#include "BlockIO/Extent.h"
#include "ContentAnalysis/ReassemblyHook.h"
#include "ContentAnalysis/RecognizedFile.h"
#include "Defragmenter/DefragBlockSize.h"
#include "Defragmenter/DefragHandlerFactory.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace Log {
class ObjectLogger;
}

namespace Utils {
class DataView;
class ExtentList;
}  // namespace Utils

namespace ContentRecognition {

class AssemblyAhead;
class DefragContentAnalyzer;
class DefragContentHandler;

// Drives the reassembly of fragmented files alongside a content scan: finds
// the headers of its handlers' formats as the scan advances, assembles a file
// at each, keeps ambiguous files waiting, places their gaps from the extents
// of other files (allocations), and resolves them once the scan has passed
// them: by entropy, by delivering every permutation when there are at most 8,
// or by the earliest gap positions. Delivered files carry no content type.
// One scan, the scan's thread only; with workers (assembleOnWorkers), the
// formats that allow it are assembled ahead on theirs (AssemblyAhead).
class DefragManager : public ReassemblyHook {
 public:
  // The view is not owned and outlives the manager. A search cache is
  // attached to it when it has none. Handlers are made in list order; every
  // analyzer works in the scan's reassembly unit.
  DefragManager(Utils::DataView& view, const DefragHandlerFactories& handlers, DefragBlockSize unit);
  ~DefragManager() override;
  DefragManager(const DefragManager&) = delete;
  DefragManager& operator=(const DefragManager&) = delete;

  Utils::DataView& view() { return FView; }
  DefragBlockSize defragBlockSize() const { return FUnit; }
  // The unit of a file whose first byte is at `position`: its region's
  // (setRegionUnits), else the scan's.
  DefragBlockSize defragBlockSizeAt(std::uint64_t position) const;
  void setRegionUnits(const ReassemblyUnits& units) override;
  // The smallest unit of any region: the grid a header search must walk.
  DefragBlockSize finestUnit() const;

  bool verboseDebug() const { return FVerboseDebug; }
  // Passed to every handler, and by them to the analyzers made afterwards.
  void setVerboseDebug(bool verbose);

  // One worker per view assembles the headers just ahead of the search.
  // Before the first scanUntil.
  void assembleOnWorkers(std::vector<std::shared_ptr<Utils::DataView>> views) override;
  // Headers inside known files' data are passed over, except at a known
  // file's first byte; the header search there looks at that byte only.
  void skipKnownFileData(std::shared_ptr<const KnownFileData> known) override;
  // A known file's first byte where a handler leaves such files to the
  // recognizers (leavesKnownFilesToRecognizers).
  bool leavesToRecognizers(std::uint64_t position) const override;
  // Those handlers assemble nothing there, when the search has not passed it.
  bool leaveToRecognizers(std::uint64_t position) override;
  // Files taken assembled from the workers so far.
  std::uint64_t filesAssembledAhead() const;

  // The absolute extents of a file found outside the manager.
  void notifyAllocations(const Utils::ExtentList& extents) override;
  // Searches and analyses every header below endPosition not yet searched,
  // then resolves the waiting files the scan has passed.
  void scanUntil(std::uint64_t endPosition) override;
  bool waitsForPositions() const override { return !FWaitingAnalyzers.empty() || !FReadyFiles.empty(); }
  // Resolves every waiting file; once, after the last scanUntil.
  void finalize() override;
  bool hasRecognizedFiles() const override { return !FReadyFiles.empty(); }
  // The oldest ready file; a default file when there is none.
  RecognizedFile popRecognizedFile() override;
  // A waiting file's analyzer reads only from its header on, and headers are
  // searched from the end of the searched range on.
  std::uint64_t firstOffsetStillNeeded() const override;

  // Writes no fields.
  void log(Log::ObjectLogger& logger) const;

 private:
  using AnalyzerPtr = std::shared_ptr<DefragContentAnalyzer>;
  // By identity: the order of several analyzers improved at once.
  using AnalyzerSet = std::map<const DefragContentAnalyzer*, AnalyzerPtr>;

  struct ContentHandlerInfo {
    Utils::Extent FSearchedRange;
    std::uint64_t FNextHeader;
    std::shared_ptr<DefragContentHandler> FHandler;
  };

  void findNextHeaders(const Utils::Extent& range);
  void analyzeAt(std::uint64_t position, DefragContentHandler& handler);
  void notifyAllocationsFrom(const Utils::ExtentList& extents, const AnalyzerPtr& source);
  void dispatchAllocatedExtent(const Utils::Extent& extent, const AnalyzerPtr& source, AnalyzerSet& improved);
  // `guess`: a layout no check confirmed (entropy, permutations, fallback):
  // the file is delivered marked unconfirmed.
  void deliverAssembledFile(const AnalyzerPtr& analyzer, bool guess = false);
  void deliverFile(const DefragContentAnalyzer& analyzer, const Utils::ExtentList& extents, bool guess);
  void resolveWaiting(std::uint64_t position);
  void resolveEntropy(std::uint64_t position);
  void resolvePermutate(std::uint64_t position);
  void resolveFallback(std::uint64_t position);
  // Starts of the waiting analyzers whose layout ends at or before position
  // (all of them for all bits set), ascending.
  std::vector<std::uint64_t> dueStarts(std::uint64_t position) const;
  AnalyzerPtr waitingAt(std::uint64_t start) const;

  Utils::DataView& FView;
  const DefragBlockSize FUnit;
  // Empty: FUnit everywhere.
  ReassemblyUnits FRegionUnits;
  std::uint64_t FEndOfScannedRange = 0;
  bool FVerboseDebug = false;
  std::set<Utils::Extent> FKnownAllocations;
  std::map<Utils::Extent, AnalyzerPtr> FPendingAllocations;
  bool FDispatching = false;
  std::vector<ContentHandlerInfo> FHandlers;
  std::deque<RecognizedFile> FReadyFiles;
  std::map<std::uint64_t, AnalyzerPtr> FWaitingAnalyzers;
  std::shared_ptr<const KnownFileData> FKnown;
  // Known files' first bytes left to the recognizers, not reached yet.
  std::set<std::uint64_t> FLeftToRecognizers;
  // Last: its workers use the handlers and stop before anything else goes.
  std::unique_ptr<AssemblyAhead> FAhead;
};

// A factory for the content scan that makes a manager with these handlers in
// the scan's unit (DefragBlockSize's rules); empty (no reassembly) when the
// list is.
ReassemblyFactory makeReassemblyFactory(DefragHandlerFactories handlers);

}  // namespace ContentRecognition
