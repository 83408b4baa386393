#include "BlockIO/RawNodeAccess.h"

#include "BlockIO/Device.h"
#include "BlockIO/HandleBlockReader.h"
#include "Foundation/Log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// A debug line from these helpers names the device, not a helper object.
#define LOG_DEVICE_DEBUG(device) VX_LOG_LINE_AT(::Log::llDebug).setLoggingInstance(device)

namespace Devices {

void RawNodeAccess::refresh(const Device& device, bool& readAccess, bool& writeAccess) {
  const char* path = device.uniquePath();
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    readAccess = err != EACCES;
    LOG_DEVICE_DEBUG(device) << "open(" << path << ", O_RDONLY): " << err << " " << std::strerror(err);
  } else {
    readAccess = true;
    LOG_DEVICE_DEBUG(device) << "open(" << path << ", O_RDONLY): ok";
    ::close(fd);
  }

  if (::faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) != 0) {
    const int err = errno;
    writeAccess = err != EACCES;
    LOG_DEVICE_DEBUG(device) << "access(" << path << ", W_OK): " << err << " " << std::strerror(err);
  } else {
    writeAccess = true;
    LOG_DEVICE_DEBUG(device) << "access(" << path << ", W_OK): ok";
  }
}

ErrorCodes::EResult RawNodeAccess::createBlockReader(const Device& device, bool& readAccess,
                                                     Utils::BlockReader*& reader) {
  if (!readAccess) return ErrorCodes::resAccessDenied;
  if (!device.ready()) return ErrorCodes::resNotReady;
  const char* path = device.uniquePath();
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    readAccess = err != EACCES;
    LOG_DEVICE_DEBUG(device) << "open(" << path << ", O_RDONLY): " << err << " " << std::strerror(err);
    return Utils::mapOSError(err);
  }
  reader = new Utils::HandleBlockReader(fd, device.blockSize(), device.blockCount(), device.optimalBlockCount());
  return ErrorCodes::resOK;
}

}  // namespace Devices
