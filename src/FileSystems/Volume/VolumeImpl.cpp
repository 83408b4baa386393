#include "FileSystems/Volume/VolumeImpl.h"

#include "FileSystems/Volume/VolumeObject.h"
#include "FileSystems/Volume/VolumeObjectImpl.h"
#include "Foundation/Log.h"

namespace FileSystems {

VolumeImpl::VolumeImpl(const FileSystemInfo& info)
    : FFileSystemInfo(info), FPublicObject(std::make_unique<Volume>(this)) {}

VolumeImpl::~VolumeImpl() {
  // The objects unregister while the counts still exist.
  FPublicObject.reset();
  FRootDirectory.reset();
  FReplacedRoots.clear();
  FDetachedDirectories.clear();
}

void VolumeImpl::setRootDirectory(VolumeObjectImpl* root) {
  if (FRootDirectory != nullptr) FReplacedRoots.push_back(std::move(FRootDirectory));
  FRootDirectory.reset(root);
}

void VolumeImpl::addDetachedDirectory(VolumeObjectImpl* directory) {
  if (directory == nullptr || !directory->isDirectory()) return;
  FDetachedDirectories.emplace_back(directory);
}

void VolumeImpl::registerObject(const VolumeObjectImpl* object) {
  if (object->isDirectory()) ++FDirectoryCount;
  else ++FFileCount;
}

void VolumeImpl::unregisterObject(const VolumeObjectImpl* object) {
  if (object->isDirectory()) --FDirectoryCount;
  else --FFileCount;
}

void VolumeImpl::debugPrint() const {
  LOG_DEBUG << "      ==== Volume dump begin ====";
  if (FRootDirectory != nullptr) {
    LOG_DEBUG << "      Volume root directory:";
    FRootDirectory->debugPrint(1);
  }
  for (std::size_t i = 0; i < FDetachedDirectories.size(); ++i) {
    LOG_DEBUG << "      Detached directory " << static_cast<std::uint64_t>(i);
    FDetachedDirectories[i]->debugPrint(1);
  }
  LOG_DEBUG << "      ==== Volume dump end ====";
}

void VolumeImpl::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "FFileSystemInfo", FFileSystemInfo);
  Log::logField(logger, "FDirectoryCount", FDirectoryCount);
  Log::logField(logger, "FFileCount", FFileCount);
}

const FileSystemInfo& Volume::fileSystemInfo() const { return FImpl->fileSystemInfo(); }
VolumeObject* Volume::rootDirectory() const {
  return FImpl->rootDirectory() != nullptr ? FImpl->rootDirectory()->publicObject() : nullptr;
}
unsigned Volume::detachedDirectoryCount() const { return FImpl->detachedDirectoryCount(); }
VolumeObject* Volume::detachedDirectory(unsigned index) const {
  return FImpl->detachedDirectory(index)->publicObject();
}
unsigned Volume::directoryCount() const { return FImpl->directoryCount(); }
unsigned Volume::fileCount() const { return FImpl->fileCount(); }
const LostFolderNote& Volume::lostFolderNote() const { return FImpl->lostFolderNote(); }

}  // namespace FileSystems
