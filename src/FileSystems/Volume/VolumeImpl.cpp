#include "FileSystems/Volume/VolumeImpl.h"

#include "FileSystems/Volume/VolumeObject.h"
#include "FileSystems/Volume/VolumeObjectImpl.h"
#include "Foundation/Log.h"

#include <algorithm>
#include <cstring>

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

const char* VolumeImpl::keepText(std::string_view text) {
  if (text.empty()) return "";
  constexpr std::size_t blockBytes = 0x10000;
  const std::size_t needed = text.size() + 1;
  if (needed > FTextRoom - FTextUsed) {
    // A name longer than a block gets a block of its own; the current block
    // stays the one small names go on filling.
    const std::size_t size = std::max(needed, blockBytes);
    auto block = std::make_unique<char[]>(size);
    if (size > blockBytes) {
      std::memcpy(block.get(), text.data(), text.size());
      block[text.size()] = '\0';
      const char* kept = block.get();
      FTextBlocks.insert(FTextBlocks.end() - (FTextBlocks.empty() ? 0 : 1), std::move(block));
      return kept;
    }
    FTextBlocks.push_back(std::move(block));
    FTextUsed = 0;
    FTextRoom = size;
  }
  char* kept = FTextBlocks.back().get() + FTextUsed;
  std::memcpy(kept, text.data(), text.size());
  kept[text.size()] = '\0';
  FTextUsed += needed;
  return kept;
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
