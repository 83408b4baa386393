#include "FileSystems/LayoutAnalyzer.h"

#include "FileSystems/LayoutAnalyzerImpl.h"

namespace FileSystems {

LayoutAnalyzer::LayoutAnalyzer(Utils::DataView* deviceView) : FImpl(std::make_unique<LayoutAnalyzerImpl>(*deviceView)) {}
LayoutAnalyzer::~LayoutAnalyzer() = default;

void LayoutAnalyzer::setOption(ELayoutAnalyzerOption option, std::uint64_t value) { FImpl->setOption(option, value); }
std::uint64_t LayoutAnalyzer::getOption(ELayoutAnalyzerOption option) const { return FImpl->getOption(option); }
ErrorCodes::EResult LayoutAnalyzer::prepare() { return FImpl->prepare(); }
ErrorCodes::EResult LayoutAnalyzer::step() { return FImpl->step(); }
void LayoutAnalyzer::reset() { FImpl->reset(); }
void LayoutAnalyzer::finishEarly() { FImpl->finishEarly(); }
bool LayoutAnalyzer::sawStructures() const { return FImpl->sawStructures(); }
std::uint64_t LayoutAnalyzer::currentProgress() const { return FImpl->currentProgress(); }
std::uint64_t LayoutAnalyzer::endProgress() const { return FImpl->endProgress(); }
ELayoutAnalyzerState LayoutAnalyzer::state() const { return FImpl->state(); }
unsigned LayoutAnalyzer::fileSystemCount() const { return FImpl->fileSystemCount(); }
const FileSystemInfo& LayoutAnalyzer::fileSystemInfo(unsigned index) const { return FImpl->fileSystemInfo(index); }

}  // namespace FileSystems
