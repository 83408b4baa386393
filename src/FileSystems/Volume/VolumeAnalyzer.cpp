#include "FileSystems/Volume/VolumeAnalyzer.h"

#include "FileSystems/Volume/VolumeAnalyzerImpl.h"

namespace FileSystems {

VolumeAnalyzer::VolumeAnalyzer(Utils::DataView* deviceView)
    : FImpl(std::make_unique<VolumeAnalyzerImpl>(*deviceView)) {}
VolumeAnalyzer::~VolumeAnalyzer() = default;

ErrorCodes::EResult VolumeAnalyzer::setOption(unsigned index, std::uint64_t value) {
  return FImpl->setOption(index, value);
}
std::uint64_t VolumeAnalyzer::getOption(unsigned index) const { return FImpl->getOption(index); }
void VolumeAnalyzer::setLostFolderLimits(const LostFolderLimits& limits) { FImpl->setLostFolderLimits(limits); }
ErrorCodes::EResult VolumeAnalyzer::addFileSystem(const FileSystemInfo& info) { return FImpl->addFileSystem(info); }
ErrorCodes::EResult VolumeAnalyzer::removeFileSystem(unsigned index) { return FImpl->removeFileSystem(index); }
ErrorCodes::EResult VolumeAnalyzer::addFileSystemsFromLayoutAnalyzer(const LayoutAnalyzer& layoutAnalyzer) {
  return FImpl->addFileSystemsFromLayoutAnalyzer(layoutAnalyzer);
}
unsigned VolumeAnalyzer::fileSystemCount() const { return FImpl->fileSystemCount(); }
const FileSystemInfo& VolumeAnalyzer::fileSystemInfo(unsigned index) const { return FImpl->fileSystemInfo(index); }
ErrorCodes::EResult VolumeAnalyzer::prepare() { return FImpl->prepare(); }
ErrorCodes::EResult VolumeAnalyzer::step() { return FImpl->step(); }
void VolumeAnalyzer::reset() { FImpl->reset(); }
std::uint64_t VolumeAnalyzer::currentProgress() const { return FImpl->currentProgress(); }
std::uint64_t VolumeAnalyzer::endProgress() const { return FImpl->endProgress(); }
std::uint32_t VolumeAnalyzer::state() const { return FImpl->state(); }
std::uint32_t VolumeAnalyzer::foundDirectoryCount() const { return FImpl->foundDirectoryCount(); }
std::uint32_t VolumeAnalyzer::foundFileCount() const { return FImpl->foundFileCount(); }
unsigned VolumeAnalyzer::volumeCount() const { return FImpl->volumeCount(); }
Volume* VolumeAnalyzer::volume(unsigned index) const { return FImpl->volume(index); }
const FileSystemReader* VolumeAnalyzer::reader(unsigned index) const { return FImpl->reader(index); }

}  // namespace FileSystems
