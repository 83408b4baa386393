#include "ContentAnalysis/ContentAnalyzerImpl.h"

#include "BlockIO/DataAccessError.h"
#include "BlockIO/DataView.h"
#include "ContentAnalysis/ContentAnalyzerScanView.h"
#include "ContentAnalysis/ContentRecognizer.h"
#include "ContentAnalysis/ContentTypeDefinition.h"
#include "ContentAnalysis/ContentTypeImpl.h"
#include "ContentAnalysis/ContentTypeRegister.h"
#include "ContentAnalysis/RecognitionAhead.h"
#include "Foundation/Log.h"
#include "Foundation/SaturatingMath.h"

#include <algorithm>
#include <bit>
#include <exception>
#include <limits>
#include <numeric>

namespace ContentRecognition {

using ErrorCodes::EResult;

namespace {

// The reassembly manager is driven in blocks that start on this boundary.
constexpr std::uint64_t kReassemblyPollUnit = 0x40000;
static_assert(std::has_single_bit(kReassemblyPollUnit), "poll blocks are found with a mask");
// Workers that run recognizers ahead of the scan: at most this many beside it.
// The recognizers are a fifth of the scan thread's work on a disk full of
// photos; more workers than this only wait.
constexpr std::uint32_t kRecognitionWorkers = 2;
// ... and only from this many threads on. With fewer, the reassembly's
// workers and the writer keep every processor busy, and the workers ahead
// only took time from them (a camera card on two cores: 8% slower).
constexpr std::uint32_t kRecognitionFromThreads = 4;

}  // namespace

ContentAnalyzerImpl::ContentAnalyzerImpl(ContentTypeRegister& reg, ReassemblyFactory reassembly)
    : FRegister(reg), FReassemblyFactory(std::move(reassembly)) {
  const std::size_t count = FRegister.count();
  FContentTypes.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const ContentTypeDefinition* definition = FRegister.contentTypeDefinition(static_cast<std::uint32_t>(i));
    FContentTypes.push_back(std::make_unique<ContentTypeImpl>(definition, this));
    FContentTypeIndex.emplace(definition->Name, static_cast<std::uint32_t>(i));  // the first of a Name wins
  }
}

ContentAnalyzerImpl::~ContentAnalyzerImpl() {
  if (FScanView) (void)endScan();  // a scan is running, so the end is taken
}

unsigned ContentAnalyzerImpl::contentTypeCount() const { return static_cast<unsigned>(FContentTypes.size()); }

ContentType* ContentAnalyzerImpl::contentType(std::uint32_t index) const {
  return index < FContentTypes.size() ? FContentTypes[index].get() : nullptr;
}

ContentType* ContentAnalyzerImpl::contentTypeByName(const char* name) const {
  if (name == nullptr) return nullptr;
  const auto it = FContentTypeIndex.find(name);
  return it != FContentTypeIndex.end() ? FContentTypes[it->second].get() : nullptr;
}

EResult ContentAnalyzerImpl::setScanRecognizedData(bool scan) {
  if (FScanView) return ErrorCodes::resActive;
  FScanRecognizedData = scan;
  return ErrorCodes::resOK;
}

EResult ContentAnalyzerImpl::setDefragEnabled(bool enabled) {
  if (FScanView) return ErrorCodes::resActive;
  FDefragEnabled = enabled;
  return ErrorCodes::resOK;
}

EResult ContentAnalyzerImpl::setReassemblyUnit(std::uint32_t bytes) {
  if (FScanView) return ErrorCodes::resActive;
  FReassemblyUnit = bytes;
  FReassemblyUnits = ReassemblyUnits(bytes);
  return ErrorCodes::resOK;
}

EResult ContentAnalyzerImpl::setReassemblyUnits(const ReassemblyUnits& units) {
  if (FScanView) return ErrorCodes::resActive;
  FReassemblyUnit = units.outside();
  FReassemblyUnits = units;
  return ErrorCodes::resOK;
}

EResult ContentAnalyzerImpl::setKnownFileData(std::shared_ptr<const KnownFileData> known) {
  if (FScanView) return ErrorCodes::resActive;
  FKnownFileData = std::move(known);
  return ErrorCodes::resOK;
}

EResult ContentAnalyzerImpl::setThreads(std::uint32_t count, ThreadViewMaker makeView, ThreadViewMaker makeAheadView) {
  if (FScanView) return ErrorCodes::resActive;
  FThreadCount = std::max<std::uint32_t>(count, 1);
  FThreadViewMaker = std::move(makeView);
  FAheadViewMaker = std::move(makeAheadView);
  return ErrorCodes::resOK;
}

