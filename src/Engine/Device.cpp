#include "Engine/Device.h"

#include "BlockIO/LogicalDevice.h"
#include "BlockIO/PhysicalDevice.h"
#include "BlockIO/VirtualDevice.h"

namespace VX {

Device::Device(KorvexImpl* owner, Devices::LogicalDevice* logical, Devices::PhysicalDevice* physical,
               Devices::VirtualDevice* virtualDevice)
    : FOwner(owner), FLogicalDevice(logical), FPhysicalDevice(physical), FVirtualDevice(virtualDevice) {}

namespace {

// The wrapped device in order of precedence, or null.
const Devices::Device* wrapped(Devices::LogicalDevice* logical, Devices::PhysicalDevice* physical,
                               Devices::VirtualDevice* virtualDevice) {
  if (logical) return logical;
  if (physical) return physical;
  return virtualDevice;
}

}  // namespace

EDeviceClass Device::deviceClass() const {
  if (FLogicalDevice) return dcLogical;
  if (FPhysicalDevice) return dcPhysical;
  if (FVirtualDevice) return dcVirtual;
  return dcUnknown;
}

#define VX_FORWARD(query, fallback)                                                   \
  const Devices::Device* device = wrapped(FLogicalDevice, FPhysicalDevice, FVirtualDevice); \
  return device ? device->query : (fallback)

const char* Device::identifier() const { VX_FORWARD(identifier(), nullptr); }
const char* Device::uniquePath() const { VX_FORWARD(uniquePath(), nullptr); }
const char* Device::propertyIdentifier() const { VX_FORWARD(propertyIdentifier(), nullptr); }
bool Device::readOnly() const { VX_FORWARD(readOnly(), true); }
bool Device::ready() const { VX_FORWARD(ready(), false); }
bool Device::readAccess() const { VX_FORWARD(readAccess(), false); }
bool Device::writeAccess() const { VX_FORWARD(writeAccess(), false); }
std::uint32_t Device::blockSize() const { VX_FORWARD(blockSize(), 0u); }
std::uint64_t Device::blockCount() const { VX_FORWARD(blockCount(), std::uint64_t{0}); }
bool Device::isFileOnDevice(const char* path) const { VX_FORWARD(isFileOnDevice(path), false); }
bool Device::withoutAccessProbe() const { VX_FORWARD(supportsAccessProbe() == 0, false); }

#undef VX_FORWARD

const char* Device::fileName() const { return FVirtualDevice->fileName(); }
std::uint64_t Device::beginOffset() const { return FVirtualDevice->beginOffset(); }
std::uint64_t Device::endOffset() const { return FVirtualDevice->endOffset(); }

}  // namespace VX
