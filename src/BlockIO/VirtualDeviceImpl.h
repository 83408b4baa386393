#pragma once

#include "BlockIO/VirtualDevice.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Files {
class File;
}

namespace Devices::OSX {

// An image file opened read-only at construction. Every field is fixed then:
// a file that did not open (or is a folder, or has no size) gives a device that
// is not ready, with block count 0, for its whole life. All block readers made
// from the device share its one file object, so the device must outlive them
// and two of them must not read at the same time.
class VirtualDeviceImpl : public VirtualDevice {
 public:
  // An end offset equal to the begin offset means the end of the file. A range
  // that ends before it begins is empty; a block size of 0 makes the device not
  // ready (neither is ever passed by the program, which adds 0, 0 and 512).
  VirtualDeviceImpl(DeviceManager* manager, const char* fileName, std::uint64_t beginOffset, std::uint64_t endOffset,
                    std::uint32_t blockSize);
  ~VirtualDeviceImpl() override;

  DeviceManager* manager() const override { return FManager; }
  EDeviceClass deviceClass() const override { return FDeviceClass; }
  const char* identifier() const override { return FIdentifier.c_str(); }
  const char* uniquePath() const override { return FUniquePath.c_str(); }
  const char* propertyIdentifier() const override { return FPropertyIdentifier.c_str(); }
  bool readAccess() const override { return FReadAccess; }
  bool writeAccess() const override { return FWriteAccess; }
  bool readOnly() const override { return FReadOnly; }
  bool ready() const override { return FReady; }
  std::uint32_t blockSize() const override { return FBlockSize; }
  std::uint64_t blockCount() const override { return FBlockCount; }
  std::uint32_t optimalBlockCount() const override { return FOptimalBlockCount; }
  // Nothing to probe for an image file.
  void refresh() override {}
  // resNotReady when the file is not open; otherwise a reader over the
  // device's range of its file, owned by the caller.
  ErrorCodes::EResult createBlockReader(Utils::BlockReader*& reader) override;
  ErrorCodes::EResult createBlockWriter(Utils::BlockWriter*& writer) override;
  bool supportsAccessProbe() const override { return false; }
  // Only the image file itself lies on it: the same name, ignoring letter case
  // and the form of the separators, or any other name of the same file (a
  // link, a relative or roundabout path), recognised by device and inode.
  bool isFileOnDevice(const char* path) const override;

  const char* fileName() const override { return FFileName.c_str(); }
  std::uint64_t beginOffset() const override { return FBeginOffset; }
  std::uint64_t endOffset() const override { return FEndOffset; }

 private:
  DeviceManager* FManager;
  EDeviceClass FDeviceClass = dcVirtual;
  std::string FIdentifier;
  std::string FUniquePath;
  std::string FPropertyIdentifier;
  bool FReadOnly = true;
  bool FReady = false;
  std::uint32_t FBlockSize;
  std::uint32_t FOptimalBlockCount = 512;
  std::uint64_t FBlockCount = 0;
  bool FReadAccess = true;
  bool FWriteAccess = false;
  std::unique_ptr<Files::File> FFile;
  std::string FFileName;
  std::uint64_t FBeginOffset;
  std::uint64_t FEndOffset;
  // Identity of the opened file; both 0 when it did not open.
  std::uint64_t FFileDevice = 0;
  std::uint64_t FFileInode = 0;
};

}  // namespace Devices::OSX