EResult ContentAnalyzerImpl::beginScan(Utils::DataView& view, std::uint64_t firstBlock, std::uint64_t endBlock,
                                       std::uint32_t firstOffsetInBlock, std::uint32_t endOffsetInBlock) {
  if (FScanView) return ErrorCodes::resActive;
  const std::uint32_t blockSize = view.blockSize();
  if (firstBlock >= view.blockCount()) return ErrorCodes::resInvalidParameter;
  if (firstOffsetInBlock > endOffsetInBlock) return ErrorCodes::resInvalidParameter;
  if (endBlock < firstBlock) return ErrorCodes::resInvalidParameter;
  if (endOffsetInBlock > blockSize) return ErrorCodes::resInvalidParameter;
  if (firstOffsetInBlock >= blockSize) return ErrorCodes::resInvalidParameter;
  // Every scan position must have a 64-bit offset.
  if (!Utils::checkedMul(endBlock, std::uint64_t{blockSize})) return ErrorCodes::resInvalidParameter;

  FView = &view;
  FViewSize = view.byteSize();
  FBlockSize = blockSize;
  // Poll blocks are every step-th block: those whose first byte is a
  // multiple of the poll unit. A power of two, as the unit is.
  FPollStepBlocks = kReassemblyPollUnit / std::gcd(kReassemblyPollUnit, std::uint64_t{blockSize});
  FEndOfRecognizedData = 0;
  FPolledThrough = 0;
  FCurrentBlock = FBeginBlock = firstBlock;
  FEndBlock = endBlock;
  FFirstOffsetInBlock = firstOffsetInBlock;
  FEndOffsetInBlock = endOffsetInBlock;
  FScanResult = ErrorCodes::resOK;

  FReassembled.clear();
  FReassembledByType.clear();
  FRebuiltBegins.clear();
  FRecognizersFirstAt = kNoPosition;
  FKnownDataWalk = KnownDataWalk(FKnownFileData && !FKnownFileData->empty() ? FKnownFileData.get() : nullptr);
  if (FDefragEnabled && FReassemblyFactory) FDefragManager = FReassemblyFactory(view, FReassemblyUnit);
  if (FDefragManager && !FReassemblyUnits.regions().empty()) FDefragManager->setRegionUnits(FReassemblyUnits);
  if (FDefragManager && FKnownFileData) FDefragManager->skipKnownFileData(FKnownFileData);
  if (FDefragManager && FThreadCount > 1 && FThreadViewMaker) {
    std::vector<std::shared_ptr<Utils::DataView>> views;
    for (std::uint32_t i = 1; i < FThreadCount; ++i) {
      std::shared_ptr<Utils::DataView> worker = FThreadViewMaker();
      if (!worker) break;
      views.push_back(std::move(worker));
    }
    FDefragManager->assembleOnWorkers(std::move(views));
  }

  startRecognitionAhead();
  rebuildPassSignatures();

  FScanView = std::make_unique<ContentAnalyzerScanView>(view, FBeginBlock * blockSize, FEndBlock * blockSize,
                                                        std::make_shared<ScanMemo>());
  FScanView->rangeHint(std::uint64_t{FScanView->blockSize()} * FScanView->blockCount());
  // The trie depends only on which types are on (a switch marks it dirty):
  // the scans one analyzer runs in turn (the unit look, the content pass)
  // share it instead of each building thousands of nodes again.
  if (FSignatureTrie.empty()) FTrieDirty = true;
  FOffsetSignaturesDirty = true;
  return ErrorCodes::resOK;
}

void ContentAnalyzerImpl::holdWorkers(bool held) {
  if (FRecognitionAhead) FRecognitionAhead->hold(held);
}

