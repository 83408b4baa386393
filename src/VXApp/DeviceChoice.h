#pragma once

#include "Recovery/DeviceLists.h"
#include "VXApp/DeviceIcons.h"

#include <memory>
#include <string>
#include <vector>

namespace Image {
class ImageData;
}
namespace Log {
class ObjectLogger;
}
namespace OEM {
class Configuration;
}
namespace VX {
class Device;
class Korvex;
}  // namespace VX

namespace VXApp {

class UserSettings;

// The devices the wizard offers and the one the user chose: the engine's
// device lists (all, and those shown), the selection and the show-all switch
// kept in the settings, image files added as devices, the devices' icons,
// and where the chosen device lies on this machine (nothing is written
// there). GUI thread only.
class DeviceChoice {
 public:
  DeviceChoice(VX::Korvex& engine, const OEM::Configuration& oem, UserSettings& settings);
  DeviceChoice(const DeviceChoice&) = delete;
  DeviceChoice& operator=(const DeviceChoice&) = delete;

  // The engine replaces its device wrappers on a refresh: the caller makes
  // sure that no thread holds one. A refresh that fails keeps the engine's
  // devices as they were.
  void refresh();
  // Lets go of every device wrapper before the engine goes.
  void clear() { FLists.clear(); }

  int deviceCount() const { return FLists.deviceCount(); }
  VX::Device* device(int index) const { return FLists.device(index); }
  int allDeviceCount() const { return FLists.allDeviceCount(); }
  VX::Device* allDevice(int index) const { return FLists.allDevice(index); }
  VX::Device* findDevice(const std::string& id) const { return FLists.findDevice(id); }

  std::string selectedID() const;
  // False when the device was the selection already.
  [[nodiscard]] bool select(const std::string& id);
  bool showAll() const;
  void setShowAll(bool on);
  // Registers an image file with the engine; a file registered already is
  // kept as it is. The lists show it after the next refresh.
  void addImageFile(const std::string& path);

  std::shared_ptr<const Image::ImageData> icon(const VX::Device* device) const { return FIcons.icon(device); }
  std::shared_ptr<const Image::ImageData> virtualDeviceIcon() const { return FIcons.icon(); }

  // The mount points of the chosen volume, or of every volume of the chosen
  // disk; none for an image file.
  std::vector<std::string> selectedMountPoints() const;
  // Whether the chosen disk or volume, or a volume of the chosen disk, says
  // the path lies on it (by device number, through the devices it is built
  // on).
  bool selectedHolds(const std::string& path) const;
  // Whether the path (or, when it does not exist yet, the folder it would be
  // made in) lies on a volume of the chosen device.
  bool isOnSelected(const std::string& path) const;

  void log(Log::ObjectLogger& logger) const;

 private:
  // An image file that is a disk's or a volume's node (/dev/sdb1 opened as a
  // file) stands for that device: its identifier; otherwise `id` itself.
  std::string deviceOfImageNode(const std::string& id) const;

  VX::Korvex& FEngine;
  const OEM::Configuration& FOEM;
  UserSettings& FSettings;
  DeviceLists FLists;
  DeviceIcons FIcons;
};

}  // namespace VXApp
