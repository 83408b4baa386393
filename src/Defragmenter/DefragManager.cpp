#include "Defragmenter/DefragManager.h"

#include "BlockIO/DataView.h"
#include "BlockIO/DataViewSearchDb.h"
#include "BlockIO/ExtentList.h"
#include "ContentAnalysis/KnownFileData.h"
#include "Defragmenter/AssemblyAhead.h"
#include "Defragmenter/DefragContentAnalyzer.h"
#include "Defragmenter/DefragContentHandler.h"
#include "Defragmenter/EntropyResolver.h"
#include "Defragmenter/FileLayout.h"
#include "Foundation/Log.h"

#include <algorithm>
#include <utility>

namespace ContentRecognition {

namespace {

using Label = Log::ObjectLogLineLabel;
using Log::kSpace;

constexpr std::uint64_t kNone = ~std::uint64_t{0};
// Files with at most this many candidate layouts are delivered as all of them.
constexpr std::uint64_t kMaxDeliveredPermutations = 8;

// The analyzer's absolute end in the device view. An end its layout has not
// determined yet is unbounded, not start + all bits set (which wraps).
std::uint64_t absoluteEnd(const DefragContentAnalyzer& analyzer) {
  const std::uint64_t end = analyzer.layout().sourceEnd();
  const std::uint64_t start = analyzer.beginOffset();
  if (end == kNone || end > kNone - start) return kNone;
  return start + end;
}

// Clears the dispatching flag however the dispatch ends.
class DispatchGuard {
 public:
  explicit DispatchGuard(bool& flag) : FFlag(flag) { FFlag = true; }
  ~DispatchGuard() { FFlag = false; }
  DispatchGuard(const DispatchGuard&) = delete;
  DispatchGuard& operator=(const DispatchGuard&) = delete;

