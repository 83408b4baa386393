#pragma once

#include "BlockIO/Extent.h"
#include "FileSystems/FileSystemInfo.h"

#include <cstdint>
#include <deque>
#include <iosfwd>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace Log {
class ObjectLogger;
}

namespace FileSystems {

class Component;
class ComponentFAT1XBootSector;
class ComponentFAT12BootSector;
class ComponentFAT16BootSector;
class ComponentFAT32BootSector;
class ComponentExFATBootSector;
class ComponentFAT1XTable;
class ComponentFAT12Table;
class ComponentFAT16Table;
class ComponentFAT32Table;
class ComponentExFATTable;
class ComponentFATDirectory;
class PotentialLayout;

// Candidate layouts by data start sector; equal keys keep their insertion
// order. Owns the layouts.
using PotentialLayoutMap = std::multimap<std::uint64_t, std::unique_ptr<PotentialLayout>>;

// Directories ordered by their first sector, so that everything built from a
// set comes out the same on every run.
struct DirectoryBySector {
  bool operator()(const ComponentFATDirectory* a, const ComponentFATDirectory* b) const;
};
using DirectorySet = std::set<const ComponentFATDirectory*, DirectoryBySector>;

// One hypothesis of a FAT12, FAT16, FAT32 or exFAT file system built from the
// components of the full scan: where cluster 2 lies, the cluster size, an
// estimate of the end, and the boot sector, table and directories that
// support it. Reads no device; borrows its components (the layout analyzer
// owns them and they outlive every layout). Sectors are absolute 512-byte
// sectors; arithmetic is 64-bit and saturates instead of wrapping, so hostile
// counts give refusals, never wrapped positions.
class PotentialLayout {
 public:
  explicit PotentialLayout(const ComponentFAT12BootSector& bootSector);
  explicit PotentialLayout(const ComponentFAT16BootSector& bootSector);
  explicit PotentialLayout(const ComponentFAT32BootSector& bootSector);
  explicit PotentialLayout(const ComponentExFATBootSector& bootSector);
  // rootEntries: the root region between the last copy and the data area.
  PotentialLayout(const ComponentFAT12Table& table, std::uint32_t clusterSize, std::uint32_t rootEntries);
  PotentialLayout(const ComponentFAT16Table& table, std::uint32_t clusterSize, std::uint32_t rootEntries);
  PotentialLayout(const ComponentFAT32Table& table, std::uint32_t clusterSize);
  PotentialLayout(const ComponentExFATTable& table, std::uint32_t clusterSize);
  PotentialLayout(std::uint64_t dataStartSector, std::uint32_t clusterSize, const DirectorySet& directories);

  PotentialLayout(const PotentialLayout&) = delete;
  PotentialLayout& operator=(const PotentialLayout&) = delete;

  // One new layout per boot sector.
  static void addLayout(PotentialLayoutMap& map, const ComponentFAT12BootSector& bootSector);
  static void addLayout(PotentialLayoutMap& map, const ComponentFAT16BootSector& bootSector);
  static void addLayout(PotentialLayoutMap& map, const ComponentFAT32BootSector& bootSector);
  static void addLayout(PotentialLayoutMap& map, const ComponentExFATBootSector& bootSector);
  // The table joins the first layout that takes it, else becomes the table of
  // a fixed set of new candidates (FAT12 20, FAT16 40, FAT32 8, exFAT 17).
  static void addOrUpdateLayout(PotentialLayoutMap& map, const ComponentFAT12Table& table);
  static void addOrUpdateLayout(PotentialLayoutMap& map, const ComponentFAT16Table& table);
  static void addOrUpdateLayout(PotentialLayoutMap& map, const ComponentFAT32Table& table);
  static void addOrUpdateLayout(PotentialLayoutMap& map, const ComponentExFATTable& table);

  // Non-strict: the directory joins every usable layout (isUsableForRecovery)
  // that takes it (data start at most 32 sectors past its first sector). Strict: it joins one, chosen by
  // placeStrictly. Answers whether any layout took it.
  [[nodiscard]] static bool addDirectory(PotentialLayoutMap& map, const ComponentFATDirectory& dir, bool strict);
  // Strict placement of a whole list: each directory joins one layout that
  // takes it. Layouts with a boot sector are asked first; among the layouts
  // of the first class that takes a directory, it joins the one that the most
  // directories fit (those held and those of the list), the nearest data
  // start on a tie. A directory that fits every cluster size (a root
  // directory, a folder at cluster 2) so joins the layout its siblings show.
  // Answers, per directory of the list, whether it was placed.
  static std::vector<bool> placeStrictly(PotentialLayoutMap& map,
                                         const std::deque<const ComponentFATDirectory*>& dirs);
  // Non-strict placement of a whole list, as addDirectory with strict false
  // for each directory in turn: each joins every usable layout that takes it.
  // Answers, per directory of the list, whether any layout took it.
  static std::vector<bool> placeLoosely(PotentialLayoutMap& map,
                                        const std::deque<const ComponentFATDirectory*>& dirs);

