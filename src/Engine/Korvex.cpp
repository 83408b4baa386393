#include "Engine/Korvex.h"

#include "Engine/KorvexImpl.h"

namespace VX {

using ErrorCodes::EResult;

Korvex::Korvex() : FImpl(new KorvexImpl()) {}
Korvex::Korvex(Devices::DeviceManager* deviceManager) : FImpl(new KorvexImpl(deviceManager)) {}
Korvex::~Korvex() { delete FImpl; }

EResult Korvex::refreshDevices() { return FImpl->refreshDevices(); }
EResult Korvex::refreshVirtualDevices() { return FImpl->refreshVirtualDevices(); }
std::uint32_t Korvex::logicalDeviceCount() const { return FImpl->logicalDeviceCount(); }
std::uint32_t Korvex::physicalDeviceCount() const { return FImpl->physicalDeviceCount(); }
std::uint32_t Korvex::virtualDeviceCount() const { return FImpl->virtualDeviceCount(); }
Device* Korvex::logicalDevice(std::uint32_t index) const { return FImpl->logicalDevice(index); }
Device* Korvex::physicalDevice(std::uint32_t index) const { return FImpl->physicalDevice(index); }
Device* Korvex::virtualDevice(std::uint32_t index) const { return FImpl->virtualDevice(index); }
Device* Korvex::findLogicalDevice(const char* identifier) const { return FImpl->findLogicalDevice(identifier); }
Device* Korvex::findPhysicalDevice(const char* identifier) const { return FImpl->findPhysicalDevice(identifier); }
Device* Korvex::findVirtualDevice(const char* identifier) const { return FImpl->findVirtualDevice(identifier); }
EResult Korvex::addVirtualDevice(const char* path, std::uint32_t blockSize, std::uint64_t beginOffset,
                                 std::uint64_t endOffset) {
  return FImpl->addVirtualDevice(path, blockSize, beginOffset, endOffset);
}
EResult Korvex::addVirtualDevice(const std::wstring& path, std::uint32_t blockSize, std::uint64_t beginOffset,
                                 std::uint64_t endOffset) {
  return FImpl->addVirtualDevice(path, blockSize, beginOffset, endOffset);
}
EResult Korvex::removeVirtualDevice(const char* path) { return FImpl->removeVirtualDevice(path); }
EResult Korvex::removeVirtualDevice(const std::wstring& path) { return FImpl->removeVirtualDevice(path); }

std::uint32_t Korvex::getFileTypeCount() const { return FImpl->getFileTypeCount(); }
EFileType Korvex::getFileType(std::uint32_t index) const { return FImpl->getFileType(index); }
bool Korvex::isFileTypeEnabled(EFileType type) const { return FImpl->isFileTypeEnabled(type); }
void Korvex::setFileTypeEnabled(EFileType type, bool enabled) { FImpl->setFileTypeEnabled(type, enabled); }
void Korvex::setFragmentedEnabled(bool enabled) { FImpl->setFragmentedEnabled(enabled); }
bool Korvex::isFragmentedEnabled() const { return FImpl->isFragmentedEnabled(); }
void Korvex::setReassemblyUnit(std::uint32_t bytes) { FImpl->setReassemblyUnit(bytes); }

void Korvex::setScanThreads(std::uint32_t count) { FImpl->setScanThreads(count); }

std::uint32_t Korvex::scanThreads() const { return FImpl->scanThreads(); }

void Korvex::setScanRangeBytes(std::uint64_t bytes) { FImpl->setScanRangeBytes(bytes); }
void Korvex::setWriterThreads(std::uint32_t count) { FImpl->setWriterThreads(count); }
void Korvex::setEventHandler(EventHandler* handler) { FImpl->setEventHandler(handler); }
EventHandler* Korvex::getEventHandler() const { return FImpl->getEventHandler(); }

EResult Korvex::scan(Device* device) { return FImpl->scan(device); }
EResult Korvex::cancelScan() { return FImpl->cancelScan(); }
bool Korvex::scanning() const { return FImpl->scanning(); }
EResult Korvex::pauseScan() { return FImpl->pauseScan(); }
EResult Korvex::resumeScan() { return FImpl->resumeScan(); }
std::uint64_t Korvex::pauseChecks() const { return FImpl->pauseChecks(); }

OutputBoundReport Korvex::outputBoundReport() const { return FImpl->outputBoundReport(); }
FileSystems::LostFolderNote Korvex::lostFolderNote() const { return FImpl->lostFolderNote(); }

EResult Korvex::setCacheMemoryLimit(std::uint32_t bytes) { return FImpl->setCacheMemoryLimit(bytes); }
std::uint32_t Korvex::getCacheMemoryLimit() const { return FImpl->getCacheMemoryLimit(); }
EResult Korvex::setIOLimit(std::uint32_t limit) { return FImpl->setIOLimit(limit); }
std::uint32_t Korvex::getIOLimit() const { return FImpl->getIOLimit(); }
EResult Korvex::setScanRange(std::uint32_t virtualBlockSize, std::uint64_t nativeBeginBlock,
                             std::uint64_t nativeEndBlock) {
  return FImpl->setScanRange(virtualBlockSize, nativeBeginBlock, nativeEndBlock);
}
EResult Korvex::setSectorOffsets(std::uint32_t beginOffset, std::uint32_t endOffset) {
  return FImpl->setSectorOffsets(beginOffset, endOffset);
}
EResult Korvex::setScanMode(std::uint32_t mode) { return FImpl->setScanMode(mode); }
EResult Korvex::setContentOverlapping(bool enabled) { return FImpl->setContentOverlapping(enabled); }
EResult Korvex::setDeletedFilesOnly(bool enabled) { return FImpl->setDeletedFilesOnly(enabled); }
EResult Korvex::setLayoutAnalysisLevel(std::uint32_t level) { return FImpl->setLayoutAnalysisLevel(level); }
EResult Korvex::setVolumeAnalysisLevel(std::uint32_t level) { return FImpl->setVolumeAnalysisLevel(level); }
EResult Korvex::setFullLayoutSearchWhenNeeded(bool enabled, std::uint32_t seconds) {
  return FImpl->setFullLayoutSearchWhenNeeded(enabled, seconds);
}
EResult Korvex::setMergedScan(bool enabled) { return FImpl->setMergedScan(enabled); }
bool Korvex::isMergedScan() const { return FImpl->isMergedScan(); }
EResult Korvex::setNamedFileFilter(bool enabled) { return FImpl->setNamedFileFilter(enabled); }
bool Korvex::isNamedFileFilter() const { return FImpl->isNamedFileFilter(); }

std::vector<UnreadableRange> Korvex::getUnreadableRanges() const { return FImpl->getUnreadableRanges(); }
bool Korvex::touchesUnreadable(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& byteRuns) const {
  return FImpl->touchesUnreadable(byteRuns);
}
bool Korvex::copyHeldFileBytes(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& byteRuns,
                               std::vector<std::uint8_t>& out) const {
  return FImpl->copyHeldFileBytes(byteRuns, out);
}
BadSectorMapReport Korvex::badSectorMapReport() const { return FImpl->badSectorMapReport(); }

EResult Korvex::detectFileSystems(const char* identifier, std::int32_t* sureCount, std::int32_t* otherCount) {
  return FImpl->detectFileSystems(identifier, sureCount, otherCount);
}

}  // namespace VX
