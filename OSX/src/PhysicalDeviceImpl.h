#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BlockIO/PhysicalDevice.h"

namespace MacIO {
class MacIOObject;
}

namespace Devices::OSX {

class DeviceManagerImpl;

// A disk over one storage-device entry of the device registry and its
// subtree: hardware description from "Device Characteristics" and "Protocol
// Characteristics", geometry from the whole medium below it. Read through its
// node "/dev/" + its kernel name, read-only; never written. Its attributes are
// a snapshot taken at initialize(); only the volume list is rebuilt.
class PhysicalDeviceImpl : public PhysicalDevice {
 public:
  // Takes over the registry object; its path becomes the identifier. The node
  // is opened in `nodeDirectory` (tests use a folder of their own).
  PhysicalDeviceImpl(DeviceManagerImpl* manager, std::unique_ptr<MacIO::MacIOObject> object,
                     std::string nodeDirectory = "/dev");
  ~PhysicalDeviceImpl() override;

  // resOK when usable; resInternalError when a property it needs is missing
  // or unusable (each with its debug line).
  ErrorCodes::EResult initialize();
  // Rebuilds the volume list from the manager's volumes: the whole disk itself
  // and its partitions by the kernel's naming rule.
  void updateLogicalDevices();
  void clear();

  DeviceManager* manager() const override;
  EDeviceClass deviceClass() const override { return dcPhysical; }
  const char* identifier() const override { return FIdentifier.c_str(); }
  const char* uniquePath() const override { return FUniquePath.c_str(); }
  const char* propertyIdentifier() const override { return FIdentifier.c_str(); }
  bool readAccess() const override { return FReadAccess; }
  bool writeAccess() const override { return FWriteAccess; }
  bool readOnly() const override { return FReadOnly; }
  bool ready() const override { return FReady; }
  std::uint32_t blockSize() const override { return FBlockSize; }
  std::uint64_t blockCount() const override { return FBlockCount; }
  std::uint32_t optimalBlockCount() const override { return FOptimalBlockCount; }
  // Probes read and write access; readiness is set by initialize() alone.
  void refresh() override;
  ErrorCodes::EResult createBlockReader(Utils::BlockReader*& reader) override;
  ErrorCodes::EResult createBlockWriter(Utils::BlockWriter*& writer) override;
  bool supportsAccessProbe() const override { return true; }
  // A disk holds a file exactly when one of its volumes does.
  bool isFileOnDevice(const char* path) const override;

  EPhysicalDeviceType deviceType() const override { return FDeviceType; }
  const char* hardwareVendor() const override { return FHardwareVendor.c_str(); }
  const char* hardwareModel() const override { return FHardwareModel.c_str(); }
  const char* hardwareSerial() const override { return FHardwareSerial.c_str(); }
  const char* hardwareRevision() const override { return FHardwareRevision.c_str(); }
  const char* mediaSerial() const override { return FMediaSerial.c_str(); }
  bool devicePresent() const override { return true; }
  bool mediaPresent() const override { return FReady; }
  EBusType busType() const override { return FBusType; }
  std::uint32_t logicalDeviceCount() const override { return static_cast<std::uint32_t>(FLogicalDeviceIds.size()); }
  const char* logicalDeviceId(std::uint32_t index) const override;
  std::int32_t portNumber() const override { return 0; }
  std::uint16_t usbVID() const override;
  std::uint16_t usbPID() const override;

 private:
  DeviceManagerImpl* FManager;
  std::unique_ptr<MacIO::MacIOObject> FObject;
  std::string FNodeDirectory;
  std::string FIdentifier;
  EPhysicalDeviceType FDeviceType = pdtUnknown;
  std::string FHardwareVendor;
  std::string FHardwareModel;
  std::string FHardwareSerial;
  std::string FHardwareRevision;
  std::string FMediaSerial;
  EBusType FBusType = btUnknown;
  std::vector<std::string> FLogicalDeviceIds;
  bool FReadAccess = false;
  bool FWriteAccess = false;
  bool FReadOnly = true;
  bool FReady = false;
  std::uint32_t FBlockSize = 0;
  std::uint32_t FOptimalBlockCount = 0;
  std::uint64_t FBlockCount = 0;
  std::string FBSDName;
  std::string FUniquePath;
};

}  // namespace Devices::OSX