void ContentAnalyzerImpl::startRecognitionAhead() {
  FRecognitionAhead.reset();
  const ThreadViewMaker& makeView = FAheadViewMaker ? FAheadViewMaker : FThreadViewMaker;
  if (FThreadCount < kRecognitionFromThreads || !makeView) return;
  // The types whose recognizers the scan asks: to confirm a match, or to
  // measure a file that a match alone makes a candidate.
  const auto asksRecognizer = [](const ContentTypeDefinition& d) {
    return d.ValidationMethod == vmRecognizer ||
           (d.ValidationMethod == vmSignatureOnly && d.SizeCalculationMethod == scmRecognizer);
  };
  std::vector<RecognitionAhead::Type> types;
  for (std::uint32_t t = 0; t < FContentTypes.size(); ++t)
    if (isActive(t) && asksRecognizer(definitionOf(t))) types.push_back({t, FContentTypes[t].get()});
  if (types.empty()) return;
  std::vector<std::shared_ptr<Utils::DataView>> views;
  const std::uint32_t count = std::min(FThreadCount - 1, kRecognitionWorkers);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::shared_ptr<Utils::DataView> worker = makeView();
    if (!worker) break;
    views.push_back(std::move(worker));
  }
  if (views.empty()) return;
  const RecognitionAhead::Positions positions{FBeginBlock * FBlockSize, FEndBlock * FBlockSize, FBlockSize,
                                              FFirstOffsetInBlock, FEndOffsetInBlock};
  FRecognitionAhead =
      std::make_unique<RecognitionAhead>(FRegister, std::move(types), positions, std::move(views), FKnownFileData);
}

EResult ContentAnalyzerImpl::scanNextBlock(std::uint64_t limitBlock) {
  if (!FScanView) return ErrorCodes::resInactive;
  if (FScanResult != ErrorCodes::resOK) return FScanResult;
  if (isFinished()) return ErrorCodes::resOK;

  std::uint64_t runBlocks = FDefragManager ? quietHoleBlocks(limitBlock) : 0;
  if (runBlocks == 0) runBlocks = passableBlocks(std::min(runLimit(), limitBlock));
  if (runBlocks != 0) {
    FCurrentBlock += runBlocks;
  } else {
    const std::uint32_t firstOffset = FDefragManager ? pollInPassableBlock() : FFirstOffsetInBlock;
    const std::uint64_t blockStart = FCurrentBlock * FBlockSize;
    if (FRecognitionAhead) FRecognitionAhead->lookAhead(blockStart);
    for (std::uint32_t i = firstOffset; i < FEndOffsetInBlock; ++i) {
      FScanView->changeBeginOffset(blockStart + i);
      const EResult result = doScanStep();
      if (result != ErrorCodes::resOK) {
        FScanResult = result;
        return result;
      }
      if (!FScanRecognizedData && FScanView->beginOffset() < FEndOfRecognizedData) break;
    }
    if (FCurrentBlock < FEndBlock) ++FCurrentBlock;
  }
  if (isFinished()) {
    const std::uint64_t scanEnd = FEndBlock * FBlockSize;
    flushPendingAt(scanEnd);
    finishReassembly();
    flushPendingAt(scanEnd);
    releaseAllClaims();
  }
  return ErrorCodes::resOK;
}

