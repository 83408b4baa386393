#pragma once

#include <cstdint>
#include <string>

#include "Foundation/ErrorCodes.h"

namespace VXApp {

class FoundFileDevice;

// What tells the scanned device from any other put in its place: its size,
// the system's name for it (a disk's WWN or serial from sysfs, else its
// device number; an image file's device and inode) and the SHA-256 of its
// first and last MiB. Taken as the scan starts and again before a save
// reads found files from it.
struct DeviceIdentity {
  std::uint64_t size = 0;
  std::string systemName;
  std::string headHash;
  std::string tailHash;

  bool operator==(const DeviceIdentity&) const = default;
  bool empty() const { return systemName.empty(); }

  // Reads it through the device's read-only descriptor as the path names
  // it now (the device is opened anew). resNotFound when it cannot be
  // opened or read. `sysfsRoot`: "/sys", or a tree of a test's.
  static ErrorCodes::EResult take(FoundFileDevice& device, DeviceIdentity& identity,
                                  const std::string& sysfsRoot = "/sys");
};

}  // namespace VXApp
