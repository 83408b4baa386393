#include "Recovery/DeviceLists.h"

#include "Configuration/OEM/Configuration.h"
#include "Engine/Device.h"
#include "Engine/Korvex.h"
#include "Foundation/CaseMapping.h"
#include "Foundation/Log.h"
#include "Foundation/StringConversion.h"
#include "Foundation/StringUtils.h"
#include "Recovery/DeviceTexts.h"
#include "Recovery/DeviceVariables.h"

#include <cstdlib>
#include <map>
#include <stdexcept>

namespace VXApp {
namespace {

using Label = Log::ObjectLogLineLabel;
const std::string devicesPath = "Settings/Devices/";

std::string text(const char* value) { return value ? std::string(value) : std::string(); }

bool oemBool(const OEM::Configuration& oem, const std::string& path) { return oem.value(path)->value().getBool(); }

bool hasRootMountPoint(const VX::Device& volume) {
  for (std::uint32_t i = 0; i < volume.mountCount(); ++i)
    if (Utils::unicodeLowerCase(text(volume.mountPoint(i))) == "/") return true;
  return false;
}

bool isSystemDrive(const VX::Device& device) {
  if (device.deviceClass() == VX::dcLogical) return hasRootMountPoint(device);
  for (std::uint32_t i = 0; i < device.logicalDeviceCount(); ++i) {
    const VX::Device* volume = device.logicalDeviceAt(i);
    if (volume && hasRootMountPoint(*volume)) return true;
  }
  return false;
}

// strtoul in base 16: leading blanks and a sign allowed, trailing garbage
// ignored, no digits give 0.
unsigned long hexPart(const std::string& text) { return std::strtoul(text.c_str(), nullptr, 16); }

// The USB filter: a disk whose vendor (and, after a "/", product) identifier
// equals one token of the list.
bool matchesUsbList(const VX::Device& disk, const std::string& list) {
  std::vector<std::string> tokens;
  Utils::split(list, "; ,", " \t", tokens);
  for (const std::string& token : tokens) {
    const auto slash = token.find('/');
    const unsigned long vid = hexPart(token.substr(0, slash));
    if (vid != disk.usbVID()) {
      LOGG_DEBUG << "No match for " << Label("Token") << token << Log::ObjectLogLineOptionalSpace() << Label("VID")
                 << vid << Log::ObjectLogLineOptionalSpace() << Label("Dev") << disk.physicalDevice();
      continue;
    }
    if (slash != std::string::npos) {
      const unsigned long pid = hexPart(token.substr(slash + 1));
      if (pid != disk.usbPID()) {
        LOGG_DEBUG << "No match for " << Label("Token") << token << Log::ObjectLogLineOptionalSpace()
                   << Label("VID") << vid << Log::ObjectLogLineOptionalSpace() << Label("PID") << pid
                   << Log::ObjectLogLineOptionalSpace() << Label("Dev") << disk.physicalDevice();
        continue;
      }
    }
    LOGG_DEBUG << "Match for " << Label("Token") << token << Log::ObjectLogLineOptionalSpace() << Label("Dev")
               << disk.physicalDevice();
    return true;
  }
  return false;
}

// Disks and volumes of one type sort together: removable, floppy, optical,
// fixed, then the rest.
std::string typeSortPart(const std::string& typeKeyPart) {
  if (typeKeyPart == "FixedDisk") return "3_";
  if (typeKeyPart == "RemovableDisk") return "0_";
  if (typeKeyPart == "CDDVD") return "2_";
  if (typeKeyPart == "Floppy") return "1_";
  return "9_";
}

}  // namespace

bool DeviceLists::includeDevice(const VX::Device& device, const OEM::Configuration& oem, bool showAll) {
  // A device that is not ready only for want of rights stays: the rights make
  // it usable, and its row says what it needs.
  if (!device.ready() && !needsAdministratorRights(device) && !oemBool(oem, devicesPath + "NotReadyVisible"))
    return false;
  const VX::EDeviceClass deviceClass = device.deviceClass();
  if (deviceClass == VX::dcVirtual) return true;
  if (deviceClass != VX::dcPhysical && deviceClass != VX::dcLogical) return false;

  const bool logical = deviceClass == VX::dcLogical;
  const std::string suffix = logical ? "Logical" + VX::deviceTypeKeyPart(device.logicalDeviceType())
                                     : "Physical" + VX::deviceTypeKeyPart(device.physicalDeviceType());
  const std::string includeKey = devicesPath + "Include" + suffix;
  if (!oem.valueExists(includeKey)) {
    LOGG_ERROR << "Missing OEM Value " << includeKey;
    return false;
  }
  if (!showAll && !oemBool(oem, includeKey)) return false;
  if (logical && oem.valueExists(devicesPath + "AlwaysHideLogical") && oemBool(oem, devicesPath + "AlwaysHideLogical"))
    return false;
  if (oem.valueExists(devicesPath + "SystemDriveVisible") && !oemBool(oem, devicesPath + "SystemDriveVisible") &&
      isSystemDrive(device))
    return false;

  const std::string usbKey = devicesPath + "SpecificUSBOnly";
  if (!oem.valueExists(usbKey) || oem.value(usbKey)->value().getString().empty()) return true;
  if (logical) {
    LOGG_DEBUG << "Ignoring " << Label("Class") << Utils::toString(deviceClass);
    return false;
  }
  if ((device.busType() != VX::btUSB && device.busType() != VX::btSCSI) || device.usbPID() == 0 ||
      device.usbVID() == 0) {
    LOGG_DEBUG << "Ignoring " << Label("Dev") << device.physicalDevice();
    return false;
  }
  return matchesUsbList(device, oem.value(usbKey)->value().getString());
}

std::string DeviceLists::deviceSortKey(const VX::Device& device) {
  switch (device.deviceClass()) {
    case VX::dcPhysical:
      // The node ends the key: two disks of one model without serials (two
      // loop devices, two card slots) are two rows.
      return "0_" + typeSortPart(VX::deviceTypeKeyPart(device.physicalDeviceType())) + text(device.hardwareModel()) +
             "_" + text(device.hardwareSerial()) + "_" + text(device.uniquePath());
    case VX::dcLogical: {
      std::string first = "ZZZ";
      for (std::uint32_t i = 0; i < device.mountCount(); ++i) {
        const std::string mountPoint = text(device.mountPoint(i));
        if (mountPoint < first) first = mountPoint;
      }
      // Unmounted volumes share "ZZZ": the node keeps each one its own row.
      return "1_" + typeSortPart(VX::deviceTypeKeyPart(device.logicalDeviceType())) + first + "_" +
             text(device.uniquePath());
    }
    default:
      return "2_" + text(device.fileName());
  }
}

void DeviceLists::clear() {
  FVisible.clear();
  FAll.clear();
}

void DeviceLists::rebuild(const VX::Korvex& engine, const OEM::Configuration& oem, bool showAll) {
  clear();
  std::map<std::string, VX::Device*> byKey;
  auto take = [&](VX::Device* device) {
    if (!device) return;
    FAll.push_back(device);
    if (includeDevice(*device, oem, showAll)) byKey.emplace(deviceSortKey(*device), device);
  };
  for (std::uint32_t i = 0; i < engine.physicalDeviceCount(); ++i) take(engine.physicalDevice(i));
  for (std::uint32_t i = 0; i < engine.logicalDeviceCount(); ++i) take(engine.logicalDevice(i));
  for (std::uint32_t i = 0; i < engine.virtualDeviceCount(); ++i) take(engine.virtualDevice(i));
  for (const auto& entry : byKey) FVisible.push_back(entry.second);
}

VX::Device* DeviceLists::device(int index) const {
  if (index < 0 || index >= deviceCount()) throw std::out_of_range("device index");
  return FVisible[static_cast<std::size_t>(index)];
}

VX::Device* DeviceLists::allDevice(int index) const {
  if (index < 0 || index >= allDeviceCount()) throw std::out_of_range("device index");
  return FAll[static_cast<std::size_t>(index)];
}

VX::Device* DeviceLists::findDevice(const std::string& id) const {
  for (VX::Device* device : FVisible)
    if (text(device->identifier()) == id) return device;
  for (VX::Device* device : FAll)
    if (text(device->identifier()) == id) return device;
  return nullptr;
}

namespace {

bool hasDeviceFile(const VX::Device& device) {
  const VX::EDeviceClass kind = device.deviceClass();
  return (kind == VX::dcLogical || kind == VX::dcPhysical) && device.uniquePath() != nullptr &&
         *device.uniquePath() != '\0';
}

}  // namespace

std::string DeviceLists::storedName(const std::string& id) const {
  const VX::Device* device = findDevice(id);
  return device != nullptr && hasDeviceFile(*device) ? std::string(device->uniquePath()) : id;
}

std::string DeviceLists::idOfStoredName(const std::string& stored) const {
  if (stored.empty()) return stored;
  for (const VX::Device* device : FAll)
    if (hasDeviceFile(*device) && stored == device->uniquePath()) return text(device->identifier());
  return stored;
}

}  // namespace VXApp
