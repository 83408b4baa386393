#include "ContentAnalysis/ContentAnalyzer.h"

#include "ContentAnalysis/ContentAnalyzerImpl.h"

namespace ContentRecognition {

ContentAnalyzer::ContentAnalyzer(ContentTypeRegister& reg, ReassemblyFactory reassembly)
    : FImpl(new ContentAnalyzerImpl(reg, std::move(reassembly))) {}

ContentAnalyzer::~ContentAnalyzer() { delete FImpl; }

unsigned ContentAnalyzer::contentTypeCount() const { return FImpl->contentTypeCount(); }

ContentType* ContentAnalyzer::contentType(std::uint32_t index) const { return FImpl->contentType(index); }

ContentType* ContentAnalyzer::contentTypeByName(const char* name) const { return FImpl->contentTypeByName(name); }

ErrorCodes::EResult ContentAnalyzer::setScanRecognizedData(bool scan) { return FImpl->setScanRecognizedData(scan); }

ErrorCodes::EResult ContentAnalyzer::setDefragEnabled(bool enabled) { return FImpl->setDefragEnabled(enabled); }
ErrorCodes::EResult ContentAnalyzer::setReassemblyUnit(std::uint32_t bytes) { return FImpl->setReassemblyUnit(bytes); }
ErrorCodes::EResult ContentAnalyzer::setReassemblyUnits(const ReassemblyUnits& units) {
  return FImpl->setReassemblyUnits(units);
}
ErrorCodes::EResult ContentAnalyzer::setKnownFileData(std::shared_ptr<const KnownFileData> known) {
  return FImpl->setKnownFileData(std::move(known));
}

ErrorCodes::EResult ContentAnalyzer::setThreads(std::uint32_t count, ThreadViewMaker makeView,
                                                ThreadViewMaker makeAheadView) {
  return FImpl->setThreads(count, std::move(makeView), std::move(makeAheadView));
}

ErrorCodes::EResult ContentAnalyzer::beginScan(Utils::DataView& view, std::uint64_t firstBlock,
                                               std::uint64_t endBlock, std::uint32_t firstOffsetInBlock,
                                               std::uint32_t endOffsetInBlock) {
  return FImpl->beginScan(view, firstBlock, endBlock, firstOffsetInBlock, endOffsetInBlock);
}

ErrorCodes::EResult ContentAnalyzer::scanNextBlock() { return FImpl->scanNextBlock(~std::uint64_t{0}); }

ErrorCodes::EResult ContentAnalyzer::scanNextBlockBefore(std::uint64_t limitBlock) {
  return FImpl->scanNextBlock(limitBlock);
}

bool ContentAnalyzer::isFinished() const { return FImpl->isFinished(); }

std::uint64_t ContentAnalyzer::currentProgress() const { return FImpl->currentProgress(); }

std::uint64_t ContentAnalyzer::endProgress() const { return FImpl->endProgress(); }

std::uint64_t ContentAnalyzer::firstOffsetStillNeeded() const { return FImpl->firstOffsetStillNeeded(); }
void ContentAnalyzer::holdWorkers(bool held) { FImpl->holdWorkers(held); }

ErrorCodes::EResult ContentAnalyzer::closeOpenFiles(std::uint64_t endPosition) {
  return FImpl->closeOpenFiles(endPosition);
}

bool ContentAnalyzer::popRecognizedFile(RecognizedFile& out) { return FImpl->popRecognizedFile(out); }

ErrorCodes::EResult ContentAnalyzer::endScan() { return FImpl->endScan(); }

std::unique_ptr<ContentAnalyzer> ContentAnalyzer::makeRangeAnalyzer() const {
  if (FImpl->scanning()) return nullptr;
  std::unique_ptr<ContentAnalyzer> range(new ContentAnalyzer(FImpl->contentTypeRegister(), {}));
  range->FImpl->copySettingsFrom(*FImpl);
  return range;
}

std::uint64_t ContentAnalyzer::scanPosition() const { return FImpl->scanPosition(); }

bool ContentAnalyzer::describeState(std::string& out) const { return FImpl->describeState(out); }

}  // namespace ContentRecognition
