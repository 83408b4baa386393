#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "linux/RegistryValue.h"

namespace Platform {

// One entry of an in-memory registry. `classChain` holds the entry's own class
// first, then the classes it derives from.
struct RegistryEntry {
  std::string name;
  std::vector<std::string> classChain;
  std::string path;
  std::uint64_t id = 0;
  RegistryProperties properties;
  std::vector<std::size_t> parents;  // the first is the one a path goes through
  std::vector<std::size_t> children;
};

// A registry snapshot: entries in creation order, the root at index 0 (path
// "IOService:/"). An entry's path is its parent's path and its name, so names
// must be unique among siblings; its identifier is derived from the path and
// therefore the same in every snapshot that has the same entry.
class RegistryTree {
 public:
  static constexpr std::size_t kRoot = 0;
  static constexpr const char* kPlanePrefix = "IOService:";

  RegistryTree();

  // Appends a child of `parent`; answers its index.
  std::size_t add(std::size_t parent, const std::string& name, std::vector<std::string> classChain,
                  RegistryProperties properties = {});
  // A further parent link (an entry reachable from two places).
  void addParent(std::size_t child, std::size_t parent);

  std::size_t size() const { return FEntries.size(); }
  const RegistryEntry& entry(std::size_t index) const { return FEntries.at(index); }
  std::optional<std::size_t> findPath(const std::string& path) const;
  std::optional<std::size_t> findId(std::uint64_t id) const;
  // Depth-first in child order from the root: the registry's own order.
  std::vector<std::size_t> entriesInOrder() const;

 private:
  std::uint64_t freeIdFor(const std::string& path) const;

  std::vector<RegistryEntry> FEntries;
  std::unordered_map<std::string, std::size_t> FByPath;
  std::unordered_map<std::uint64_t, std::size_t> FById;
};

}  // namespace Platform
