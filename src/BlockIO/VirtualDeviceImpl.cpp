#include "BlockIO/VirtualDeviceImpl.h"

#include "BlockIO/RandomAccessStreamBlockReader.h"
#include "Foundation/CaseMapping.h"
#include "Foundation/File.h"
#include "Foundation/PathNames.h"

#include <sys/stat.h>

#include <limits>

namespace Devices::OSX {

namespace {

bool isFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool identify(const char* path, std::uint64_t& device, std::uint64_t& inode) {
  struct stat st;
  if (::stat(path, &st) != 0) return false;
  device = st.st_dev;
  inode = st.st_ino;
  return true;
}

}  // namespace

VirtualDeviceImpl::VirtualDeviceImpl(DeviceManager* manager, const char* fileName, std::uint64_t beginOffset,
                                     std::uint64_t endOffset, std::uint32_t blockSize)
    : FManager(manager),
      FBlockSize(blockSize),
      FFile(std::make_unique<Files::File>(std::string(fileName != nullptr ? fileName : ""))),
      FBeginOffset(beginOffset),
      FEndOffset(endOffset) {
  // A folder opens for reading on Linux but has no bytes to give.
  const bool opened = !isFolder(FFile->name()) && FFile->open(false);
  const std::int64_t size = opened ? FFile->size() : -1;
  // A file that did not open gives size -1, so its end becomes all bits set.
  if (FEndOffset == FBeginOffset) FEndOffset = static_cast<std::uint64_t>(size);

  FReady = opened && size >= 0 && FBlockSize > 0;
  if (FReady && FEndOffset > FBeginOffset) {
    // Rounded up, so a partial last block counts; no sum that could wrap.
    const std::uint64_t length = FEndOffset - FBeginOffset;
    FBlockCount = length / FBlockSize + (length % FBlockSize != 0 ? 1 : 0);
  }

  if (opened) identify(FFile->name().c_str(), FFileDevice, FFileInode);

  FFileName = FFile->name();
  FIdentifier = FFileName;
  FUniquePath = FFileName;
  FPropertyIdentifier = FFileName;
}

VirtualDeviceImpl::~VirtualDeviceImpl() = default;

ErrorCodes::EResult VirtualDeviceImpl::createBlockReader(Utils::BlockReader*& reader) {
  if (!FReady) return ErrorCodes::resNotReady;
  // An empty range is passed as 1..1 rather than 0..0, which the reader would
  // take as "the whole file".
  const bool empty = FBlockCount == 0;
  reader = new Utils::RandomAccessStreamBlockReader(*FFile, FBlockSize, FOptimalBlockCount, empty ? 1 : FBeginOffset,
                                                    empty ? 1 : FEndOffset, FFile->descriptor());
  return ErrorCodes::resOK;
}

ErrorCodes::EResult VirtualDeviceImpl::createBlockWriter(Utils::BlockWriter*&) { return ErrorCodes::resAccessDenied; }

bool VirtualDeviceImpl::isFileOnDevice(const char* path) const {
  if (path == nullptr) return false;
  std::string candidate(path);
  std::string own(FFileName);
  Files::normalizeSeparators(candidate);
  Files::normalizeSeparators(own);
  if (Utils::unicodeLowerCase(candidate) == Utils::unicodeLowerCase(own)) return true;
  // Writing through another name of the image would overwrite what is scanned.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  return FFileInode != 0 && identify(path, device, inode) && device == FFileDevice && inode == FFileInode;
}

}  // namespace Devices::OSX
