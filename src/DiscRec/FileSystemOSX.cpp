#include "DiscRec/FileSystemOSX.h"

#include "DiscRec/DiscPath.h"
#include "Foundation/Log.h"
#include "Foundation/SaturatingMath.h"

#include <limits>
#include <vector>

namespace DiscRec {

namespace {

constexpr std::uint32_t fsMask = fsMaskISO9660 | fsMaskJoliet;
constexpr std::uint32_t fixedSectors = 32;
// Sector counts stop at the largest 32-bit value instead of wrapping to a small one.
constexpr std::uint32_t kMaxSectors = std::numeric_limits<std::uint32_t>::max();

// Disc paths split at "/" only: on this system a backslash is an ordinary
// character of a file name. Empty pieces are kept as empty-named elements.
}  // namespace

// ---- FSNode ---------------------------------------------------------------

FSNode::FSNode() : FPlatformName("ROOT"), FIsDirectory(true) {
  FFolder = platform().folderCreateVirtual(FPlatformName);
  platform().setFilesystemMask(FFolder, fsMask);
}

FSNode::FSNode(FSNode* parent, const std::string& name)
    : FName(name), FPlatformName(name), FIsDirectory(true), FParent(parent) {
  FFolder = platform().folderCreateVirtual(FPlatformName);
  platform().setFilesystemMask(FFolder, fsMask);
  platform().folderAddChild(parent->FFolder, FFolder);
}

FSNode::FSNode(FSNode* parent, const std::string& name, const std::string& sourcePath)
    : FName(name), FPlatformName(name), FStream(std::make_unique<FileStream>(sourcePath)), FParent(parent) {
  FFile = platform().fileCreateVirtual(FPlatformName, &FileStream::callback, FStream.get());
  platform().setFilesystemMask(FFile, fsMask);
  platform().folderAddChild(parent->FFolder, FFile);
}

FSNode::~FSNode() {
  // Children first, in creation order, depth first. Iterative, so that a
  // very deep tree cannot exhaust the stack.
  while (!FChildren.empty()) {
    FSNode* child = FChildren.front();
    FSNode* node = child;
    while (node != child || !child->FChildren.empty()) {
      if (!node->FChildren.empty()) {
        node = node->FChildren.front();
        continue;
      }
      FSNode* parent = node->FParent;
      parent->FChildren.pop_front();
      delete node;
      node = parent;
    }
    FChildren.pop_front();
    delete child;
  }
  Platform& backend = platform();
  if (FFolder && FParent) backend.folderRemoveChild(FParent->FFolder, FFolder);
  FFolder.reset();
  if (FFile && FParent) backend.folderRemoveChild(FParent->FFolder, FFile);
  FFile.reset();
  FStream.reset();
}

FSNode* FSNode::adopt(std::unique_ptr<FSNode> child) {
  FSNode* raw = child.release();
  FByName[raw->FName] = raw;
  FChildren.push_back(raw);
  return raw;
}

FSNode* FSNode::addFile(const std::string& name, const std::string& sourcePath) {
  if (!FIsDirectory || FByName.count(name)) return nullptr;
  return adopt(std::make_unique<FSNode>(this, name, sourcePath));
}

FSNode* FSNode::addFolder(const std::string& name) {
  if (!FIsDirectory || FByName.count(name)) return nullptr;
  return adopt(std::make_unique<FSNode>(this, name));
}

FSNode* FSNode::findChild(const std::string& name) const {
  auto it = FByName.find(name);
  return it == FByName.end() ? nullptr : it->second;
}

std::uint64_t FSNode::fileSize() const { return FStream ? FStream->size() : 0; }

// ---- Image ----------------------------------------------------------------

ImageImpl::ImageImpl(const FolderRef& root) : FRoot(root) {
  FTrack = platform().filesystemTrackCreate(FRoot);
  ValueRef properties = FTrack ? platform().trackGetProperties(FTrack) : nullptr;
  ValueRef length = properties ? properties->find(Keys::trackLength) : nullptr;
  std::int64_t blocks = 0;
  if (length && length->asInteger(blocks)) FLength = static_cast<std::uint32_t>(static_cast<std::uint64_t>(blocks));
}

ImageImpl::~ImageImpl() {
  FTrack.reset();
  FRoot.reset();
}

Image::~Image() = default;

// ---- FileSystem -----------------------------------------------------------

FileSystem::FileSystem() : FImpl(std::make_unique<FileSystemImpl>(this)) {}
FileSystem::~FileSystem() = default;
ErrorCodes::EResult FileSystem::setDevice(Device& device) { return FImpl->setDevice(device); }
ErrorCodes::EResult FileSystem::addFile(const std::string& sourcePath, const std::string& discPath) {
  return FImpl->addFile(sourcePath, discPath);
}
ErrorCodes::EResult FileSystem::createImage(Image*& out) { return FImpl->createImage(out); }
std::uint32_t FileSystem::freeSectors() const { return FImpl->freeSectors(); }

FileSystemImpl::FileSystemImpl(FileSystem* owner) : FOwner(owner), FRoot(std::make_unique<FSNode>()) {}
FileSystemImpl::~FileSystemImpl() = default;

void FileSystemImpl::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "FEntryCount", FEntryCount);
  Log::logField(logger, "FUsedSectorCount", FUsedSectorCount);
  Log::logField(logger, "FDeviceSectorCount", FDeviceSectorCount);
}

