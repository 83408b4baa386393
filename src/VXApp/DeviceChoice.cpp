#include "VXApp/DeviceChoice.h"

#include <sys/stat.h>

#include <filesystem>

#include "Configuration/OEM/Configuration.h"
#include "Engine/Device.h"
#include "Engine/Korvex.h"
#include "Foundation/Log.h"
#include "Recovery/SourceBackedDestination.h"
#include "VXApp/UserSettings.h"

namespace VXApp {

DeviceChoice::DeviceChoice(VX::Korvex& engine, const OEM::Configuration& oem, UserSettings& settings)
    : FEngine(engine), FOEM(oem), FSettings(settings) {
  FIcons.initFromOEM(*oem.group("UI/Config/DeviceList/Icons"));
}

void DeviceChoice::refresh() {
  FLists.clear();
  // A refresh that fails keeps the lists as they were: still valid, only older.
  if (const ErrorCodes::EResult refreshed = FEngine.refreshDevices(); refreshed != ErrorCodes::resOK)
    LOG_WARNING << "Device list not refreshed: " << ErrorCodes::resultAsString(refreshed);
  FLists.rebuild(FEngine, FOEM, showAll());
}

std::string DeviceChoice::selectedID() const { return FLists.idOfStoredName(FSettings.string("SelectedDevice")); }

bool DeviceChoice::select(const std::string& id) {
  if (id == selectedID()) return false;
  FSettings.set("SelectedDevice", FLists.storedName(id));
  return true;
}

bool DeviceChoice::showAll() const { return FSettings.integer("ShowAllDevices") != 0; }

void DeviceChoice::setShowAll(bool on) { FSettings.set("ShowAllDevices", on ? 1 : 0); }

void DeviceChoice::addImageFile(const std::string& path) {
  // A file the engine refuses (one registered already) is simply looked up.
  (void)FEngine.addVirtualDevice(path.c_str(), 512, 0, 0);
}

std::vector<std::string> DeviceChoice::selectedMountPoints() const {
  const std::string id = selectedID();
  std::vector<std::string> mountPoints;
  const auto addMountPoints = [&mountPoints](const VX::Device& volume) {
    for (std::uint32_t m = 0; m < volume.mountCount(); ++m)
      if (const char* mountPoint = volume.mountPoint(m)) mountPoints.emplace_back(mountPoint);
  };
  if (const VX::Device* volume = FEngine.findLogicalDevice(id.c_str())) {
    addMountPoints(*volume);
  } else if (const VX::Device* disk = FEngine.findPhysicalDevice(id.c_str())) {
    for (std::uint32_t v = 0; v < disk->logicalDeviceCount(); ++v) {
      const char* volumeId = disk->logicalDeviceId(v);
      if (volumeId == nullptr) continue;
      if (const VX::Device* volume = FEngine.findLogicalDevice(volumeId)) addMountPoints(*volume);
    }
  }
  // An image file, or an identifier the engine does not know, has none.
  return mountPoints;
}

std::string DeviceChoice::deviceOfImageNode(const std::string& id) const {
  struct stat image {};
  if (FEngine.findVirtualDevice(id.c_str()) == nullptr || ::stat(id.c_str(), &image) != 0 || !S_ISBLK(image.st_mode))
    return id;
  const auto sameNode = [&image](const VX::Device* device) {
    struct stat node {};
    const char* path = device != nullptr ? device->uniquePath() : nullptr;
    return path != nullptr && ::stat(path, &node) == 0 && S_ISBLK(node.st_mode) && node.st_rdev == image.st_rdev;
  };
  const auto identifierOf = [](const VX::Device* device) {
    const char* name = device->identifier();
    return std::string(name != nullptr ? name : "");
  };
  for (std::uint32_t i = 0; i < FEngine.logicalDeviceCount(); ++i)
    if (sameNode(FEngine.logicalDevice(i))) return identifierOf(FEngine.logicalDevice(i));
  for (std::uint32_t i = 0; i < FEngine.physicalDeviceCount(); ++i)
    if (sameNode(FEngine.physicalDevice(i))) return identifierOf(FEngine.physicalDevice(i));
  return id;
}

bool DeviceChoice::selectedHolds(const std::string& path) const {
  // A relative path is written relative to the working folder: judge that place.
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  const std::string place = error ? path : absolute.string();
  const std::string id = deviceOfImageNode(selectedID());
  // A file system built on a partition (LVM, LUKS, RAID) has no mount point
  // of that partition's own: the devices answer through their block stacks.
  if (const VX::Device* volume = FEngine.findLogicalDevice(id.c_str())) return volume->isFileOnDevice(place.c_str());
  if (const VX::Device* disk = FEngine.findPhysicalDevice(id.c_str())) {
    if (disk->isFileOnDevice(place.c_str())) return true;
    for (std::uint32_t v = 0; v < disk->logicalDeviceCount(); ++v) {
      const char* volumeId = disk->logicalDeviceId(v);
      const VX::Device* volume = volumeId != nullptr ? FEngine.findLogicalDevice(volumeId) : nullptr;
      if (volume != nullptr && volume->isFileOnDevice(place.c_str())) return true;
    }
  }
  // An image file holds no folder: writing beside it leaves it whole. A file
  // system mounted from it (or from the disk) through a loop device does not.
  const VX::Device* selected = FEngine.findVirtualDevice(id.c_str());
  if (selected == nullptr) selected = FEngine.findLogicalDevice(id.c_str());
  if (selected == nullptr) selected = FEngine.findPhysicalDevice(id.c_str());
  const char* node = selected != nullptr ? selected->uniquePath() : nullptr;
  return destinationOnSource(node != nullptr && *node != '\0' ? node : id, place);
}

bool DeviceChoice::isOnSelected(const std::string& path) const {
  // The folder may not exist yet: the nearest existing folder above it is
  // where it would be made.
  std::filesystem::path existing(path);
  struct stat pathInfo {};
  while (::stat(existing.c_str(), &pathInfo) != 0) {
    if (!existing.has_relative_path()) return false;
    existing = existing.parent_path();
  }
  for (const std::string& mountPoint : selectedMountPoints()) {
    struct stat info {};
    if (::stat(mountPoint.c_str(), &info) == 0 && info.st_dev == pathInfo.st_dev) return true;
  }
  return selectedHolds(path);
}

void DeviceChoice::log(Log::ObjectLogger& logger) const { Log::logField(logger, "FDevices", deviceCount()); }

}  // namespace VXApp