  // Two directories that name their own first cluster fix the cluster size
  // (1024 to 65536 bytes) and the data start. clusterSize is written once the
  // distance divides, also when the size is then refused.
  [[nodiscard]] static bool clusterGeometryFromDirectories(const ComponentFATDirectory& a, const ComponentFATDirectory& b,
                                             std::uint64_t& dataStartSector, std::uint32_t& clusterSize);
  // The data start that a directory naming its own cluster gives for one
  // cluster size; false when it names none, a cluster below 2, or the data
  // start would lie before sector 0.
  [[nodiscard]] static bool dataStartFromDirectory(const ComponentFATDirectory& dir, std::uint32_t clusterSize,
                                     std::uint64_t& dataStartSector);
  static void createLayoutFromDirs(PotentialLayoutMap& map, std::uint64_t dataStartSector,
                                   std::uint32_t clusterSize, const DirectorySet& directories);

  std::uint64_t dataStartSector() const { return FDataStartSector; }
  std::uint32_t clusterSize() const { return FClusterSize; }
  EFileSystem fileSystem() const { return FFileSystem; }
  std::uint64_t maxEndOfFS() const { return FMaxEndOfFS; }
  std::uint64_t minEndOfFS() const { return FMinEndOfFS; }
  float score() const { return FScore; }
  bool hasBootSector() const { return FBootSectorComponent != nullptr; }
  bool hasTable() const { return FFATTableComponent != nullptr; }
  const std::vector<const ComponentFATDirectory*>& directories() const { return FDirectories; }

  bool isUsableForRecovery() const { return !FDirectories.empty() || FBootSectorComponent != nullptr; }

  // True when the table was taken as this layout's table.
  [[nodiscard]] bool addComponent(const ComponentFAT12Table& table);
  [[nodiscard]] bool addComponent(const ComponentFAT16Table& table);
  [[nodiscard]] bool addComponent(const ComponentFAT32Table& table);
  [[nodiscard]] bool addComponent(const ComponentExFATTable& table);

  // Whether the directory fits this layout's geometry; no side effect.
  bool fitsDirectory(const ComponentFATDirectory& dir, bool strict) const;
  // fitsDirectory, then appends it. exFAT and unknown layouts take none.
  [[nodiscard]] bool addDirectory(const ComponentFATDirectory& dir, bool strict);

  // 0.5 without boot sector, 0.8 without table; a layout without boot sector
  // scores its directories as (n + 1) / 9 up to eight, so more evidence never
  // lowers it.
  void computeScore();
  // info must be default-constructed. False for a layout without kind or
  // cluster size and for exFAT (there is no exFAT directory evidence).
  [[nodiscard]] bool toFileSystemInfo(FileSystemInfo& info);
  // Adds the directories that lie in [FirstSector, EndSector) to info.SR,
  // relative to FirstSector.
  void addDirectoryExtents(FileSystemInfo& info) const;

  void debugLog() const;
  void log(Log::ObjectLogger& logger) const;

 private:
  // What the layout reads of its boot sector; positions and counts in the
  // file system's own sectors of BytesPerSector bytes.
  struct BootSectorFacts {
    std::uint32_t Type = 0;
    std::uint64_t First = 0;
    std::uint32_t BytesPerSector = 0;
    std::uint32_t FATCount = 0;
    std::uint32_t FATSectorCount = 0;
    std::uint32_t FATBeginSector = 0;
    std::uint32_t RootDirBeginSector = 0;
    std::uint32_t RootDirSectorCount = 0;
  };
  struct TableFacts {
    std::uint32_t Type = 0;
    Utils::Extent Range;
    std::uint32_t SectorsPerFAT = 0;
    std::uint32_t FATCount = 0;
  };

  void reset();
  void initFromFAT1XBootSector(const ComponentFAT1XBootSector& bootSector, EFileSystem kind);
  void initFromFAT1XTable(const ComponentFAT1XTable& table, EFileSystem kind, std::uint32_t clusterSize,
                          std::uint32_t rootEntries);
  void initFromFAT32XTable(const Component& table, std::uint32_t sectorsPerFAT, EFileSystem kind,
                           std::uint32_t clusterSize);
  [[nodiscard]] bool takeTable(const Component& table, const TableFacts& facts, EFileSystem kind, std::uint64_t maxClusterSize);
  bool fitsFAT1XDirectory(const ComponentFATDirectory& dir, bool strict) const;
  bool fitsFAT32Directory(const ComponentFATDirectory& dir, bool strict) const;
  // Sector of cluster n, or false for a cluster below 2 or past the 64-bit space.
  bool clusterSector(std::uint32_t cluster, std::uint64_t& sector) const;

  static void insert(PotentialLayoutMap& map, std::unique_ptr<PotentialLayout> layout);

  EFileSystem FFileSystem = fsUnknown;
  std::uint64_t FDataStartSector = 0;
  std::uint32_t FClusterSize = 0;
  std::uint64_t FMaxEndOfFS = 0;
  std::uint64_t FMinEndOfFS = 0;
  // A vector, not a deque: an empty deque allocates over 500 bytes, and a
  // level-2 analysis holds a layout per table candidate, most without a
  // directory.
  std::vector<const ComponentFATDirectory*> FDirectories;
  const Component* FFATTableComponent = nullptr;
  const Component* FBootSectorComponent = nullptr;
  Utils::Extent FPartitionSectorExtent;
  float FScore = 0.0f;
  BootSectorFacts FBoot;
  TableFacts FTable;
};

// "FS 2 DataStart 1032 ClusterSize 2048 FATTable present ..." (not used by the log).
std::ostream& operator<<(std::ostream& stream, const PotentialLayout& layout);

}  // namespace FileSystems