std::uint32_t FileSystemImpl::usedSectors() const {
  return Utils::checkedAdd<std::uint32_t>(FUsedSectorCount, fixedSectors).value_or(kMaxSectors);
}

std::uint32_t FileSystemImpl::freeSectors() const {
  const std::uint32_t used = usedSectors();
  return used <= FDeviceSectorCount ? FDeviceSectorCount - used : 0;
}

ErrorCodes::EResult FileSystemImpl::setDevice(Device& device) {
  if (device.getMediaLoadState() != LoadedBlank) return ErrorCodes::resNotReady;
  const std::int64_t blocks = device.getMediaBlocksFree();
  FDeviceSectorCount = blocks < 0 ? 0 : static_cast<std::uint32_t>(blocks);
  return ErrorCodes::resOK;
}

ErrorCodes::EResult FileSystemImpl::addFile(const std::string& sourcePath, const std::string& discPath) {
  const std::vector<std::string> elements = splitDiscPath(discPath);
  FSNode* current = FRoot.get();
  for (std::size_t i = 0; i + 1 < elements.size(); ++i) {
    const std::string& element = elements[i];
    FSNode* found = current->findChild(element);
    if (found && !found->isDirectory()) {
      LOG_ERROR << "Could not add " << discPath << " - Path element " << element << " is a file";
      return ErrorCodes::resAlreadyExists;
    }
    if (!found) {
      LOG_DEBUG << "AutoCreating " << element << " in " << discPath;
      found = current->addFolder(element);
      FUsedSectorCount = Utils::checkedAdd<std::uint32_t>(FUsedSectorCount, 1).value_or(kMaxSectors);
    }
    current = found;
  }
  const std::string& last = elements.back();
  FSNode* file = current->addFile(last, sourcePath);
  if (!file) {
    LOG_ERROR << "Could not add " << discPath << " - File " << last << " could not be created";
    return ErrorCodes::resAlreadyExists;
  }
  FUsedSectorCount =
      Utils::checkedAdd<std::uint32_t>(FUsedSectorCount, sectorsFor(file->fileSize())).value_or(kMaxSectors);
  return ErrorCodes::resOK;
}

ErrorCodes::EResult FileSystemImpl::createImage(Image*& out) {
  out = new Image(new ImageImpl(FRoot->getFolderRef()));
  return ErrorCodes::resOK;
}

}  // namespace DiscRec