EResult ContentAnalyzerImpl::doScanStep() {
  const std::uint64_t p = FScanView->beginOffset();
  reenableUntilOffset(p);
  if (FTrieDirty)
    rebuildSignatureTrie();
  else if (FOffsetSignaturesDirty)
    rebuildOffsetSignatures();

  FCandidates.clear();
  if (FCurrentBlock < FEndBlock) {
    const EResult result = recognize(FCandidates);
    if (result != ErrorCodes::resOK) {
      FCandidates.clear();
      return result;
    }
  }
  flushPendingUpTo(p, p);
  releaseClaimsUpTo(p);
  if (FDefragManager) endPendingAtRebuiltData(p);

  EResult result = ErrorCodes::resOK;
  bool openedFile = false;
  for (Candidate& c : FCandidates) {
    const ContentTypeDefinition& definition = definitionOf(c.contentType);
    LOG_DEBUG << "Recognized " << Log::ObjectLogLineLabel("CurCTD") << definition;
    if (FDefragManager && leftToReassembly(c.contentType, p)) continue;

    if (definition.SizeCalculationMethod == scmUntilNextFile) {
      // The first size-unknown type at a position claims it: a second one
      // would only close the first at once, as a file without bytes.
      if (openedFile) continue;
      openedFile = true;
      if (!c.recognizer)
        c.recognizer = FRegister.createRecognizer(FContentTypes[c.contentType].get(), c.contentType, FScanView.get());
      std::unique_ptr<ContentAnalyzerScanView> kept = std::move(FScanView);
      FScanView = kept->clone();
      flushAllPending();
      endClaimsAt(p);
      raiseEndOfRecognizedData(p);
      const std::uint64_t maxEnd = Utils::satAdd(p, definition.MaxAllowedSize);
      FPending.emplace(maxEnd, Pending{c.contentType, c.recognizer, std::move(kept)});
      LOG_DEBUG << "Queued pending recognized " << definition.Name << " with max size " << definition.MaxAllowedSize
                << " and max end offset " << maxEnd;
      continue;
    }

    if (!c.recognizer) {
      if (FRecognitionAhead) c.recognizer = FRecognitionAhead->take(p, c.contentType, FScanView.get());
      if (!c.recognizer)
        c.recognizer = FRegister.createRecognizer(FContentTypes[c.contentType].get(), c.contentType, FScanView.get());
      // A sized type cannot be measured without its recognizer.
      if (!c.recognizer) {
        LOG_ERROR << "No recognizer for " << definition.Name;
        result = ErrorCodes::resInternalError;
        break;
      }
    }
    // A read past the view ends the analysis: the files added before it
    // stand. Any other exception is a fault of the recognizer at this
    // candidate: nothing it found is trusted, and the scan goes on.
    EResult analyzed = ErrorCodes::resOK;
    try {
      analyzed = c.recognizer->analyze();
    } catch (const Utils::DataAccessError& error) {
      warnRecognizerFailed(c.contentType, error.what());
      analyzed = ErrorCodes::resOK;
    } catch (const std::exception& error) {
      warnRecognizerFailed(c.contentType, error.what());
      continue;
    } catch (...) {
      warnRecognizerFailed(c.contentType, "unknown exception");
      continue;
    }
    if (analyzed != ErrorCodes::resOK) {
      result = analyzed;
      break;
    }
    if (c.recognizer->fileCount() == 0) continue;
    // A known file's first byte that a recognizer took: no file is rebuilt there.
    if (acceptFiles(c, p) && p == FRecognizersFirstAt) {
      FRecognizersFirstAt = kNoPosition;
      (void)FDefragManager->leaveToRecognizers(p);
    }
    break;
  }
  FCandidates.clear();
  // None took it: assembled now, as if the manager had come first.
  if (FDefragManager && p == FRecognizersFirstAt) {
    FRecognizersFirstAt = kNoPosition;
    FDefragManager->scanUntil(p + 1);
    FPolledThrough = std::max(FPolledThrough, p + 1);
    drainReassembly(p);
  }

  if (FDefragManager) pollReassembly();
  return result;
}

void ContentAnalyzerImpl::warnRecognizerFailed(std::uint32_t type, const char* what) const {
  LOG_WARNING << "The " << definitionOf(type).Name << " recognizer failed at device offset "
              << FScanView->absoluteOffset(0) << ": " << what << "; not taken as a file";
}

bool ContentAnalyzerImpl::isFinished() const { return FScanView && FCurrentBlock >= FEndBlock; }

std::uint64_t ContentAnalyzerImpl::currentProgress() const {
  if (!FScanView) return 0;
  return (FCurrentBlock - FBeginBlock) * FBlockSize;
}

std::uint64_t ContentAnalyzerImpl::endProgress() const {
  if (!FScanView) return 1;
  return (FEndBlock - FBeginBlock) * FBlockSize;
}

std::uint64_t ContentAnalyzerImpl::firstOffsetStillNeeded() const {
  if (!FScanView) return 0;
  std::uint64_t first = FCurrentBlock * FBlockSize;
  if (FDefragManager) first = std::min(first, FDefragManager->firstOffsetStillNeeded());
  for (const auto& entry : FPending) first = std::min(first, entry.second.view->beginOffset());
  for (const HeldClaim& claim : FClaims) first = std::min(first, claim.begin);
  return first;
}

EResult ContentAnalyzerImpl::closeOpenFiles(std::uint64_t endPosition) {
  if (!FScanView) return ErrorCodes::resInactive;
  flushPendingAt(endPosition);
  // A claimed size is kept as the recognizer measured it: what lies past
  // endPosition is not known to hold another file.
  releaseAllClaims();
  return ErrorCodes::resOK;
}

bool ContentAnalyzerImpl::popRecognizedFile(RecognizedFile& out) {
  if (FRecognizedFiles.empty()) return false;
  out = FRecognizedFiles.front();
  FRecognizedFiles.pop_front();
  return true;
}

