#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "OSX/src/MacIOVariant.h"
#include "linux/RegistrySource.h"

namespace Log {
class ObjectLogger;
}

namespace MacIO {

// A snapshot of one device-registry entry and its whole subtree, read eagerly
// at construction; afterwards it never goes back to the registry and holds no
// handle. The root owns its children and through them the subtree; a child's
// parent() is a back reference. Never copied.
class MacIOObject {
 public:
  // From an entry handle, which stays the caller's.
  explicit MacIOObject(Platform::RegistryHandle entry);
  // From a plane path ("IOService:/..."; the "ID:" form is not taken here). A
  // path that names no entry gives an empty object.
  explicit MacIOObject(const std::string& path);
  ~MacIOObject();
  MacIOObject(const MacIOObject&) = delete;
  MacIOObject& operator=(const MacIOObject&) = delete;

  const std::string& getName() const { return FName; }
  const std::string& getClassName() const { return FClassName; }
  const std::string& getPath() const { return FPath; }
  const std::map<std::string, MacIOVariant>& props() const { return FProps; }
  std::size_t count() const { return FChildren.size(); }
  // The caller keeps 0 <= index < count().
  const MacIOObject* at(int index) const { return FChildren[static_cast<std::size_t>(index)].get(); }
  const MacIOObject* parent() const { return FParent; }
  bool root() const { return FParent == nullptr; }
  std::uint16_t usbVID() const { return FUSBVID; }
  std::uint16_t usbPID() const { return FUSBPID; }

  // The first object of the subtree whose class is exactly `className`.
  // Depth 0 looks at this object only, a negative depth at the whole
  // subtree; children first finds the deepest match on the first branch.
  const MacIOObject* findByClass(const std::string& className, int depth, bool childrenFirst) const;

  void log(Log::ObjectLogger& logger) const;

  // Subtrees deeper than this are cut (a registry loop must not recurse forever).
  static constexpr int kMaxDepth = 64;

 private:
  MacIOObject(Platform::RegistrySource& source, Platform::RegistryHandle entry, int depth);
  void load(Platform::RegistrySource& source, Platform::RegistryHandle entry, int depth);
  void readUsbIdentifiers(Platform::RegistrySource& source, Platform::RegistryHandle entry);

  const MacIOObject* FParent = nullptr;
  std::string FName;
  std::string FClassName;
  std::string FPath;
  std::uint16_t FUSBVID = 0;
  std::uint16_t FUSBPID = 0;
  std::int32_t FRetainCount = 0;
  std::vector<std::unique_ptr<MacIOObject>> FChildren;
  std::map<std::string, MacIOVariant> FProps;
};

}  // namespace MacIO
