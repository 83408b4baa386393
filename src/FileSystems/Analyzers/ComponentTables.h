#pragma once

#include "FileSystems/Analyzers/Component.h"
#include "FileSystems/FATDirectoryEntry.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace FileSystems {

// A FAT12 or FAT16 allocation table: the copies found one after another, each
// the entries of one copy (FAT12 already one entry per 16-bit value). The
// sector range runs from the first copy's first sector over all copies; one
// copy's length follows from the first copy's entry count alone.
class ComponentFAT1XTable : public Component {
 public:
  // Takes the entries over (entries is left empty) and stretches the range.
  void addTable(std::vector<std::uint16_t>& entries);
  unsigned fatCount() const { return static_cast<unsigned>(FTables.size()); }
  // 0 when no copy is held.
  std::uint32_t sectorsPerFAT() const;
  const std::vector<std::uint16_t>& table(unsigned index) const { return *FTables.at(index); }

  // Table sectors are still offered to the other analyzers.
  bool ownsSectors() const override { return false; }
  void print(std::ostream& stream) const override;
  void log(Log::ObjectLogger& logger) const override;

 protected:
  ComponentFAT1XTable(std::uint32_t type, const char* tag, std::uint64_t firstSector);
  // 512-byte sectors that one copy of `entries` entries takes.
  virtual std::uint64_t sectorsForEntries(std::uint64_t entries) const = 0;

 private:
  const char* FTag;
  std::uint64_t FFirstSector;
  std::vector<std::unique_ptr<std::vector<std::uint16_t>>> FTables;
};

class ComponentFAT12Table : public ComponentFAT1XTable {
 public:
  explicit ComponentFAT12Table(std::uint64_t firstSector)
      : ComponentFAT1XTable(ctFAT12Table, "FAT12Table ", firstSector) {}

 protected:
  // 1.5 bytes an entry, taken up to whole sectors.
  std::uint64_t sectorsForEntries(std::uint64_t entries) const override { return (entries * 12 / 8 + 511) / 512; }
};

class ComponentFAT16Table : public ComponentFAT1XTable {
 public:
  explicit ComponentFAT16Table(std::uint64_t firstSector)
      : ComponentFAT1XTable(ctFAT16Table, "FAT16Table ", firstSector) {}

 protected:
  std::uint64_t sectorsForEntries(std::uint64_t entries) const override { return (entries * 2 + 511) / 512; }
};

// A FAT32 or exFAT allocation table: its length in 512-byte sectors and the
// number of copies found. Range: [first, first + sectorsPerFAT × copies),
// the product in 32 bits.
class ComponentFAT32XTable : public Component {
 public:
  std::uint32_t sectorsPerFAT() const { return FSectorsPerFAT; }

  bool ownsSectors() const override { return false; }
  void print(std::ostream& stream) const override;
  void log(Log::ObjectLogger& logger) const override;

 protected:
  ComponentFAT32XTable(std::uint32_t type, const char* tag, std::uint64_t firstSector, std::uint32_t sectorsPerFAT,
                       std::uint32_t fatCount);
  std::uint32_t copies() const { return FFATCount; }

 private:
  const char* FTag;
  std::uint32_t FSectorsPerFAT;
  std::uint32_t FFATCount;
};

class ComponentFAT32Table : public ComponentFAT32XTable {
 public:
  ComponentFAT32Table(std::uint64_t firstSector, std::uint32_t sectorsPerFAT, std::uint32_t fatCount)
      : ComponentFAT32XTable(ctFAT32Table, "FAT32Table ", firstSector, sectorsPerFAT, fatCount) {}
  std::uint32_t fatCount() const { return copies(); }
};

class ComponentExFATTable : public ComponentFAT32XTable {
 public:
  ComponentExFATTable(std::uint64_t firstSector, std::uint32_t sectorsPerFAT, std::uint32_t fatCount)
      : ComponentFAT32XTable(ctExFATTable, "ExFATTable ", firstSector, sectorsPerFAT, fatCount) {}
};

// A run of FAT directory sectors: the directory sectors found and the empty
// sectors after them that the run still claims, what its first sector says
// about the directory, and its entries in sector order.
class ComponentFATDirectory : public Component {
 public:
  // `entries` is left empty. The entries themselves are not kept: nothing
  // reads them once the run is measured, and the full layout analysis of a
  // card whose every cluster looks like a directory holds a component per
  // run (1 GiB of them kept 1.3 GB of entries).
  ComponentFATDirectory(std::uint64_t firstSector, std::uint32_t validSectorCount, std::uint32_t zeroSectorCount,
                        std::vector<FATDirectoryEntry>& entries, bool containsFirstSector,
                        std::uint32_t selfReferenceClusterIndex, bool rootDirectory, std::uint32_t highClusterIndex,
                        std::uint32_t highClusterFileSize);

  std::uint32_t validSectorCount() const { return FValidSectorCount; }
  std::uint32_t zeroSectorCount() const { return FZeroSectorCount; }
  std::uint32_t selfReferenceClusterIndex() const { return FSelfReferenceClusterIndex; }
  std::uint32_t highClusterIndex() const { return FHighClusterIndex; }
  std::uint32_t highClusterFileSize() const { return FHighClusterFileSize; }
  bool containsFirstSector() const { return FContainsFirstSector; }
  bool isRootDirectory() const { return FRootDirectory; }

  void print(std::ostream& stream) const override;
  void log(Log::ObjectLogger& logger) const override;

 private:
  std::uint32_t FValidSectorCount;
  std::uint32_t FZeroSectorCount;
  std::uint32_t FSelfReferenceClusterIndex;
  std::uint32_t FHighClusterIndex;
  std::uint32_t FHighClusterFileSize;
  bool FContainsFirstSector;
  bool FRootDirectory;
};

}  // namespace FileSystems
