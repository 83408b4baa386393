#pragma once

#include "BlockIO/Extent.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

namespace Log {
class ObjectLogger;
}

namespace FileSystems {

enum EComponentType : std::uint32_t {
  ctFAT12BootSector = 1,
  ctFAT16BootSector = 2,
  ctFAT32BootSector = 3,
  ctFAT32BootSectorCopy = 4,
  ctExFATBootSector = 6,
  ctExFATBootSectorCopy = 7,
  ctFAT12Table = 9,
  ctFAT16Table = 10,
  ctFAT32Table = 11,
  ctExFATTable = 12,
  ctFATDirectory = 13,
  ctMasterBootRecord = 14,
  ctExtendedBootRecord = 15,
};

// One on-disk structure that a sector analyzer recognised: its sectors
// (absolute 512-byte sectors of the analysed view), its type code and the
// components that belong to it (a boot sector's backup, an MBR's EBRs), which
// it owns. Performs no I/O and, once handed over, changes only through
// detachRelatedComponent. Used on the layout-analysis thread only.
class Component {
 public:
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  // True when no other structure can lie in these sectors (the full scan skips
  // them for every analyzer); only allocation tables answer false.
  virtual bool ownsSectors() const { return true; }
  // One line, no line end.
  virtual void print(std::ostream& stream) const = 0;
  virtual void log(Log::ObjectLogger& logger) const = 0;

  std::uint32_t type() const { return FType; }
  const Utils::Extent& sectorRange() const { return FSectorRange; }

  // Appends the component to the end of the list and owns it from then on.
  void addRelatedComponent(std::unique_ptr<Component> component);
  unsigned relatedComponentCount() const { return static_cast<unsigned>(FRelated.size()); }
  // Removes entry index (the others keep their order) and hands it to the
  // caller; throws std::out_of_range for an index at or past the count.
  std::unique_ptr<Component> detachRelatedComponent(unsigned index);

 protected:
  explicit Component(std::uint32_t type) : FType(type) {}
  // The one sector [sector, sector + 1).
  void setSingleSector(std::uint64_t sector);
  void setSectorRange(const Utils::Extent& range) { FSectorRange = range; }

 private:
  Utils::Extent FSectorRange;
  std::uint32_t FType;
  std::vector<std::unique_ptr<Component>> FRelated;
};

std::ostream& operator<<(std::ostream& stream, const Component& component);

}  // namespace FileSystems