EResult ContentAnalyzerImpl::endScan() {
  if (!FScanView) return ErrorCodes::resInactive;
  FCurrentBlock = FBeginBlock = FEndBlock = 0;
  FFirstOffsetInBlock = FEndOffsetInBlock = 0;
  FRecognitionAhead.reset();
  FDefragManager.reset();
  FReassembled.clear();
  FReassembledByType.clear();
  FRebuiltBegins.clear();
  FScanView.reset();
  FEndOfRecognizedData = 0;
  FRecognizedFiles.clear();
  FScanResult = ErrorCodes::resOK;
  FOffsetSignatures.clear();
  FDisableCounts.clear();
  FReenableOffsets.clear();
  FPending.clear();  // open files end without a file
  FClaims.clear();
  FClaimsDueAt = ~std::uint64_t{0};
  FView = nullptr;
  FViewSize = 0;
  return ErrorCodes::resOK;
}

void ContentAnalyzerImpl::contentTypeEnabledChanged(ContentTypeImpl* /*type*/, bool /*enabled*/) {
  FTrieDirty = true;
}

void ContentAnalyzerImpl::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "FCurrentBlock", FCurrentBlock);
  Log::logField(logger, "FBeginBlock", FBeginBlock);
  Log::logField(logger, "FEndBlock", FEndBlock);
  Log::logField(logger, "FEndOfRecognizedData", FEndOfRecognizedData);
}

const ContentTypeDefinition& ContentAnalyzerImpl::definitionOf(std::uint32_t type) const {
  return *FContentTypes[type]->definition();
}

std::uint64_t ContentAnalyzerImpl::runLimit() const {
  if (!FDefragManager) return FEndBlock;
  // Called for every block scanned: no division.
  const std::uint64_t mask = FPollStepBlocks - 1;
  return std::min(FEndBlock, Utils::satAdd(FCurrentBlock, mask) & ~mask);
}

bool ContentAnalyzerImpl::isPollBlock(std::uint64_t block) const { return (block & (FPollStepBlocks - 1)) == 0; }

std::uint64_t ContentAnalyzerImpl::quietHoleBlocks(std::uint64_t limit) {
  // Only from inside a hole the manager has searched up to: a header in the
  // data before it is still found at the poll that came first.
  if (!FPending.empty() || !FClaims.empty() || FDefragManager->waitsForPositions()) return 0;
  const std::uint64_t blockStart = FCurrentBlock * FBlockSize;
  if (FPolledThrough > blockStart || FView->knownZerosEnd(FPolledThrough, blockStart) < blockStart) return 0;
  const std::uint64_t mask = FPollStepBlocks - 1;
  // Landing on the last poll block the hole reaches: that one is polled as
  // before, and the scan goes on from there as it did.
  const std::uint64_t landing = (FCurrentBlock + holeBlocks(std::min(limit, FEndBlock))) & ~mask;
  return landing > FCurrentBlock ? landing - FCurrentBlock : 0;
}

std::uint64_t ContentAnalyzerImpl::passableBlocks(std::uint64_t limit) {
  // The runs' bytes and what is due are looked up once for both kinds.
  if (const std::uint64_t hole = holeBlocks(limit); hole != 0) return hole;
  std::uint64_t runLimit = limit;
  std::uint64_t available = 0;
  const std::uint8_t* bytes = runBytes(runLimit, available);
  if (bytes != nullptr)
    if (const std::uint64_t constant = constantRunBlocks(bytes, available, runLimit); constant != 0) return constant;
  if (const std::uint64_t known = knownDataBlocks(limit); known != 0) return known;
  return bytes != nullptr ? signatureFreeBlocks(bytes, available, runLimit) : 0;
}

std::uint64_t ContentAnalyzerImpl::knownDataBlocks(std::uint64_t limit) {
  // An open file or a held claim ends where the next file begins, which may
  // be inside known data: until it has ended, that is scanned as before.
  if (!FPending.empty() || !FClaims.empty()) return 0;
  limit = std::min(limit, FEndBlock);
  if (limit <= FCurrentBlock) return 0;
  const std::uint64_t first = FCurrentBlock * FBlockSize + FFirstOffsetInBlock;
  const std::uint64_t resume = FKnownDataWalk.passFrom(first);
  if (resume == first) return 0;
  // Blocks whose positions all lie before resume.
  const std::uint64_t lastInBlock = FEndOffsetInBlock - 1;
  limit = std::min(limit, resume > lastInBlock ? (resume - lastInBlock - 1) / FBlockSize + 1 : 0);
  return limit > FCurrentBlock ? limit - FCurrentBlock : 0;
}