 private:
  bool& FFlag;
};

}  // namespace

DefragManager::DefragManager(Utils::DataView& view, const DefragHandlerFactories& handlers, DefragBlockSize unit)
    : FView(view), FUnit(unit) {
  if (!FView.getSearchDb()) FView.setSearchDb(std::make_shared<Utils::DataViewSearchDb>());
  for (const DefragHandlerFactory& factory : handlers) {
    std::shared_ptr<DefragContentHandler> handler = factory.create ? factory.create(*this) : nullptr;
    if (!handler) continue;
    handler->setMaxGapLength(factory.maxGapLength);
    FHandlers.push_back(ContentHandlerInfo{Utils::Extent(), kNone, std::move(handler)});
  }
  for (ContentHandlerInfo& info : FHandlers) info.FHandler->registerSearchPatterns(FView.getSearchDb());
}

DefragManager::~DefragManager() = default;

void DefragManager::setVerboseDebug(bool verbose) {
  FVerboseDebug = verbose;
  for (ContentHandlerInfo& info : FHandlers) info.FHandler->setVerboseDebug(verbose);
}

void DefragManager::assembleOnWorkers(std::vector<std::shared_ptr<Utils::DataView>> views) {
  FAhead.reset();
  std::vector<DefragContentHandler*> handlers;
  for (const ContentHandlerInfo& info : FHandlers)
    if (info.FHandler->assemblesAnywhere()) handlers.push_back(info.FHandler.get());
  // No format to assemble ahead (movies only): no workers to sit idle.
  if (views.empty() || handlers.empty()) return;
  FAhead = std::make_unique<AssemblyAhead>(FView, std::move(views), std::move(handlers));
  FAhead->skipKnownFileData(FKnown);
}

void DefragManager::skipKnownFileData(std::shared_ptr<const KnownFileData> known) {
  FKnown = std::move(known);
  if (FAhead) FAhead->skipKnownFileData(FKnown);
}

std::uint64_t DefragManager::filesAssembledAhead() const { return FAhead ? FAhead->takenCount() : 0; }

void DefragManager::notifyAllocations(const Utils::ExtentList& extents) { notifyAllocationsFrom(extents, nullptr); }

void DefragManager::scanUntil(std::uint64_t endPosition) {
  while (FEndOfScannedRange < endPosition) {
    // In a known file's data only its first byte is looked at.
    std::uint64_t searchEnd = endPosition;
    if (FKnown) {
      FEndOfScannedRange = FKnown->resumeAt(FEndOfScannedRange);
      if (FEndOfScannedRange >= endPosition) break;
      if (FKnown->holds(FEndOfScannedRange)) searchEnd = FEndOfScannedRange + 1;
    }
    if (FAhead) FAhead->lookAhead(FEndOfScannedRange);
    if (FVerboseDebug) {
      LOG_TRACE << std::hex << "Scan for file header: " << Label("FEndOfScannedRange") << FEndOfScannedRange
                << kSpace << Label("EndPosition") << endPosition;
    }
    const Utils::Extent range(FEndOfScannedRange, searchEnd);
    findNextHeaders(range);

    // The lowest header; at one position the later handler in the list wins.
    const ContentHandlerInfo* next = nullptr;
    for (const ContentHandlerInfo& info : FHandlers) {
      if (info.FNextHeader == kNone) continue;
      if (!next || info.FNextHeader <= next->FNextHeader) next = &info;
    }
    if (!next) {
      FEndOfScannedRange = searchEnd;
      continue;
    }
    const std::uint64_t position = next->FNextHeader;
    if (FKnown && FKnown->resumeAt(position) != position) {
      FEndOfScannedRange = position;  // passed over from there
      continue;
    }
    const std::shared_ptr<DefragContentHandler> handler = next->FHandler;
    // Here only a known file's first byte: its type is what matters, and a
    // movie's index is not looked for across the disk for it.
    if (FKnown && handler->joinsPartsFromAnywhere() && FKnown->holds(position)) {
      FEndOfScannedRange = position + 1;
      continue;
    }
    // A recognizer's file stands here; the assembly would give the same data.
    if (handler->leavesKnownFilesToRecognizers() && FLeftToRecognizers.count(position) != 0) {
      FEndOfScannedRange = position + 1;
      continue;
    }
    analyzeAt(position, *handler);
    FEndOfScannedRange = position + 1;
  }
  FLeftToRecognizers.erase(FLeftToRecognizers.begin(), FLeftToRecognizers.lower_bound(FEndOfScannedRange));
  resolveWaiting(endPosition);
}

bool DefragManager::leavesToRecognizers(std::uint64_t position) const {
  if (!FKnown || !FKnown->isFirstByte(position)) return false;
  for (const ContentHandlerInfo& info : FHandlers)
    if (info.FHandler->leavesKnownFilesToRecognizers()) return true;
  return false;
}

bool DefragManager::leaveToRecognizers(std::uint64_t position) {
  if (position < FEndOfScannedRange || !leavesToRecognizers(position)) return false;
  FLeftToRecognizers.insert(position);
  return true;
}

void DefragManager::findNextHeaders(const Utils::Extent& range) {
  for (ContentHandlerInfo& info : FHandlers) {
    const Utils::Extent& searched = info.FSearchedRange;
    const bool keep = searched.end() > range.begin() && searched.begin() < range.end() &&
                      searched.begin() <= range.begin() && info.FNextHeader != kNone &&
                      info.FNextHeader >= range.begin() && info.FNextHeader < range.end();
    if (keep) continue;
    info.FSearchedRange = range;
    const std::uint64_t found = info.FHandler->findNextHeader(FView, range.begin(), range.end());
    // An answer outside the range would make the scan step back or skip.
    info.FNextHeader = found >= range.begin() && found < range.end() ? found : kNone;
  }
}

void DefragManager::analyzeAt(std::uint64_t position, DefragContentHandler& handler) {
  AnalyzerPtr analyzer;
  std::uint8_t result = 2;
  if (!FAhead || !FAhead->take(position, handler, analyzer, result)) {
    analyzer = handler.createAnalyzer(position);
    if (analyzer) result = analyzer->assembleFile();
  }
  if (!analyzer) return;
  Utils::ExtentList extents;
  if (result == 0) {
    analyzer->layout().extents(position, extents);
    notifyAllocationsFrom(extents, analyzer);
    deliverAssembledFile(analyzer);
    return;
  }
  if (result != 1) return;

  const std::uint64_t end = absoluteEnd(*analyzer);
  for (const Utils::Extent& known : FKnownAllocations) {
    if (!(position < known.end() && known.begin() < end)) continue;
    // An allocation that begins before the file's start becomes empty.
    if (analyzer->applyAllocation(Utils::Extent(known.begin() - position, known.end() - position)) == 0) {
      analyzer->layout().extents(position, extents);
      notifyAllocationsFrom(extents, analyzer);
      deliverAssembledFile(analyzer);
      return;
    }
  }
  FWaitingAnalyzers[position] = analyzer;
  analyzer->layout().certainExtents(position, extents);
  notifyAllocationsFrom(extents, analyzer);
}

void DefragManager::notifyAllocationsFrom(const Utils::ExtentList& extents, const AnalyzerPtr& source) {
  for (const Utils::Extent& extent : extents) {
    if (extent.empty() || FKnownAllocations.count(extent) != 0) continue;
    FPendingAllocations[extent] = source;
  }
  // A dispatch that is running picks the new entries up.
  if (FDispatching) return;
  DispatchGuard guard(FDispatching);
  AnalyzerSet improved;
  while (!FPendingAllocations.empty()) {
    while (!FPendingAllocations.empty()) {
      auto first = FPendingAllocations.begin();
      const Utils::Extent extent = first->first;
      const AnalyzerPtr announcer = first->second;
      FPendingAllocations.erase(first);
      dispatchAllocatedExtent(extent, announcer, improved);
    }
    for (const auto& [key, analyzer] : improved) {
      Utils::ExtentList more;
      if (analyzer->layout().isComplete()) analyzer->layout().extents(analyzer->beginOffset(), more);
      else analyzer->layout().certainExtents(analyzer->beginOffset(), more);
      notifyAllocationsFrom(more, analyzer);  // only queues
    }
    improved.clear();
  }
}

void DefragManager::dispatchAllocatedExtent(const Utils::Extent& extent, const AnalyzerPtr& source,
                                            AnalyzerSet& improved) {
  std::vector<AnalyzerPtr> completed;
  for (const auto& [start, analyzer] : FWaitingAnalyzers) {
    if (analyzer == source) continue;
    if (!(start < extent.end() && extent.begin() < absoluteEnd(*analyzer))) continue;
    const Utils::Extent relative(extent.begin() - start, extent.end() - start);
    const std::uint8_t result = analyzer->applyAllocation(relative);
    if (result == 0) {
      if (FVerboseDebug) {
        LOG_TRACE << std::hex << "Completed inexact analyzer with external allocation info. "
                  << Label("RelativeExtent") << relative << kSpace << Label("Analyzer") << *analyzer;
      }
      completed.push_back(analyzer);
      improved[analyzer.get()] = analyzer;
    } else if (result == 1) {
      if (FVerboseDebug) {
        LOG_TRACE << std::hex << "Improved inexact analyzer with external allocation info. "
                  << Label("RelativeExtent") << relative << kSpace << Label("Analyzer") << *analyzer;
      }
      improved[analyzer.get()] = analyzer;
    }
  }
  FKnownAllocations.insert(extent);
  for (const AnalyzerPtr& analyzer : completed) FWaitingAnalyzers.erase(analyzer->beginOffset());
  for (const AnalyzerPtr& analyzer : completed) deliverAssembledFile(analyzer);
}

void DefragManager::deliverAssembledFile(const AnalyzerPtr& analyzer, bool guess) {
  const auto waiting = FWaitingAnalyzers.find(analyzer->beginOffset());
  if (waiting != FWaitingAnalyzers.end() && waiting->second == analyzer) FWaitingAnalyzers.erase(waiting);
  LOG_INFO << std::hex << "Delivering assembled file: " << Label("Analyzer") << *analyzer;
  if (!analyzer->layout().isComplete()) return;
  Utils::ExtentList extents;
  analyzer->layout().extents(analyzer->beginOffset(), extents);
  deliverFile(*analyzer, extents, guess);
}

void DefragManager::deliverFile(const DefragContentAnalyzer& analyzer, const Utils::ExtentList& extents, bool guess) {
  // A layout may promise bytes past the device's end: the file gets only
  // what can be read, and a layout without readable bytes gives no file.
  const std::uint64_t size = FView.byteSize();
  RecognizedFile file;
  file.fileType = analyzer.fileType();
  file.unconfirmed = guess || analyzer.unconfirmed();
  for (const Utils::Extent& extent : extents) {
    if (extent.begin() >= size) continue;
    file.extents.append(extent.begin(), extent.end() < size ? extent.end() : size);
  }
  if (file.extents.sum() != extents.sum()) {
    LOG_WARNING << std::hex << "Clipped reassembled file to the end of the view: " << Label("Size")
                << extents.sum() << kSpace << Label("Clipped") << file.extents.sum();
  }
  if (file.extents.empty()) return;
  FReadyFiles.push_back(std::move(file));
}

void DefragManager::resolveWaiting(std::uint64_t position) {
  if (!FWaitingAnalyzers.empty()) resolveEntropy(position);
  if (!FWaitingAnalyzers.empty()) resolvePermutate(position);
  if (!FWaitingAnalyzers.empty()) resolveFallback(position);
}

std::vector<std::uint64_t> DefragManager::dueStarts(std::uint64_t position) const {
  std::vector<std::uint64_t> starts;
  for (const auto& [start, analyzer] : FWaitingAnalyzers) {
    const std::uint64_t end = absoluteEnd(*analyzer);
    if (position == kNone || (end != kNone && end <= position)) starts.push_back(start);
  }
  return starts;
}

DefragManager::AnalyzerPtr DefragManager::waitingAt(std::uint64_t start) const {
  const auto it = FWaitingAnalyzers.find(start);
  return it == FWaitingAnalyzers.end() ? nullptr : it->second;
}

void DefragManager::resolveEntropy(std::uint64_t position) {
  for (const std::uint64_t start : dueStarts(position)) {
    const AnalyzerPtr analyzer = waitingAt(start);
    if (!analyzer) continue;
    EntropyResolver resolver(*analyzer);
    resolver.setVerboseDebug(FVerboseDebug);
    FileLayout resolved;
    const std::uint8_t result = resolver.resolve(analyzer->layout(), resolved);
    if (result == EntropyResolver::kResolved) {
      LOG_INFO << std::hex << "Delivering entropy resolved " << Label("Analyzer") << *analyzer << kSpace
               << Label("ResolvedLayout") << resolved;
      analyzer->adoptLayout(resolved);
      deliverAssembledFile(analyzer, true);
    } else if (result == EntropyResolver::kImproved) {
      LOG_INFO << std::hex << "Improved but not completed by entropy resolution " << Label("Analyzer") << *analyzer
               << kSpace << Label("ResolvedLayout") << resolved;
      analyzer->adoptLayout(resolved);
    }
  }
}

void DefragManager::resolvePermutate(std::uint64_t position) {
  for (const std::uint64_t start : dueStarts(position)) {
    const AnalyzerPtr analyzer = waitingAt(start);
    if (!analyzer) continue;
    const std::uint64_t count = analyzer->layout().permutationCount();
    // No placement at all (0) is left to the fallback rather than dropped.
    if (count == 0 || count > kMaxDeliveredPermutations) continue;
    // At most 8: the count reads the same in decimal, without a base prefix.
    LOG_INFO << std::dec << "Delivering " << count << std::hex << " permutations of " << Label("Analyzer")
             << *analyzer;
    for (std::uint64_t i = 0; i < count; ++i) {
      Utils::ExtentList extents;
      analyzer->layout().permutationExtents(start, extents, i);
      deliverFile(*analyzer, extents, true);
    }
    FWaitingAnalyzers.erase(start);
  }
}

void DefragManager::resolveFallback(std::uint64_t position) {
  for (const std::uint64_t start : dueStarts(position)) {
    const AnalyzerPtr analyzer = waitingAt(start);
    if (!analyzer) continue;
    LOG_INFO << std::hex << "Delivering fallback of " << Label("Analyzer") << *analyzer;
    analyzer->resolveFallback();
    deliverAssembledFile(analyzer, true);
  }
}

void DefragManager::finalize() {
  LOG_WARNING << std::dec << "Have " << FWaitingAnalyzers.size() << " analyzers awaiting further information";
  for (const auto& [start, analyzer] : FWaitingAnalyzers) LOG_WARNING << std::hex << Label("Analyzer") << *analyzer;
  resolveWaiting(kNone);
  LOG_INFO << "Finalized";
}

RecognizedFile DefragManager::popRecognizedFile() {
  if (FReadyFiles.empty()) return RecognizedFile();
  RecognizedFile file = std::move(FReadyFiles.front());
  FReadyFiles.pop_front();
  return file;
}

std::uint64_t DefragManager::firstOffsetStillNeeded() const {
  if (FWaitingAnalyzers.empty()) return FEndOfScannedRange;
  return std::min(FEndOfScannedRange, FWaitingAnalyzers.begin()->first);
}

void DefragManager::log(Log::ObjectLogger& /*logger*/) const {}

DefragBlockSize DefragManager::defragBlockSizeAt(std::uint64_t position) const {
  return FRegionUnits.regions().empty() ? FUnit : DefragBlockSize(FRegionUnits.unitAt(position));
}

DefragBlockSize DefragManager::finestUnit() const {
  DefragBlockSize finest = FUnit;
  for (const ReassemblyUnits::Region& region : FRegionUnits.regions())
    if (DefragBlockSize(region.Unit).bytes() < finest.bytes()) finest = DefragBlockSize(region.Unit);
  return finest;
}

void DefragManager::setRegionUnits(const ReassemblyUnits& units) {
  // Outside every region, the scan's unit (as the factory made it) holds.
  FRegionUnits = units;
  FRegionUnits.setOutside(FUnit.bytes());
}

ReassemblyFactory makeReassemblyFactory(DefragHandlerFactories handlers) {
  if (handlers.empty()) return {};
  return [handlers = std::move(handlers)](Utils::DataView& view,
                                          std::uint32_t unit) -> std::shared_ptr<ReassemblyHook> {
    return std::make_shared<DefragManager>(view, handlers, DefragBlockSize(unit));
  };
}

}  // namespace ContentRecognition
