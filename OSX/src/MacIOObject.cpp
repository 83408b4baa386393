#include "OSX/src/MacIOObject.h"

#include "Foundation/Log.h"
#include "OSX/src/MacIORegistrySource.h"

namespace MacIO {

using Platform::RegistryHandle;
using Platform::RegistrySource;

namespace {

// The first parent in the plane, owned by the caller; 0 when none.
RegistryHandle firstParentObject(RegistrySource& source, RegistryHandle entry) {
  RegistryHandle iterator = 0;
  if (!source.parentIterator(entry, iterator)) return 0;
  const RegistryHandle parent = source.next(iterator);
  source.release(iterator);
  return parent;
}

}  // namespace

MacIOObject::MacIOObject(RegistryHandle entry) {
  const auto source = Devices::OSX::MacIORegistry::registrySource();
  load(*source, entry, 0);
}

MacIOObject::MacIOObject(const std::string& path) {
  const auto source = Devices::OSX::MacIORegistry::registrySource();
  const RegistryHandle entry = source->entryFromPath(path);
  load(*source, entry, 0);
  if (entry != 0) source->release(entry);
}

MacIOObject::MacIOObject(RegistrySource& source, RegistryHandle entry, int depth) { load(source, entry, depth); }

MacIOObject::~MacIOObject() = default;

void MacIOObject::load(RegistrySource& source, RegistryHandle entry, int depth) {
  FParent = nullptr;
  std::string text;
  if (source.nameInPlane(entry, text)) FName = text;
  if (source.className(entry, text)) FClassName = text;
  if (source.path(entry, text)) FPath = text;
  FRetainCount = source.retainCount(entry);
  Platform::RegistryProperties properties;
  if (source.properties(entry, properties)) MacIOVariant::dictToMap(properties, FProps);

  RegistryHandle iterator = 0;
  if (depth < kMaxDepth && source.childIterator(entry, iterator)) {
    while (const RegistryHandle child = source.next(iterator)) {
      auto object = std::unique_ptr<MacIOObject>(new MacIOObject(source, child, depth + 1));
      object->FParent = this;
      FChildren.push_back(std::move(object));
      source.release(child);
    }
    source.release(iterator);
  }
  readUsbIdentifiers(source, entry);
}

void MacIOObject::readUsbIdentifiers(RegistrySource& source, RegistryHandle entry) {
  FUSBVID = 0;
  FUSBPID = 0;
  // The entry's own properties do not count: the identifiers belong to the
  // USB device the entry hangs off.
  RegistryHandle current = firstParentObject(source, entry);
  for (int steps = 0; current != 0 && FUSBVID == 0 && FUSBPID == 0; ++steps) {
    Platform::RegistryProperties properties;
    if (source.properties(current, properties)) {
      std::map<std::string, MacIOVariant> map;
      MacIOVariant::dictToMap(properties, map);
      if (const auto found = map.find("idVendor"); found != map.end())
        FUSBVID = static_cast<std::uint16_t>(found->second.intValue() & 0xFFFF);
      if (const auto found = map.find("idProduct"); found != map.end())
        FUSBPID = static_cast<std::uint16_t>(found->second.intValue() & 0xFFFF);
    }
    const RegistryHandle next = (FUSBVID == 0 && FUSBPID == 0 && steps < kMaxDepth) ? firstParentObject(source, current) : 0;
    source.release(current);
    current = next;
  }
}

const MacIOObject* MacIOObject::findByClass(const std::string& className, int depth, bool childrenFirst) const {
  if (!childrenFirst && FClassName == className) return this;
  if (depth != 0)
    for (const auto& child : FChildren)
      if (const MacIOObject* found = child->findByClass(className, depth - 1, childrenFirst)) return found;
  if (childrenFirst && FClassName == className) return this;
  return nullptr;
}

void MacIOObject::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "FName", FName);
  Log::logField(logger, "FClassName", FClassName);
  Log::logField(logger, "FRetainCount", FRetainCount);
  Log::logField(logger, "FUSBVID", FUSBVID);
  Log::logField(logger, "FUSBPID", FUSBPID);
  Log::logField(logger, "FProps", FProps);
  Log::logField(logger, "FChildren", FChildren);
}

}  // namespace MacIO
