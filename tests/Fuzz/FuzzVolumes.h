#pragma once

// Shared by the fuzz targets that read a volume's tree: a damaged volume may
// give a short or empty tree, never a loop, a child that names another
// parent, or resident bytes past the file's size.

#include "FileSystems/Volume/VolumeObject.h"

#include <set>
#include <vector>

namespace FuzzKit {

// Any depth: walked with a stack of its own, each directory met once.
inline void walkVolumeTree(const FileSystems::VolumeObject* top) {
  std::vector<const FileSystems::VolumeObject*> pending{top};
  std::set<const FileSystems::VolumeObject*> seen;
  while (!pending.empty()) {
    const FileSystems::VolumeObject* dir = pending.back();
    pending.pop_back();
    if (dir == nullptr || !seen.insert(dir).second) __builtin_trap();
    for (unsigned i = 0; i < dir->childCount(); ++i) {
      const FileSystems::VolumeObject* child = dir->child(i);
      if (child->parent() != dir) __builtin_trap();
      if (child->isResident() && child->residentData().size() > child->size()) __builtin_trap();
      if (child->isDirectory()) pending.push_back(child);
    }
  }
}

}  // namespace FuzzKit
