#pragma once

#include "FileSystems/Analyzers/BootSectorRecords.h"
#include "FileSystems/Analyzers/ComponentFATFamilyBootSector.h"

namespace FileSystems {

// An exFAT main boot sector (type 6) or its backup (type 7). Nothing is
// computed from the fields but the cluster size.
class ComponentExFATBootSector : public ComponentFATFamilyBootSector {
 public:
  ComponentExFATBootSector(std::uint64_t sector, const ExFATBootSector& bootSector, bool copy);

  std::uint32_t rootDirBeginClusterIndex() const { return FRootDirClusterIndex; }

 protected:
  void logOwnFields(Log::ObjectLogger& logger) const override;

 private:
  std::uint32_t FRootDirClusterIndex;
  std::uint32_t FBootSectorCopySectorIndex;
};

}  // namespace FileSystems
