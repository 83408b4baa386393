#pragma once

#include <string>
#include <vector>

#include "OSX/src/MacIORegistrySource.h"
#include "linux/RegistrySource.h"

namespace MacIO {
class MacIOObject;
}

// The device layer's only access to the device registry (the source installed
// in MacIORegistrySource.h), and the discovery of disks and volumes in it.
// Nothing here throws; what cannot be found is answered with 0, an empty
// text or a shorter list, and logged where the message says why.
namespace Devices::OSX::MacIORegistry {

using EntryHandle = Platform::RegistryHandle;

// An entry from a registry path: "ID:" followed by a decimal registry
// identifier (digits read as strtoull does), or a plane path. Owned by the
// caller; 0 when none, with a warning naming the path.
EntryHandle pathToObject(const std::string& path);
// The entry's plane path, else "ID:" and its identifier, else empty (warned).
std::string registryEntryPath(EntryHandle entry);
// The entry's first parent, owned by the caller; 0 when none.
EntryHandle getParentObject(EntryHandle entry);
// Steps up to the first entry whose own class is exactly `className`: 0 for
// the entry itself, -1 when there is none or the handle is 0.
int levelsToClass(EntryHandle entry, const std::string& className);
// Appends the path of every service of the class (or a class derived from it).
void getMatchingPaths(const char* className, std::vector<std::string>& paths);

// Volumes: every leaf medium that has a block-device client. Disks: the entry
// two levels above every whole medium that has a client, when it carries
// "Device Characteristics". Objects are appended in client order; the caller
// owns them.
void getLogicalDevices(std::vector<MacIO::MacIOObject*>& objects);
void getPhysicalDevices(std::vector<MacIO::MacIOObject*>& objects);
void getLogicalDevicePaths(std::vector<std::string>& paths);
void getPhysicalDevicePaths(std::vector<std::string>& paths);

}  // namespace Devices::OSX::MacIORegistry
