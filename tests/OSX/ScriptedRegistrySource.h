#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "linux/TreeRegistrySource.h"

namespace DevicesTestKit {

// A registry over a hand-made tree that can misbehave on request: lookups of
// hidden paths find nothing (an entry that vanished after it was listed), and
// entries on the nameless list give neither path nor identifier. Records the
// identifiers it is asked for.
class ScriptedRegistrySource : public Platform::TreeRegistrySource {
 public:
  using Platform::TreeRegistrySource::TreeRegistrySource;

  std::set<std::string> FHiddenPaths;
  std::set<std::string> FNamelessPaths;
  std::vector<std::uint64_t> FAskedIds;

  Platform::RegistryHandle entryFromPath(const std::string& path) override {
    if (FHiddenPaths.count(path) != 0) return 0;
    return TreeRegistrySource::entryFromPath(path);
  }
  Platform::RegistryHandle entryFromId(std::uint64_t id) override {
    FAskedIds.push_back(id);
    return TreeRegistrySource::entryFromId(id);
  }
  bool path(Platform::RegistryHandle entry, std::string& result) override {
    if (isNameless(entry)) return false;
    return TreeRegistrySource::path(entry, result);
  }
  bool registryId(Platform::RegistryHandle entry, std::uint64_t& result) override {
    if (isNameless(entry)) return false;
    return TreeRegistrySource::registryId(entry, result);
  }

 private:
  bool isNameless(Platform::RegistryHandle entry) {
    std::string real;
    return TreeRegistrySource::path(entry, real) && FNamelessPaths.count(real) != 0;
  }
};

}  // namespace DevicesTestKit
