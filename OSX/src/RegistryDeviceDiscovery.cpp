#include "OSX/src/RegistryDeviceDiscovery.h"

#include <set>

#include "OSX/src/LogicalDeviceImpl.h"
#include "OSX/src/MacIOObject.h"
#include "OSX/src/MacIORegistry.h"
#include "OSX/src/PhysicalDeviceImpl.h"
#include "OSX/src/RegistryDiscoveredDevice.h"

namespace Devices::OSX {

namespace {

void wrap(std::vector<MacIO::MacIOObject*>& objects, std::vector<std::unique_ptr<DiscoveredDevice>>& entries) {
  for (MacIO::MacIOObject* object : objects)
    entries.push_back(std::make_unique<RegistryDiscoveredDevice>(std::unique_ptr<MacIO::MacIOObject>(object)));
  objects.clear();
}

std::unique_ptr<MacIO::MacIOObject> objectOf(std::unique_ptr<DiscoveredDevice>& entry) {
  auto* registryEntry = dynamic_cast<RegistryDiscoveredDevice*>(entry.get());
  return registryEntry != nullptr ? registryEntry->takeObject() : nullptr;
}

}  // namespace

RegistryDeviceDiscovery::RegistryDeviceDiscovery(Platform::MountInfoSource mountSource, std::string nodeDirectory)
    : FMounts(std::move(mountSource)), FNodeDirectory(std::move(nodeDirectory)) {}

void RegistryDeviceDiscovery::refreshMounts() { FMounts.refresh(); }

void RegistryDeviceDiscovery::physicalDevices(std::vector<std::unique_ptr<DiscoveredDevice>>& entries) {
  std::vector<MacIO::MacIOObject*> objects;
  MacIORegistry::getPhysicalDevices(objects);
  wrap(objects, entries);
}

void RegistryDeviceDiscovery::logicalDevices(std::vector<std::unique_ptr<DiscoveredDevice>>& entries) {
  std::vector<MacIO::MacIOObject*> objects;
  MacIORegistry::getLogicalDevices(objects);
  wrap(objects, entries);
}

std::unique_ptr<PhysicalDevice> RegistryDeviceDiscovery::createPhysicalDevice(
    DeviceManagerImpl& manager, std::unique_ptr<DiscoveredDevice> entry) {
  auto object = objectOf(entry);
  if (!object) return nullptr;
  auto device = std::make_unique<PhysicalDeviceImpl>(&manager, std::move(object), FNodeDirectory);
  if (device->initialize() != ErrorCodes::resOK) return nullptr;
  return device;
}

std::unique_ptr<LogicalDevice> RegistryDeviceDiscovery::createLogicalDevice(DeviceManagerImpl& manager,
                                                                            std::unique_ptr<DiscoveredDevice> entry) {
  auto object = objectOf(entry);
  if (!object) return nullptr;
  auto device = std::make_unique<LogicalDeviceImpl>(&manager, std::move(object), FMounts, FNodeDirectory);
  if (device->initialize() != ErrorCodes::resOK) return nullptr;
  return device;
}

void RegistryDeviceDiscovery::updateLogicalDevices(PhysicalDevice& device) {
  if (auto* disk = dynamic_cast<PhysicalDeviceImpl*>(&device)) disk->updateLogicalDevices();
}

void RegistryDeviceDiscovery::updatePhysicalDevices(LogicalDevice& device) {
  if (auto* volume = dynamic_cast<LogicalDeviceImpl*>(&device)) volume->updatePhysicalDevices();
}

void RegistryDeviceDiscovery::mountPoints(const std::string& deviceNode, std::vector<std::string>& result) const {
  result.clear();
  std::set<int> indices;
  FMounts.findAllByDeviceName(deviceNode, indices);
  for (const int index : indices) result.push_back(FMounts.mount(static_cast<std::uint64_t>(index)).mountPoint());
}

}  // namespace Devices::OSX
