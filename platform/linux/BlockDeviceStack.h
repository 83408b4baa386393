#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Platform {

// The device nodes ("/dev/<name>") of block device major:minor and of every
// device it is built on: the partitions under a device-mapper volume, RAID or
// encrypted container, and theirs, as sysfs lists them in "slaves". Read from
// `sysDevBlockRoot` ("/sys/dev/block"). The device itself comes first; each
// device is listed once; at most 64 levels are followed. Empty when the root
// does not know the device.
std::vector<std::string> blockDeviceStack(unsigned major, unsigned minor, const std::string& sysDevBlockRoot);

// The device number of the block device whose node is `node` ("/dev/sdb1"),
// found among the entries of `sysDevBlockRoot`; nothing when none has it.
std::optional<std::pair<unsigned, unsigned>> blockDeviceNumber(const std::string& node,
                                                              const std::string& sysDevBlockRoot);

}  // namespace Platform
