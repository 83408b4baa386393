#pragma once

#include <memory>
#include <string>

#include "OSX/src/MacIOObject.h"
#include "OSX/src/MacIORegistrySource.h"
#include "linux/RegistryValue.h"
#include "linux/TreeRegistrySource.h"

namespace DevicesTestKit {

using Props = Platform::RegistryProperties;

// Sets (or with a null value removes) a property; `dictionary` names the
// nested table to change instead ("Device Characteristics").
void setProperty(Props& props, const std::string& key, const Platform::RegistryValue* value,
                 const std::string& dictionary = "");

// What a USB card reader's slot shows: "Protocol Characteristics" and
// "Device Characteristics" of the storage device, and the whole medium's
// properties (BSD Name "sdb", 512-byte blocks, 2048 blocks, removable,
// writable, no partitions).
Props cardReaderDevice();
Props cardMedium();

// Installs a registry holding one disk as the registry shows it (USB device,
// storage device, driver, medium, block-device client) for its lifetime, and
// loads the storage device or the medium as a registry object.
class OneDiskRegistry {
 public:
  OneDiskRegistry(const Props& device, const Props& medium, bool withClient = true);

  std::unique_ptr<MacIO::MacIOObject> loadDevice() const { return load("IOService:/usb/sdb"); }
  std::unique_ptr<MacIO::MacIOObject> loadMedium() const { return load("IOService:/usb/sdb/driver/sdb"); }

 private:
  std::unique_ptr<MacIO::MacIOObject> load(const std::string& path) const;

  std::shared_ptr<Platform::TreeRegistrySource> FSource;
  Devices::OSX::MacIORegistry::ScopedRegistrySource FScope;
};

}  // namespace DevicesTestKit
