#include "OSX/src/MacIORegistry.h"

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "Foundation/Log.h"
#include "Foundation/SaturatingMath.h"
#include "OSX/src/MacIOObject.h"

namespace Devices::OSX::MacIORegistry {

namespace {

constexpr int kMaxLevels = 64;

const char* boolText(bool value) { return value ? "true" : "false"; }

// Releases a handle when it goes out of scope.
class HandleGuard {
 public:
  HandleGuard(Platform::RegistrySource& source, EntryHandle handle) : FSource(source), FHandle(handle) {}
  ~HandleGuard() {
    if (FHandle != 0) FSource.release(FHandle);
  }
  HandleGuard(const HandleGuard&) = delete;
  HandleGuard& operator=(const HandleGuard&) = delete;
  EntryHandle get() const { return FHandle; }

 private:
  Platform::RegistrySource& FSource;
  EntryHandle FHandle;
};

EntryHandle firstParent(Platform::RegistrySource& source, EntryHandle entry) {
  EntryHandle iterator = 0;
  if (entry == 0 || !source.parentIterator(entry, iterator)) return 0;
  const EntryHandle parent = source.next(iterator);
  source.release(iterator);
  return parent;
}

}  // namespace

EntryHandle pathToObject(const std::string& path) {
  const auto source = registrySource();
  if (path.compare(0, 3, "ID:") == 0) {
    // As strtoull with base 10: leading digits only, none gives 0. (The
    // registry always builds the matching description for an identifier, so
    // only the lookup itself can come up empty.)
    std::uint64_t id = 0;
    for (std::size_t i = 3; i < path.size() && path[i] >= '0' && path[i] <= '9'; ++i) {
      const unsigned digit = static_cast<unsigned>(path[i] - '0');
      const auto tens = Utils::checkedMul(id, std::uint64_t{10});
      const auto next = tens ? Utils::checkedAdd(*tens, std::uint64_t{digit}) : std::nullopt;
      if (!next) {
        id = UINT64_MAX;  // strtoull saturates on overflow
        break;
      }
      id = *next;
    }
    const EntryHandle entry = source->entryFromId(id);
    if (entry == 0) {
      LOGG_WARNING << "IOServiceGetMatchingService returned 0 for " << path;
    }
    return entry;
  }
  const EntryHandle entry = source->entryFromPath(path);
  if (entry == 0) {
    LOGG_WARNING << "IORegistryEntryFromPath returned 0 for " << path;
  }
  return entry;
}

std::string registryEntryPath(EntryHandle entry) {
  const auto source = registrySource();
  std::string path;
  if (source->path(entry, path)) return path;
  std::uint64_t id = 0;
  if (source->registryId(entry, id)) return "ID:" + std::to_string(id);
  LOGG_WARNING << "Could not get path or ID for " << static_cast<unsigned>(entry);
  return {};
}

EntryHandle getParentObject(EntryHandle entry) {
  const auto source = registrySource();
  return firstParent(*source, entry);
}

int levelsToClass(EntryHandle entry, const std::string& className) {
  const auto source = registrySource();
  if (entry == 0) return -1;
  source->retain(entry);
  EntryHandle current = entry;
  for (int steps = 0;; ++steps) {
    if (current == 0) return -1;
    // A registry whose parent links loop has no top; give up at a depth no
    // real device tree reaches.
    if (steps > kMaxLevels) {
      source->release(current);
      return -1;
    }
    std::string name;
    if (source->className(current, name) && name == className) {
      source->release(current);
      return steps;
    }
    const EntryHandle parent = firstParent(*source, current);
    source->release(current);
    current = parent;
  }
}

void getMatchingPaths(const char* className, std::vector<std::string>& paths) {
  const auto source = registrySource();
  EntryHandle iterator = 0;
  if (className == nullptr || !source->matchingServices(className, iterator)) return;
  while (const EntryHandle service = source->next(iterator)) {
    std::string path = registryEntryPath(service);
    if (!path.empty()) paths.push_back(std::move(path));
    source->release(service);
  }
  source->release(iterator);
}

void getLogicalDevices(std::vector<MacIO::MacIOObject*>& objects) {
  const auto source = registrySource();
  std::vector<std::string> clients;
  getMatchingPaths("IOMediaBSDClient", clients);
  for (const std::string& client : clients) {
    std::unique_ptr<MacIO::MacIOObject> medium;
    {
      HandleGuard clientEntry(*source, pathToObject(client));
      if (clientEntry.get() == 0) {
        LOGG_WARNING << "Could not get object for " << client;
        continue;
      }
      HandleGuard mediumEntry(*source, getParentObject(clientEntry.get()));
      if (mediumEntry.get() == 0) {
        LOGG_WARNING << "getParentObject returned 0 for " << client;
        continue;
      }
      medium = std::make_unique<MacIO::MacIOObject>(mediumEntry.get());
    }
    const auto& props = medium->props();
    const auto whole = props.find("Whole");
    if (whole == props.end()) {
      LOGG_WARNING << "'Whole' not found for " << client;
      continue;
    }
    const auto leaf = props.find("Leaf");
    if (leaf == props.end()) {
      LOGG_WARNING << "'Leaf' not found for " << client;
      continue;
    }
    if (!leaf->second.boolValue()) {
      LOGG_WARNING << "Leaf=" << boolText(leaf->second.boolValue()) << ", Whole=" << boolText(whole->second.boolValue())
                   << " for " << client;
      continue;
    }
    LOGG_INFO << "Added " << client << " to logical device list";
    objects.push_back(medium.release());
  }
}

void getPhysicalDevices(std::vector<MacIO::MacIOObject*>& objects) {
  const auto source = registrySource();
  std::vector<std::string> clients;
  getMatchingPaths("IOMediaBSDClient", clients);
  for (const std::string& client : clients) {
    LOGG_DEBUG << "Examining " << client;
    HandleGuard clientEntry(*source, pathToObject(client));
    if (clientEntry.get() == 0) {
      LOGG_WARNING << "Could not get object for " << client;
      continue;
    }
    HandleGuard medium(*source, getParentObject(clientEntry.get()));
    if (medium.get() == 0) {
      LOGG_DEBUG << "Could not get IOMediaBSDClient parent for BSDClient '" << client << "'";
      continue;
    }
    {
      const MacIO::MacIOObject mediumObject(medium.get());
      const auto whole = mediumObject.props().find("Whole");
      if (whole == mediumObject.props().end()) {
        LOGG_DEBUG << "Could not find Whole property for BSDClient '" << client << "'";
        continue;
      }
      if (!whole->second.boolValue()) {
        LOGG_DEBUG << "Whole property is false for BSDClient '" << client << "'";
        continue;
      }
    }
    HandleGuard driver(*source, getParentObject(medium.get()));
    if (driver.get() == 0) {
      LOGG_DEBUG << "Could not get IOMediaBSDClient parent->parent for BSDClient '" << client << "'";
      continue;
    }
    HandleGuard device(*source, getParentObject(driver.get()));
    if (device.get() == 0) {
      LOGG_DEBUG << "Could not get IOMediaBSDClient parent->parent->parent for BSDClient '" << client << "'";
      continue;
    }
    auto disk = std::make_unique<MacIO::MacIOObject>(device.get());
    if (disk->props().count("Device Characteristics") == 0) {
      LOGG_DEBUG << "No Device Characteristics for IOMediaBSDClient parent->parent->parent for BSDClient '" << client
                 << "'";
      continue;
    }
    objects.push_back(disk.release());
  }
}

void getLogicalDevicePaths(std::vector<std::string>& paths) {
  std::vector<MacIO::MacIOObject*> objects;
  getLogicalDevices(objects);
  for (MacIO::MacIOObject* object : objects) {
    paths.push_back(object->getPath());
    delete object;
  }
}

void getPhysicalDevicePaths(std::vector<std::string>& paths) {
  std::vector<MacIO::MacIOObject*> objects;
  getPhysicalDevices(objects);
  for (MacIO::MacIOObject* object : objects) {
    paths.push_back(object->getPath());
    delete object;
  }
}

}  // namespace Devices::OSX::MacIORegistry
