#include "Recovery/DeviceVariables.h"

#include "Engine/Device.h"
#include "Foundation/Log.h"
#include "Foundation/StringUtils.h"
#include "Translation/VariableSet.h"
#include "Recovery/DeviceKind.h"
#include "Recovery/DeviceTexts.h"

#include <string>

namespace VXApp {
namespace {

std::string translatedText(const char* value) { return value ? std::string(value) : std::string(); }

void addCommon(const VX::Device& device, Translation::VariableSet& vars) {
  vars.add("BlockCount", device.blockCount());
  vars.add("BlockSize", device.blockSize());
  vars.add("Identifier", device.identifier());
  vars.add("DeviceClass", device.deviceClass());
  vars.add("PropertyIdentifier", device.propertyIdentifier());
  vars.add("ReadOnly", device.readOnly());
  vars.add("Ready", device.ready());
  vars.add("ReadAccess", device.readAccess());
  vars.add("WriteAccess", device.writeAccess());
  vars.add("UniquePath", device.uniquePath());
}

void addPhysical(const VX::Device& disk, Translation::VariableSet& vars) {
  vars.add("BusType", disk.busType());
  vars.add("DevicePresent", disk.devicePresent());
  vars.add("PhysicalDeviceType", disk.physicalDeviceType());
  // Drives pad these fields with blanks and NULs.
  vars.add("HardwareModel", Utils::trimSpace(translatedText(disk.hardwareModel())));
  vars.add("HardwareRevision", Utils::trimSpace(translatedText(disk.hardwareRevision())));
  vars.add("HardwareSerial", Utils::trimSpace(translatedText(disk.hardwareSerial())));
  vars.add("HardwareVendor", Utils::trimSpace(translatedText(disk.hardwareVendor())));
  vars.add("DeviceKind", deviceKindOf(disk.busType(), disk.physicalDeviceType(),
                                      Utils::trimSpace(translatedText(disk.hardwareVendor())),
                                      Utils::trimSpace(translatedText(disk.hardwareModel()))));
  vars.add("LogicalDeviceCount", disk.logicalDeviceCount());
  vars.add("MediaPresent", disk.mediaPresent());
  vars.add("MediaSerial", disk.mediaSerial());
}

void addLogical(const VX::Device& volume, Translation::VariableSet& vars) {
  vars.add("LogicalDeviceType", volume.logicalDeviceType());
  vars.add("Formatted", volume.formatted());
  vars.add("FreeBlockCount", volume.freeBlockCount());
  vars.add("FreeReservedBlockCount", volume.freeReservedBlockCount());
  vars.add("UsedBlockCount", volume.usedBlockCount());
  const std::uint32_t mounts = volume.mountCount();
  vars.add("MountCount", mounts);
  if (mounts == 0) vars.add("MountPoint0", std::string());
  for (std::uint32_t i = 0; i < mounts; ++i) vars.add("MountPoint" + std::to_string(i), volume.mountPoint(i));
  const std::uint32_t disks = volume.physicalDeviceCount();
  vars.add("PhysicalDeviceCount", disks);
  for (std::uint32_t i = 0; i < disks; ++i)
    vars.add("PhysicalDevice" + std::to_string(i), volume.physicalDeviceId(i));
  vars.add("VolumeLabel", volume.volumeLabel());
  vars.add("VolumeSerial", volume.volumeSerial());
}

void addVirtual(const VX::Device& image, Translation::VariableSet& vars) {
  vars.add("FileName", image.fileName());
  vars.add("BeginOffset", image.beginOffset());
  vars.add("EndOffset", image.endOffset());
}

}  // namespace

void fillInDeviceVars(const VX::Device& device, Translation::VariableSet& vars) {
  addCommon(device, vars);
  switch (device.deviceClass()) {
    case VX::dcPhysical:
      addPhysical(device, vars);
      if (device.logicalDeviceCount() > 0) {
        if (const VX::Device* volume = device.logicalDeviceAt(0))
          addLogical(*volume, vars);
        else
          LOGG_ERROR << "PD " << translatedText(device.identifier()) << " LD " << translatedText(device.logicalDeviceId(0))
                     << " not present";
      }
      break;
    case VX::dcLogical:
      addLogical(device, vars);
      if (device.physicalDeviceCount() > 0) {
        if (const VX::Device* disk = device.physicalDeviceAt(0))
          addPhysical(*disk, vars);
        else
          LOGG_ERROR << "LD " << translatedText(device.identifier()) << " PD " << translatedText(device.physicalDeviceId(0))
                     << " not present";
      }
      break;
    case VX::dcVirtual:
      addVirtual(device, vars);
      break;
    default:
      break;
  }
}

bool needsAdministratorRights(const VX::Device& device) {
  return device.deviceClass() != VX::dcVirtual && !device.readAccess();
}

}  // namespace VXApp
