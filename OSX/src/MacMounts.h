#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "OSX/src/MacMountPoint.h"
#include "linux/MountInfo.h"

namespace Devices::OSX {

// The program's copy of the system's mount table, brought up to date by
// refresh(). Entries that stay mounted keep their index; new ones are appended
// in the system's order; vanished ones are removed. Lookups compare whole
// texts byte for byte; -1 means nothing matched. Used by one thread at a time.
class MacMounts {
 public:
  // Where the table is read from (tests point it at captured text).
  explicit MacMounts(Platform::MountInfoSource source = Platform::MountInfoSource());

  const Platform::MountInfoSource& source() const { return FSource; }

  // Rereads the system's table. False, with an error line and the table
  // unchanged, when it cannot be read or lists nothing.
  bool refresh();
  // Merges one reading of the system's table into this one, logging "Added ",
  // "Updated " or "Deleted " per entry: what refresh() does once it has read.
  void refresh(const std::vector<MountRecord>& records);

  std::size_t size() const { return FMounts.size(); }
  // Throws std::out_of_range past the end.
  const MacMountPoint& mount(std::uint64_t index) const;

  int findByIdentifier(const std::string& identifier) const;
  int findByDeviceName(const std::string& deviceName) const;
  int findByMountPoint(const std::string& mountPoint) const;
  void findAllByDeviceName(const std::string& deviceName, std::set<int>& indices) const;
  void findAllByMountPoint(const std::string& mountPoint, std::set<int>& indices) const;

 private:
  Platform::MountInfoSource FSource;
  std::vector<MacMountPoint> FMounts;
};

}  // namespace Devices::OSX
