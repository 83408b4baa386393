#include "linux/TreeRegistrySource.h"

#include <algorithm>

namespace Platform {

TreeRegistrySource::TreeRegistrySource(std::shared_ptr<const RegistryTree> tree) : FTree(std::move(tree)) {
  if (!FTree) FTree = std::make_shared<RegistryTree>();
}

void TreeRegistrySource::setTree(std::shared_ptr<const RegistryTree> tree) {
  std::lock_guard<std::mutex> lock(FLock);
  FTree = tree ? std::move(tree) : std::make_shared<RegistryTree>();
}

std::shared_ptr<const RegistryTree> TreeRegistrySource::tree() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FTree;
}

std::size_t TreeRegistrySource::liveHandles() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FSlots.size();
}

RegistryHandle TreeRegistrySource::addSlot(Slot slot) {
  // Handle numbers are not reused while the source lives (0 is never given).
  while (FNextHandle == 0 || FSlots.count(FNextHandle) != 0) ++FNextHandle;
  const RegistryHandle handle = FNextHandle++;
  FSlots.emplace(handle, std::move(slot));
  return handle;
}

const RegistryEntry* TreeRegistrySource::entryOf(RegistryHandle handle) const {
  const auto found = FSlots.find(handle);
  if (found == FSlots.end() || found->second.iterator) return nullptr;
  return &found->second.tree->entry(found->second.index);
}

RegistryHandle TreeRegistrySource::entryFromPath(const std::string& path) {
  std::lock_guard<std::mutex> lock(FLock);
  const auto index = FTree->findPath(path);
  if (!index) return 0;
  return addSlot(Slot{FTree, false, *index, {}, 0, 1});
}

RegistryHandle TreeRegistrySource::entryFromId(std::uint64_t id) {
  std::lock_guard<std::mutex> lock(FLock);
  const auto index = FTree->findId(id);
  if (!index) return 0;
  return addSlot(Slot{FTree, false, *index, {}, 0, 1});
}

bool TreeRegistrySource::path(RegistryHandle entry, std::string& result) {
  std::lock_guard<std::mutex> lock(FLock);
  const RegistryEntry* e = entryOf(entry);
  if (e == nullptr || e->path.empty() || e->path.size() >= kPathBuffer) return false;
  result = e->path;
  return true;
}

bool TreeRegistrySource::registryId(RegistryHandle entry, std::uint64_t& result) {
  std::lock_guard<std::mutex> lock(FLock);
  const RegistryEntry* e = entryOf(entry);
  if (e == nullptr) return false;
  result = e->id;
  return true;
}

bool TreeRegistrySource::nameInPlane(RegistryHandle entry, std::string& result) {
  std::lock_guard<std::mutex> lock(FLock);
  const RegistryEntry* e = entryOf(entry);
  if (e == nullptr || e->name.size() >= kNameBuffer) return false;
  result = e->name;
  return true;
}

bool TreeRegistrySource::className(RegistryHandle entry, std::string& result) {
  std::lock_guard<std::mutex> lock(FLock);
  const RegistryEntry* e = entryOf(entry);
  if (e == nullptr || e->classChain.empty() || e->classChain.front().size() >= kNameBuffer) return false;
  result = e->classChain.front();
  return true;
}

int TreeRegistrySource::retainCount(RegistryHandle entry) {
  std::lock_guard<std::mutex> lock(FLock);
  const auto found = FSlots.find(entry);
  return found == FSlots.end() ? 0 : found->second.references;
}

bool TreeRegistrySource::properties(RegistryHandle entry, RegistryProperties& result) {
  std::lock_guard<std::mutex> lock(FLock);
  const RegistryEntry* e = entryOf(entry);
  if (e == nullptr) return false;
  result = e->properties;
  return true;
}

bool TreeRegistrySource::iterate(RegistryHandle entry, bool parents, RegistryHandle& iterator) {
  std::lock_guard<std::mutex> lock(FLock);
  const auto found = FSlots.find(entry);
  if (found == FSlots.end() || found->second.iterator) return false;
  const Slot& owner = found->second;
  const RegistryEntry& e = owner.tree->entry(owner.index);
  iterator = addSlot(Slot{owner.tree, true, 0, parents ? e.parents : e.children, 0, 1});
  return true;
}

bool TreeRegistrySource::parentIterator(RegistryHandle entry, RegistryHandle& iterator) {
  return iterate(entry, true, iterator);
}

bool TreeRegistrySource::childIterator(RegistryHandle entry, RegistryHandle& iterator) {
  return iterate(entry, false, iterator);
}

bool TreeRegistrySource::matchingServices(const std::string& className, RegistryHandle& iterator) {
  beforeMatching();
  std::lock_guard<std::mutex> lock(FLock);
  std::vector<std::size_t> items;
  for (const std::size_t index : FTree->entriesInOrder()) {
    const auto& chain = FTree->entry(index).classChain;
    if (std::find(chain.begin(), chain.end(), className) != chain.end()) items.push_back(index);
  }
  iterator = addSlot(Slot{FTree, true, 0, std::move(items), 0, 1});
  return true;
}

RegistryHandle TreeRegistrySource::next(RegistryHandle iterator) {
  std::lock_guard<std::mutex> lock(FLock);
  const auto found = FSlots.find(iterator);
  if (found == FSlots.end() || !found->second.iterator) return 0;
  Slot& it = found->second;
  if (it.position >= it.items.size()) return 0;
  const std::size_t index = it.items[it.position++];
  return addSlot(Slot{it.tree, false, index, {}, 0, 1});
}

void TreeRegistrySource::retain(RegistryHandle handle) {
  std::lock_guard<std::mutex> lock(FLock);
  const auto found = FSlots.find(handle);
  if (found != FSlots.end()) ++found->second.references;
}

void TreeRegistrySource::release(RegistryHandle handle) {
  std::lock_guard<std::mutex> lock(FLock);
  const auto found = FSlots.find(handle);
  if (found != FSlots.end() && --found->second.references <= 0) FSlots.erase(found);
}

}  // namespace Platform
