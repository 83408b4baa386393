#include "VXApp/VXBaseController.h"

#include "Configuration/OEM/Configuration.h"
#include "Engine/Device.h"
#include "Engine/Korvex.h"
#include "Foundation/Log.h"
#include "Foundation/UnicodeConversion.h"
#include "Translation/VariableSet.h"
#include "VXApp/DeviceIcons.h"
#include "Recovery/DeviceVariables.h"
#include "VXApp/OEMPicture.h"

namespace VXApp {

void VXBaseController::updateDeviceList() {
  // The engine replaces its device wrappers on a refresh: never while a
  // thread holds one.
  if (scanThreadExists() || saveThreadExists() || !FEngine) return;
  FDeviceLists.clear();
  // A refresh that fails keeps the lists as they were: still valid, only older.
  if (const ErrorCodes::EResult refreshed = FEngine->refreshDevices(); refreshed != ErrorCodes::resOK)
    LOG_WARNING << "Device list not refreshed: " << ErrorCodes::resultAsString(refreshed);
  FDeviceLists.rebuild(*FEngine, oem(), showAllDevices());

  if (FWorkVolumesLoaded) return;
  FWorkVolumesLoaded = true;
  std::vector<std::vector<std::string>> fixedDiskMounts;
  for (int i = 0; i < allDeviceCount(); ++i) {
    const VX::Device* device = allDevice(i);
    if (device->deviceClass() != VX::dcLogical || device->logicalDeviceType() != VX::ldtFixedDisk) continue;
    std::vector<std::string> mounts;
    for (std::uint32_t m = 0; m < device->mountCount(); ++m)
      if (const char* mountPoint = device->mountPoint(m)) mounts.emplace_back(mountPoint);
    fixedDiskMounts.push_back(std::move(mounts));
  }
  const std::string scratch =
      oem().valueExists("Settings/ScratchDir") ? oem()("Settings/ScratchDir")->value().getString() : std::string();
  FWorkDirectories.initialize(fixedDiskMounts, Utils::utf8ToWide(scratch));
  FWorkDirectories.applySettings(Utils::utf8ToWide(stringUserSetting("WorkDirectories")));
}

std::string VXBaseController::selectedDeviceID() const {
  return FDeviceLists.idOfStoredName(stringUserSetting("SelectedDevice"));
}

void VXBaseController::setSelectedDevice(const std::string& id) {
  if (scanThreadExists() || id == selectedDeviceID()) return;
  setUserSetting("SelectedDevice", FDeviceLists.storedName(id));
  FSureFileSystems = 0;
  FOtherFileSystems = 0;
  selectedDeviceChanged();
}

bool VXBaseController::showAllDevices() const { return integerUserSetting("ShowAllDevices") != 0; }

void VXBaseController::setShowAllDevices(bool on) { setUserSetting("ShowAllDevices", on ? 1 : 0); }

VX::Device* VXBaseController::addImageFileDevice(const std::string& path) {
  // A file the engine refuses (one registered already) is simply looked up.
  (void)FEngine->addVirtualDevice(path.c_str(), 512, 0, 0);
  updateDeviceList();
  return findDevice(path);
}

void VXBaseController::fillInDeviceVars(VX::Device* device, Translation::VariableSet& vars) const {
  if (device) VXApp::fillInDeviceVars(*device, vars);
}

std::shared_ptr<const Image::ImageData> VXBaseController::deviceIcon(VX::Device* device) const {
  return FDeviceIcons ? FDeviceIcons->icon(device) : emptyPicture();
}

std::shared_ptr<const Image::ImageData> VXBaseController::virtualDeviceIcon() const {
  return FDeviceIcons ? FDeviceIcons->icon() : emptyPicture();
}

}  // namespace VXApp
