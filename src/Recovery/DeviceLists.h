#pragma once

#include <string>
#include <vector>

namespace OEM {
class Configuration;
}
namespace VX {
class Device;
class Korvex;
}  // namespace VX

namespace VXApp {

// The engine's devices as the device page sees them: the full list (every
// disk, then every volume, then every image file, in engine order) and the
// visible list, filtered by the OEM rules below "Settings/Devices/" and
// ordered by sort key: disks first (removable, floppy, optical, fixed,
// others), then volumes by their first mount point, then image files by
// name. The pointers are the engine's and hold until its next device refresh.
// GUI thread only.
class DeviceLists {
 public:
  // Rebuilds both lists from the engine's current devices; the caller has
  // refreshed the engine. A device whose sort key an earlier device already
  // has is left out of the visible list only.
  void rebuild(const VX::Korvex& engine, const OEM::Configuration& oem, bool showAll);
  void clear();

  int deviceCount() const { return static_cast<int>(FVisible.size()); }
  // Out of range raises std::out_of_range.
  VX::Device* device(int index) const;
  int allDeviceCount() const { return static_cast<int>(FAll.size()); }
  VX::Device* allDevice(int index) const;
  // The first visible device of that identifier, else the first of the full
  // list, else null.
  VX::Device* findDevice(const std::string& id) const;

  // The name a device is kept under in the settings: a disk's or volume's
  // device file ("/dev/sdb"), the name a user knows and that names the same
  // device after a restart; an image file (or a device not listed) by its
  // identifier.
  std::string storedName(const std::string& id) const;
  // The identifier of the listed disk or volume of that device file; any
  // other text is taken as an identifier itself, as older settings stored
  // it ("IOService:/vda").
  std::string idOfStoredName(const std::string& stored) const;

  // Whether the device page lists the device; see the rules in the source.
  // A device that is not ready needs the OEM bool
  // "Settings/Devices/NotReadyVisible" (checked at start-up), whose absence
  // raises OEM::OEMError.
  static bool includeDevice(const VX::Device& device, const OEM::Configuration& oem, bool showAll);
  static std::string deviceSortKey(const VX::Device& device);

 private:
  std::vector<VX::Device*> FVisible;
  std::vector<VX::Device*> FAll;
};

}  // namespace VXApp
