#include "OSX/src/DeviceManagerImpl.h"

#include "BlockIO/LogicalDevice.h"
#include "BlockIO/PhysicalDevice.h"
#include "BlockIO/VirtualDeviceImpl.h"
#include "Foundation/Log.h"
#include "Foundation/PathNames.h"

#include <cstring>
#include <set>

namespace Devices::OSX {

namespace {

template <typename Kind>
Kind* at(const std::vector<std::unique_ptr<Kind>>& list, std::uint32_t index) {
  return index < list.size() ? list[index].get() : nullptr;
}

template <typename Kind, typename NameOf>
Kind* findBy(const std::vector<std::unique_ptr<Kind>>& list, const char* name, NameOf nameOf) {
  if (name == nullptr) return nullptr;
  for (const auto& device : list) {
    if (std::strcmp(nameOf(*device), name) == 0) return device.get();
  }
  return nullptr;
}

template <typename Kind>
Kind* findById(const std::vector<std::unique_ptr<Kind>>& list, const char* identifier) {
  return findBy(list, identifier, [](const Kind& d) { return d.identifier(); });
}

std::string normalized(const char* fileName) {
  std::string name = fileName != nullptr ? fileName : "";
  Files::normalizeSeparators(name);
  return name;
}

}  // namespace

DeviceManagerImpl::DeviceManagerImpl(std::unique_ptr<DeviceDiscovery> discovery) : FDiscovery(std::move(discovery)) {}

DeviceManagerImpl::~DeviceManagerImpl() = default;

// One kind's pass: enumerate, keep what is known, build what is new, then drop
// what the enumeration no longer lists.
template <typename Kind>
void DeviceManagerImpl::reconcile(std::vector<std::unique_ptr<Kind>>& list, const char* indexLabel) {
  constexpr bool physical = std::is_same_v<Kind, PhysicalDevice>;
  std::vector<std::unique_ptr<DiscoveredDevice>> entries;
  if constexpr (physical) FDiscovery->physicalDevices(entries);
  else FDiscovery->logicalDevices(entries);

  std::set<std::string> seen;
  for (std::size_t position = 0; position < entries.size();) {
    const DiscoveredDevice& entry = *entries[position];
    // Part of the rescan's log, so under its name.
    if (Log::globalLevel <= Log::llDebug) {
      Log::ObjectLogLine("rescanDevices", __FILE__, __LINE__, Log::llDebug).setLoggingInstance(*this)
          << Log::ObjectLogLineLabel(indexLabel) << position << Log::ObjectLogLineOptionalSpace()
          << Log::ObjectLogLineLabel("IOObject") << entry;
    }
    seen.insert(entry.path());
    // Known from an earlier rescan, or listed twice in this one.
    if (findById(list, entry.path().c_str()) != nullptr) {
      entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(position));
      continue;
    }
    std::unique_ptr<Kind> device;
    if constexpr (physical) device = FDiscovery->createPhysicalDevice(*this, std::move(entries[position]));
    else device = FDiscovery->createLogicalDevice(*this, std::move(entries[position]));
    if (device) list.push_back(std::move(device));
    ++position;
  }

  std::erase_if(list, [&](const std::unique_ptr<Kind>& device) { return seen.count(device->identifier()) == 0; });
}

ErrorCodes::EResult DeviceManagerImpl::rescanDevices() {
  FDiscovery->refreshMounts();
  LOG_DEBUG << "Scanning devices";
  reconcile(FPhysicalDevices, "PhysicalDeviceIndex");
  reconcile(FLogicalDevices, "LogicalDeviceIndex");
  LOG_DEBUG << "Scanned devices, have " << physicalDeviceCount() << " physical and " << logicalDeviceCount()
            << " logical";
  // Only now are both lists final, so every device's links are rebuilt.
  for (const auto& disk : FPhysicalDevices) FDiscovery->updateLogicalDevices(*disk);
  for (const auto& volume : FLogicalDevices) FDiscovery->updatePhysicalDevices(*volume);
  return ErrorCodes::resOK;
}

std::uint32_t DeviceManagerImpl::physicalDeviceCount() const {
  return static_cast<std::uint32_t>(FPhysicalDevices.size());
}
PhysicalDevice* DeviceManagerImpl::physicalDevice(std::uint32_t index) const { return at(FPhysicalDevices, index); }
PhysicalDevice* DeviceManagerImpl::findPhysicalDevice(const char* identifier) const {
  return findById(FPhysicalDevices, identifier);
}

std::uint32_t DeviceManagerImpl::logicalDeviceCount() const {
  return static_cast<std::uint32_t>(FLogicalDevices.size());
}
LogicalDevice* DeviceManagerImpl::logicalDevice(std::uint32_t index) const { return at(FLogicalDevices, index); }
LogicalDevice* DeviceManagerImpl::findLogicalDevice(const char* identifier) const {
  return findById(FLogicalDevices, identifier);
}

std::uint32_t DeviceManagerImpl::virtualDeviceCount() const {
  return static_cast<std::uint32_t>(FVirtualDevices.size());
}
VirtualDevice* DeviceManagerImpl::virtualDevice(std::uint32_t index) const { return at(FVirtualDevices, index); }
VirtualDevice* DeviceManagerImpl::findVirtualDevice(const char* identifier) const {
  return findById(FVirtualDevices, identifier);
}

ErrorCodes::EResult DeviceManagerImpl::addVirtualDevice(const char* fileName, std::uint64_t beginOffset,
                                                        std::uint64_t endOffset, std::uint32_t blockSize) {
  const std::string name = normalized(fileName);
  if (findVirtualDevice(name.c_str()) != nullptr) return ErrorCodes::resInvalidParameter;
  FVirtualDevices.push_back(std::make_unique<VirtualDeviceImpl>(this, name.c_str(), beginOffset, endOffset, blockSize));
  return ErrorCodes::resOK;
}

ErrorCodes::EResult DeviceManagerImpl::removeVirtualDevice(const char* fileName) {
  const std::string name = normalized(fileName);
  for (auto it = FVirtualDevices.begin(); it != FVirtualDevices.end(); ++it) {
    if (name == (*it)->fileName()) {
      FVirtualDevices.erase(it);
      return ErrorCodes::resOK;
    }
  }
  return ErrorCodes::resNotFound;
}

void DeviceManagerImpl::releaseObject1(Device* object) { delete object; }
void DeviceManagerImpl::releaseObject2(Device* object) { delete object; }

void DeviceManagerImpl::getMountPoints(const std::string& deviceNode, std::vector<std::string>& result) const {
  result.clear();
  FDiscovery->mountPoints(deviceNode, result);
}

}  // namespace Devices::OSX
