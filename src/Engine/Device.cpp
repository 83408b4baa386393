#include "Engine/Device.h"

#include "BlockIO/LogicalDevice.h"
#include "BlockIO/PhysicalDevice.h"
#include "BlockIO/VirtualDevice.h"

namespace VX {

// Values pass between the layers unchanged.
static_assert(int{dcVirtual} == int{Devices::dcVirtual} && int{dcLogical} == int{Devices::dcLogical});
static_assert(int{pdtOther} == int{Devices::pdtOther} && int{pdtCDDVD} == int{Devices::pdtCDDVD});
static_assert(int{ldtOther} == int{Devices::ldtOther} && int{ldtRemovableDisk} == int{Devices::ldtRemovableDisk});
static_assert(int{btOther} == int{Devices::btOther} && int{btNVME} == int{Devices::btNVME} &&
              int{btLoopback} == int{Devices::btLoopback});

Device::Device(DeviceDirectory* owner, Devices::LogicalDevice* logical, Devices::PhysicalDevice* physical,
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

// The kind's device, when the wrapper is of that kind (the class answered by
// deviceClass), else the fallback. The device layer's enumerations have the
// engine's values and are passed through.
#define VX_FORWARD_KIND(kind, query, fallback) \
  return (deviceClass() == kind##Class) ? F##kind##Device->query : (fallback)

namespace {
constexpr EDeviceClass PhysicalClass = dcPhysical;
constexpr EDeviceClass LogicalClass = dcLogical;
constexpr EDeviceClass VirtualClass = dcVirtual;
}  // namespace

EPhysicalDeviceType Device::physicalDeviceType() const {
  return static_cast<EPhysicalDeviceType>(
      deviceClass() == dcPhysical ? FPhysicalDevice->deviceType() : Devices::pdtUnknown);
}
const char* Device::hardwareVendor() const { VX_FORWARD_KIND(Physical, hardwareVendor(), nullptr); }
const char* Device::hardwareModel() const { VX_FORWARD_KIND(Physical, hardwareModel(), nullptr); }
const char* Device::hardwareSerial() const { VX_FORWARD_KIND(Physical, hardwareSerial(), nullptr); }
const char* Device::hardwareRevision() const { VX_FORWARD_KIND(Physical, hardwareRevision(), nullptr); }
const char* Device::mediaSerial() const { VX_FORWARD_KIND(Physical, mediaSerial(), nullptr); }
bool Device::devicePresent() const { VX_FORWARD_KIND(Physical, devicePresent(), false); }
bool Device::mediaPresent() const { VX_FORWARD_KIND(Physical, mediaPresent(), false); }
EBusType Device::busType() const {
  return static_cast<EBusType>(deviceClass() == dcPhysical ? FPhysicalDevice->busType() : Devices::btUnknown);
}
std::uint32_t Device::logicalDeviceCount() const { VX_FORWARD_KIND(Physical, logicalDeviceCount(), 0u); }
const char* Device::logicalDeviceId(std::uint32_t index) const {
  VX_FORWARD_KIND(Physical, logicalDeviceId(index), nullptr);
}
std::uint16_t Device::usbVID() const { VX_FORWARD_KIND(Physical, usbVID(), std::uint16_t{0}); }
std::uint16_t Device::usbPID() const { VX_FORWARD_KIND(Physical, usbPID(), std::uint16_t{0}); }

ELogicalDeviceType Device::logicalDeviceType() const {
  return static_cast<ELogicalDeviceType>(
      deviceClass() == dcLogical ? FLogicalDevice->deviceType() : Devices::ldtUnknown);
}
std::uint32_t Device::mountCount() const { VX_FORWARD_KIND(Logical, mountPointCount(), 0u); }
const char* Device::mountPoint(std::uint32_t index) const { VX_FORWARD_KIND(Logical, mountPoint(index), nullptr); }
std::uint32_t Device::physicalDeviceCount() const { VX_FORWARD_KIND(Logical, physicalDeviceCount(), 0u); }
const char* Device::physicalDeviceId(std::uint32_t index) const {
  VX_FORWARD_KIND(Logical, physicalDeviceId(index), nullptr);
}
const char* Device::volumeLabel() const { VX_FORWARD_KIND(Logical, volumeLabel(), nullptr); }
const char* Device::volumeSerial() const { VX_FORWARD_KIND(Logical, volumeSerial(), nullptr); }
bool Device::formatted() const { VX_FORWARD_KIND(Logical, formatted(), false); }
std::uint64_t Device::freeBlockCount() const { VX_FORWARD_KIND(Logical, freeBlockCount(), std::uint64_t{0}); }
std::uint64_t Device::usedBlockCount() const { VX_FORWARD_KIND(Logical, usedBlockCount(), std::uint64_t{0}); }
std::uint64_t Device::freeReservedBlockCount() const {
  VX_FORWARD_KIND(Logical, freeReservedBlockCount(), std::uint64_t{0});
}

const char* Device::fileName() const { VX_FORWARD_KIND(Virtual, fileName(), nullptr); }
std::uint64_t Device::beginOffset() const { VX_FORWARD_KIND(Virtual, beginOffset(), std::uint64_t{0}); }
std::uint64_t Device::endOffset() const { VX_FORWARD_KIND(Virtual, endOffset(), std::uint64_t{0}); }

#undef VX_FORWARD_KIND

Device* Device::logicalDeviceAt(std::uint32_t index) const {
  const char* id = logicalDeviceId(index);
  return id != nullptr && FOwner != nullptr ? FOwner->findLogicalDevice(id) : nullptr;
}

Device* Device::physicalDeviceAt(std::uint32_t index) const {
  const char* id = physicalDeviceId(index);
  return id != nullptr && FOwner != nullptr ? FOwner->findPhysicalDevice(id) : nullptr;
}

}  // namespace VX
