#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "linux/RegistrySource.h"
#include "linux/RegistryTree.h"

namespace Platform {

// A registry source over in-memory snapshots. Each handle keeps the snapshot
// it was taken from, so replacing the snapshot never invalidates handles in
// use; lookups by path, identifier or class see the newest snapshot.
class TreeRegistrySource : public RegistrySource {
 public:
  explicit TreeRegistrySource(std::shared_ptr<const RegistryTree> tree = std::make_shared<RegistryTree>());

  void setTree(std::shared_ptr<const RegistryTree> tree);
  std::shared_ptr<const RegistryTree> tree() const;
  // Handles given out and not yet released (a leak check for tests).
  std::size_t liveHandles() const;

  RegistryHandle entryFromPath(const std::string& path) override;
  RegistryHandle entryFromId(std::uint64_t id) override;
  bool path(RegistryHandle entry, std::string& result) override;
  bool registryId(RegistryHandle entry, std::uint64_t& result) override;
  bool nameInPlane(RegistryHandle entry, std::string& result) override;
  bool className(RegistryHandle entry, std::string& result) override;
  int retainCount(RegistryHandle entry) override;
  bool properties(RegistryHandle entry, RegistryProperties& result) override;
  bool parentIterator(RegistryHandle entry, RegistryHandle& iterator) override;
  bool childIterator(RegistryHandle entry, RegistryHandle& iterator) override;
  bool matchingServices(const std::string& className, RegistryHandle& iterator) override;
  RegistryHandle next(RegistryHandle iterator) override;
  void retain(RegistryHandle handle) override;
  void release(RegistryHandle handle) override;

  // Sizes of the buffers the registry writes texts into, terminator included.
  static constexpr std::size_t kPathBuffer = 512;
  static constexpr std::size_t kNameBuffer = 128;

 protected:
  // Called by matchingServices before it looks: a live source rereads the
  // system here.
  virtual void beforeMatching() {}

 private:
  struct Slot {
    std::shared_ptr<const RegistryTree> tree;
    bool iterator = false;
    std::size_t index = 0;             // the entry
    std::vector<std::size_t> items;    // an iteration's entries
    std::size_t position = 0;
    int references = 1;
  };

  RegistryHandle addSlot(Slot slot);
  // The entry behind a handle, or null for 0, an unknown handle or an iteration.
  const RegistryEntry* entryOf(RegistryHandle handle) const;
  bool iterate(RegistryHandle entry, bool parents, RegistryHandle& iterator);

  mutable std::mutex FLock;
  std::shared_ptr<const RegistryTree> FTree;
  std::unordered_map<RegistryHandle, Slot> FSlots;
  RegistryHandle FNextHandle = 1;
};

}  // namespace Platform