std::uint32_t ContentAnalyzerImpl::pollInPassableBlock() {
  if (!isPollBlock(FCurrentBlock) || passableBlocks(FCurrentBlock + 1) == 0) return FFirstOffsetInBlock;
  // At the block's first position doScanStep would find no candidate, or
  // none that counts, and nothing but the poll is due (passableBlocks'
  // checks).
  const std::uint64_t first = FCurrentBlock * FBlockSize + FFirstOffsetInBlock;
  FScanView->changeBeginOffset(first);
  pollReassembly();
  if (!FScanRecognizedData && first < FEndOfRecognizedData) return FEndOffsetInBlock;
  // The block's later positions poll again without effect (the manager has
  // searched and resolved up to the block's start), unless the files just
  // taken made something due among them.
  return passableBlocks(FCurrentBlock + 1) == 1 ? FEndOffsetInBlock : FFirstOffsetInBlock + 1;
}

void ContentAnalyzerImpl::pollReassembly() {
  const std::uint64_t o = FCurrentBlock * FBlockSize;
  if (o % kReassemblyPollUnit != 0) return;
  FDefragManager->scanUntil(o);
  FPolledThrough = std::max(FPolledThrough, o);
  drainReassembly(FScanView->beginOffset());
}

void ContentAnalyzerImpl::drainReassembly(std::uint64_t position) {
  while (FDefragManager->hasRecognizedFiles()) {
    RecognizedFile file = FDefragManager->popRecognizedFile();
    if (insideRebuiltFileOfAnotherType(file)) {
      LOG_DEBUG << "Dropped a rebuilt file inside another rebuilt file at " << file.extents.front().begin();
      continue;
    }
    for (const Utils::Extent& extent : file.extents) {
      FReassembled.insert(extent);
      FReassembledByType[file.fileType].insert(extent);
      FRebuiltBegins.insert(extent.begin());
      endClaimsAt(extent.begin());
    }
    // Files that end at this one's header are queued before it.
    endPendingAtRebuiltData(position);
    FRecognizedFiles.push_back(std::move(file));
  }
}

bool ContentAnalyzerImpl::insideRebuiltFileOfAnotherType(const RecognizedFile& file) const {
  if (file.extents.empty()) return false;
  for (const Utils::Extent& extent : file.extents) {
    bool inside = false;
    for (const auto& [type, extents] : FReassembledByType)
      if (type != file.fileType && extents.contains(extent)) inside = true;
    if (!inside) return false;
  }
  return true;
}

bool ContentAnalyzerImpl::leftToReassembly(std::uint32_t type, std::uint64_t position) {
  // A header the manager refuses (a progressive or truncated JPEG, one off
  // its grid) goes to the type's own recognizer, as without reassembly.
  if ((definitionOf(type).ScanFlags & ctfDefragmentable) != 0 && position != ~std::uint64_t{0}) {
    // A known file's first byte goes to the recognizers first (doScanStep
    // lets the manager assemble it when none of them takes the file),
    // unless a file rebuilt from a header before it reaches it. The headers
    // before it are assembled first, as anywhere.
    if (position == FRecognizersFirstAt) return false;
    if (FDefragManager->leavesToRecognizers(position)) {
      FDefragManager->scanUntil(position);
      drainReassembly(position);
      if (!FReassembled.contains(Utils::Extent(position, position + 1))) {
        FRecognizersFirstAt = position;
        return false;
      }
    }
    FDefragManager->scanUntil(position + 1);
    drainReassembly(position);
  }
  return FReassembled.contains(Utils::Extent(position, position + 1));
}

void ContentAnalyzerImpl::finishReassembly() {
  if (!FDefragManager) return;
  const std::uint64_t scanEnd = FEndBlock * FBlockSize;
  FDefragManager->scanUntil(scanEnd);
  drainReassembly(scanEnd);
  FDefragManager->finalize();
  drainReassembly(scanEnd);
}

void ContentAnalyzerImpl::endPendingAtRebuiltData(std::uint64_t position) {
  for (auto it = FPending.begin(); it != FPending.end();) {
    const std::uint64_t start = it->second.view->beginOffset();
    const auto next = FRebuiltBegins.upper_bound(start);
    if (next == FRebuiltBegins.end() || *next > position) {
      ++it;
      continue;
    }
    // Never past the file's own largest end.
    const std::uint64_t end = std::min(*next, it->first);
    auto node = FPending.extract(it++);
    flushPending(node.mapped(), end);
  }
}

}  // namespace ContentRecognition
