#pragma once

#include <memory>
#include <string>

#include "OSX/src/DeviceDiscovery.h"

namespace MacIO {
class MacIOObject;
}

namespace Devices::OSX {

// A disk or volume entry as the registry discovery hands it to the manager:
// the registry object, owned until a device takes it over.
class RegistryDiscoveredDevice : public DiscoveredDevice {
 public:
  explicit RegistryDiscoveredDevice(std::unique_ptr<MacIO::MacIOObject> object);
  ~RegistryDiscoveredDevice() override;

  // The registry path.
  const std::string& path() const override;
  // The registry object's fields.
  void log(Log::ObjectLogger& logger) const override;

  std::unique_ptr<MacIO::MacIOObject> takeObject() { return std::move(FObject); }

 private:
  std::unique_ptr<MacIO::MacIOObject> FObject;
  std::string FPath;
};

}  // namespace Devices::OSX
