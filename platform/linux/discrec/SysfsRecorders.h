#pragma once

// The machine's CD/DVD drives as sysfs lists them (/sys/class/block/sr*).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace DiscRec::LibBurn {

// One drive the backend offers. An empty identity value is one that could
// not be read: the drive is then listed but is no recorder.
struct RecorderSpec {
  std::string address;   // libburn's drive address: "/dev/sr0" ("stdio:/path" in tests)
  std::string id;        // unique and stable: the drive's sysfs device path
  std::string vendor;
  std::string product;
  std::string revision;
  // The room on the medium in 2048-byte blocks, reported as its free space
  // and enforced before writing; for pseudo-drives, whose "medium" is a file.
  std::optional<std::uint64_t> capacityBlocks;
};

// The sr* entries of `sysRoot`/class/block in natural name order, each with
// the address "/dev/<name>", the id its device path below the root
// ("/devices/.../block/sr0"; "/class/block/sr0" when it does not resolve
// into the root) and the identity from its device's vendor, model and rev
// attributes, trimmed. Never throws; a missing folder gives no drives.
std::vector<RecorderSpec> readSysfsRecorders(const std::string& sysRoot);

}  // namespace DiscRec::LibBurn
