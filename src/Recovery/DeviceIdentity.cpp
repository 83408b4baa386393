#include "Recovery/DeviceIdentity.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "Foundation/Sha256.h"
#include "Recovery/FoundFileStream.h"

namespace VXApp {

namespace {

constexpr std::uint64_t identityHashBytes = 1 << 20;

std::string firstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  if (!in || !std::getline(in, line)) return {};
  while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
  return line;
}

// A disk's own name where its driver gives one; a partition asks its disk.
std::string diskName(const std::string& sysfsRoot, unsigned major, unsigned minor) {
  const std::string node = sysfsRoot + "/dev/block/" + std::to_string(major) + ":" + std::to_string(minor);
  for (const char* device : {"/device", "/../device"}) {
    for (const char* field : {"/wwid", "/serial"}) {
      const std::string value = firstLine(node + device + field);
      if (!value.empty()) return value;
    }
  }
  return {};
}

ErrorCodes::EResult hashRange(FoundFileDevice& device, std::uint64_t offset, std::uint64_t length,
                              std::string& hash) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
  if (const ErrorCodes::EResult read = device.read(offset, bytes.data(), bytes.size()); read != ErrorCodes::resOK)
    return read;
  Utils::Sha256 sum;
  sum.add(bytes.data(), bytes.size());
  hash = sum.hexDigest();
  return ErrorCodes::resOK;
}

}  // namespace

ErrorCodes::EResult DeviceIdentity::take(FoundFileDevice& device, DeviceIdentity& identity,
                                         const std::string& sysfsRoot) {
  identity = DeviceIdentity();
  device.reopen();
  const int fd = device.descriptor();
  if (fd < 0) return ErrorCodes::resNotFound;
  struct stat status {};
  if (::fstat(fd, &status) != 0) return ErrorCodes::resNotFound;
  DeviceIdentity taken;
  taken.size = device.place().length;
  if (S_ISBLK(status.st_mode)) {
    const unsigned major = ::major(status.st_rdev);
    const unsigned minor = ::minor(status.st_rdev);
    const std::string name = diskName(sysfsRoot, major, minor);
    taken.systemName = "block " + std::to_string(major) + ":" + std::to_string(minor) + (name.empty() ? "" : " " + name);
  } else {
    // An image shorter now than the range scanned is another image.
    if (status.st_size < 0 || static_cast<std::uint64_t>(status.st_size) < device.place().begin ||
        static_cast<std::uint64_t>(status.st_size) - device.place().begin < taken.size)
      return ErrorCodes::resNotFound;
    taken.systemName = "file " + std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
  }
  const std::uint64_t head = std::min(taken.size, identityHashBytes);
  if (const auto read = hashRange(device, 0, head, taken.headHash); read != ErrorCodes::resOK) return read;
  if (const auto read = hashRange(device, taken.size - head, head, taken.tailHash); read != ErrorCodes::resOK)
    return read;
  identity = std::move(taken);
  return ErrorCodes::resOK;
}

}  // namespace VXApp
