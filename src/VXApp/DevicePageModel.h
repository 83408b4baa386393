#pragma once

#include "Application/AdminRefusal.h"
#include "VXApp/DeviceRows.h"

#include <string>

namespace Files {
class FileOwner;
}
namespace VX {
class Device;
}

namespace VXApp {

// The device list as the Device page and its backup window read and change
// it: the visible devices, the chosen one, the show-all switch, image files
// added as devices, and the folder the file dialogs start in. The
// application controller implements it. GUI thread only.
class DeviceListModel : public DeviceRows {
 public:
  virtual int deviceCount() const = 0;
  // Null outside 0 .. deviceCount() - 1.
  virtual VX::Device* device(int index) const = 0;
  virtual std::string selectedDeviceID() const = 0;
  // Null when the stored device has gone.
  virtual VX::Device* selectedDevice() const = 0;
  virtual void setSelectedDevice(const std::string& id) = 0;
  virtual bool showAllDevices() const = 0;
  virtual void setShowAllDevices(bool on) = 0;
  // Null when the file cannot be read as a device.
  virtual VX::Device* addImageFileDevice(const std::string& path) = 0;
  virtual std::string stringUserSetting(const std::string& key) const = 0;
  virtual void setUserSetting(const std::string& key, const std::string& value) = 0;
  // Whose the files the program creates are (a backup image among them).
  virtual const Files::FileOwner& fileOwner() const = 0;

 protected:
  ~DeviceListModel() = default;
};

// What the Device page asks besides the list: the wizard's device rescan
// and the restart with administrator rights for a device only root may read.
// The wizard controller implements it. GUI thread only.
class DevicePageModel : public virtual DeviceListModel {
 public:
  // The lists are read anew on the next idle event and the page refilled.
  virtual void queueDeviceRescan() = 0;
  // Whether a restart with administrator rights can be offered at all: a
  // launcher exists and the program does not run as root.
  virtual bool canRestartAsAdmin() const = 0;
  // Why the last restart with rights did not get them (none: it did, or
  // there was none).
  virtual Application::AdminRefusal lastAdminRefusal() const = 0;
  // Restarts the program with rights at the wizard's place; a restart that
  // happens does not return. False when it could not be started.
  [[nodiscard]] virtual bool restartWithAdminRights() = 0;

 protected:
  ~DevicePageModel() = default;
};

}  // namespace VXApp
