#include "linux/RegistryTree.h"

#include <stdexcept>

namespace Platform {

namespace {

// FNV-1a: a stable number per path, so an entry keeps its identifier from one
// snapshot to the next.
std::uint64_t hashPath(const std::string& path) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const unsigned char c : path) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

}  // namespace

RegistryTree::RegistryTree() {
  RegistryEntry root;
  root.name = "Root";
  root.classChain = {"IORegistryEntry"};
  root.path = std::string(kPlanePrefix) + "/";
  root.id = freeIdFor(root.path);
  FByPath.emplace(root.path, 0);
  FById.emplace(root.id, 0);
  FEntries.push_back(std::move(root));
}

std::uint64_t RegistryTree::freeIdFor(const std::string& path) const {
  std::uint64_t id = hashPath(path);
  // 0 means "no identifier"; a collision takes the next free number.
  while (id == 0 || FById.count(id) != 0) ++id;
  return id;
}

std::size_t RegistryTree::add(std::size_t parent, const std::string& name, std::vector<std::string> classChain,
                              RegistryProperties properties) {
  if (parent >= FEntries.size()) throw std::out_of_range("RegistryTree::add: no such parent");
  RegistryEntry entry;
  entry.name = name;
  entry.classChain = std::move(classChain);
  const std::string& parentPath = FEntries[parent].path;
  entry.path = parentPath.back() == '/' ? parentPath + name : parentPath + "/" + name;
  if (FByPath.count(entry.path) != 0) throw std::invalid_argument("RegistryTree::add: duplicate path " + entry.path);
  entry.id = freeIdFor(entry.path);
  entry.properties = std::move(properties);
  entry.parents.push_back(parent);
  const std::size_t index = FEntries.size();
  FByPath.emplace(entry.path, index);
  FById.emplace(entry.id, index);
  FEntries.push_back(std::move(entry));
  FEntries[parent].children.push_back(index);
  return index;
}

void RegistryTree::addParent(std::size_t child, std::size_t parent) {
  if (child >= FEntries.size() || parent >= FEntries.size())
    throw std::out_of_range("RegistryTree::addParent: no such entry");
  FEntries[child].parents.push_back(parent);
  FEntries[parent].children.push_back(child);
}

std::optional<std::size_t> RegistryTree::findPath(const std::string& path) const {
  const auto found = FByPath.find(path);
  if (found == FByPath.end()) return std::nullopt;
  return found->second;
}

std::optional<std::size_t> RegistryTree::findId(std::uint64_t id) const {
  const auto found = FById.find(id);
  if (found == FById.end()) return std::nullopt;
  return found->second;
}

std::vector<std::size_t> RegistryTree::entriesInOrder() const {
  std::vector<std::size_t> order;
  std::vector<bool> seen(FEntries.size(), false);
  std::vector<std::size_t> stack{kRoot};
  // An entry with two parents is listed once, where it is first reached.
  while (!stack.empty()) {
    const std::size_t index = stack.back();
    stack.pop_back();
    if (seen[index]) continue;
    seen[index] = true;
    order.push_back(index);
    const auto& children = FEntries[index].children;
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
  }
  return order;
}

}  // namespace Platform
