#include "OSX/src/RegistryDiscoveredDevice.h"

#include "OSX/src/MacIOObject.h"

namespace Devices::OSX {

RegistryDiscoveredDevice::RegistryDiscoveredDevice(std::unique_ptr<MacIO::MacIOObject> object)
    : FObject(std::move(object)), FPath(FObject ? FObject->getPath() : std::string()) {}

RegistryDiscoveredDevice::~RegistryDiscoveredDevice() = default;

const std::string& RegistryDiscoveredDevice::path() const { return FPath; }

void RegistryDiscoveredDevice::log(Log::ObjectLogger& logger) const {
  if (FObject) FObject->log(logger);
}

}  // namespace Devices::OSX
