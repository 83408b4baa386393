#pragma once

#include <map>

namespace FileSystems {

class VolumeObjectImpl;

// The folders a volume scan has hung under other folders so far, kept as a
// forest so that "would this graft close a loop?" stays linear however deep
// the folders nest: each tree's top is found with the path halved on every
// look-up.
class GraftForest {
 public:
  // Whether hanging `found` (a tree's top) under `container` closes a loop.
  [[nodiscard]] bool closesLoop(const VolumeObjectImpl* found, const VolumeObjectImpl* container) {
    return container != nullptr && topOf(container) == found;
  }
  // Records that `found` (a tree's top, as every folder not yet grafted is)
  // now hangs in `container`.
  void graft(const VolumeObjectImpl* found, const VolumeObjectImpl* container) {
    if (container != nullptr) FGraftedUnder[found] = topOf(container);
  }

 private:
  const VolumeObjectImpl* topOf(const VolumeObjectImpl* directory) {
    for (auto up = FGraftedUnder.find(directory); up != FGraftedUnder.end() && up->second != directory;
         up = FGraftedUnder.find(directory)) {
      const auto above = FGraftedUnder.find(up->second);
      if (above != FGraftedUnder.end()) up->second = above->second;
      directory = up->second;
    }
    return directory;
  }

  std::map<const VolumeObjectImpl*, const VolumeObjectImpl*> FGraftedUnder;
};

}  // namespace FileSystems
