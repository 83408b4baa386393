#include "VXApp/VXBaseController.h"

#include "Configuration/OEM/Configuration.h"
#include "Foundation/UnicodeConversion.h"
#include "Image/ImageData.h"
#include "Recovery/DeviceVariables.h"
#include "VXApp/DeviceChoice.h"
#include "VXApp/OEMPicture.h"
#include "VXApp/ScanSession.h"

// The device choice, forwarded to DeviceChoice; before initialize there are
// no devices.
namespace VXApp {

void VXBaseController::updateDeviceList() {
  // The engine replaces its device wrappers on a refresh: never while a
  // thread holds one.
  if (scanThreadExists() || saveThreadExists() || !FDevices) return;
  FDevices->refresh();
  loadWorkVolumes();
}

void VXBaseController::loadWorkVolumes() {
  if (FWorkVolumesLoaded) return;
  FWorkVolumesLoaded = true;
  const std::string scratch =
      oem().valueExists("Settings/ScratchDir") ? oem()("Settings/ScratchDir")->value().getString() : std::string();
  FWorkDirectories.initialize(WorkDirectories::userPlaces(workFolder(), ownerHome()), Utils::utf8ToWide(scratch),
                              fileOwner());
  FWorkDirectories.applySettings(Utils::utf8ToWide(stringUserSetting("WorkDirectories")));
}

void VXBaseController::setWorkFolder(const std::string& folder) {
  if (folder == workFolder()) return;
  FSettings.set("WorkFolder", folder);
  // The work places change only while no scan uses them; else at the next.
  FWorkVolumesLoaded = false;
  if (!scanThreadExists() && FDevices) loadWorkVolumes();
}

int VXBaseController::deviceCount() const { return FDevices ? FDevices->deviceCount() : 0; }
VX::Device* VXBaseController::device(int index) const { return FDevices ? FDevices->device(index) : nullptr; }
int VXBaseController::allDeviceCount() const { return FDevices ? FDevices->allDeviceCount() : 0; }

VX::Device* VXBaseController::findDevice(const std::string& id) const {
  return FDevices ? FDevices->findDevice(id) : nullptr;
}

std::string VXBaseController::selectedDeviceID() const { return FDevices ? FDevices->selectedID() : std::string(); }

void VXBaseController::setSelectedDevice(const std::string& id) {
  if (scanThreadExists() || !FDevices->select(id)) return;
  // What the detection found belongs to the device before.
  FScan->forgetFileSystems();
  selectedDeviceChanged();
}

bool VXBaseController::showAllDevices() const { return FDevices && FDevices->showAll(); }

void VXBaseController::setShowAllDevices(bool on) { FDevices->setShowAll(on); }

VX::Device* VXBaseController::addImageFileDevice(const std::string& path) {
  FDevices->addImageFile(path);
  updateDeviceList();
  return findDevice(path);
}

void VXBaseController::fillInDeviceVars(VX::Device* device, Translation::VariableSet& vars) const {
  if (device) VXApp::fillInDeviceVars(*device, vars);
}

std::shared_ptr<const Image::ImageData> VXBaseController::deviceIcon(VX::Device* device) const {
  return FDevices ? FDevices->icon(device) : emptyPicture();
}

std::shared_ptr<const Image::ImageData> VXBaseController::virtualDeviceIcon() const {
  return FDevices ? FDevices->virtualDeviceIcon() : emptyPicture();
}

bool VXBaseController::isOnScannedDevice(const std::string& path) const {
  return FDevices && FDevices->isOnSelected(path);
}

}  // namespace VXApp
