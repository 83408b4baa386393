#pragma once

#include "Foundation/ErrorCodes.h"

namespace Utils {
class BlockReader;
}

namespace Devices {

class Device;

// What disks and volumes share about their raw device node (the device's
// uniquePath): the access probe behind their refresh, and their block reader.
// Nothing here ever opens the node for writing: on Linux closing a writable
// descriptor makes udev re-probe the disk under recovery. Log lines name the
// device as their instance.
class RawNodeAccess {
 public:
  // Read access: open O_RDONLY and close; false only when that fails with
  // EACCES (a busy or vanished node still counts as readable). Write access:
  // access(W_OK) with the effective ids, with the same rule.
  static void refresh(const Device& device, bool& readAccess, bool& writeAccess);

  // resAccessDenied when readAccess is false, resNotReady when the device is not
  // ready; otherwise opens the node read-only and hands out a HandleBlockReader
  // with the device's geometry (the caller owns it). A failed open clears
  // readAccess on EACCES and answers Utils::mapOSError(errno).
  static ErrorCodes::EResult createBlockReader(const Device& device, bool& readAccess, Utils::BlockReader*& reader);
};

}  // namespace Devices
