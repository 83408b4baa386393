#pragma once

#include "BlockIO/CacheMemoryLimit.h"
#include "ContentAnalysis/RecognizedFile.h"
#include "FileSystems/Analyzers/FirstVolumeCluster.h"
#include "Engine/NamedFileFilter.h"
#include "Engine/OutputBound.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace DeviceUtils {
class BlockReaderCacheNew;
}
namespace FileSystems {
struct FileSystemInfo;
class VolumeAnalyzer;
class VolumeObject;
}
namespace Utils {
class BadSectorMap;
}

namespace VX {

class MergedScan;
struct NamedFileContent;

// What a scan is asked to do: the engine's options (Korvex's setters, which
// refuse while a scan runs). The engine keeps the record the next scan is
// built from; each scan takes a copy as it begins and may settle it further
// (the range's end, the merged scan's reassembly unit) for itself alone.
// Reassembly's switch, the I/O limit and the file types are not here: they
// may change while a scan runs.
struct ScanSettings {
  // 0: the content scan (merged with the file systems' names when
  // FMergedScan); else the file-system scan.
  std::uint32_t FScanMode = 0;
  bool FMergedScan = false;
  // A merged scan offers only the named files the type choice asks for.
  bool FNamedFileFilter = false;
  bool FContentOverlapping = true;
  bool FDeletedFilesOnly = false;
  std::uint32_t FLayoutAnalysisLevel = 1;
  std::uint32_t FVolumeAnalysisLevel = 0;
  bool FFullLayoutSearchWhenNeeded = false;
  std::uint32_t FFullLayoutSearchSeconds = 600;
  std::uint32_t FCacheMemoryLimit = DeviceUtils::defaultCacheMemoryLimit;
  // Bytes, a power of two; anything else: from the device.
  std::uint32_t FReassemblyUnit = 0;
  std::uint32_t FScanThreads = 0;  // 0: one per processor
  // The scan range (all 0: the whole device) and the sector offsets; both
  // hold for one scan only.
  std::uint32_t FVirtualBlockSize = 0;
  std::uint64_t FNativeBeginBlock = 0;
  std::uint64_t FNativeEndBlock = 0;
  std::uint32_t FSectorBeginOffset = 0;
  std::uint32_t FSectorEndOffset = 1;

  bool scanRangeSet() const { return FVirtualBlockSize != 0 || FNativeBeginBlock != 0 || FNativeEndBlock != 0; }
};

// The state of one run of the scan, made as it begins and gone when it
// returns, so nothing of one run reaches the next. Thread: the scan's, and
// the read cache's reports on the scan or the writer thread while it runs.
class Scan {
 public:
  explicit Scan(const ScanSettings& settings);
  ~Scan();
  Scan(const Scan&) = delete;
  Scan& operator=(const Scan&) = delete;

  // The cache a file-system scan or pass takes: the limit, but no more than
  // it can use.
  std::uint32_t fileSystemCacheLimit(const DeviceUtils::BlockReaderCacheNew& cache) const;
  // The threads the content scan uses (see Korvex::setScanThreads).
  std::uint32_t threadCount() const;
  // The file's data as device byte ranges, in file order, cut to its size,
  // its file system and the device; answers their total length.
  // The plan the writer follows for a named file whose data is not just its
  // extents (resident, sparse, compressed); null when the extents say it all.
  std::shared_ptr<const NamedFileContent> namedContent(const FileSystems::FileSystemInfo& fileSystem,
                                                       const FileSystems::VolumeObject& file) const;
  std::uint64_t recoverableExtents(const FileSystems::FileSystemInfo& fileSystem, const FileSystems::VolumeObject& file,
                                   std::vector<std::pair<std::uint64_t, std::uint64_t>>& extents) const;
  // Reassembly steps by each volume's cluster size, which its own look at
  // the device's first sectors misses when a boot sector is lost: the
  // volumes found know it (unless a unit was asked for).
  void takeClusterUnit(FileSystems::VolumeAnalyzer& volumes);

  ScanSettings FSettings;
  // The volumes the merged scan found, with their cluster sizes; empty:
  // reassembly looks at the device's own tables.
  std::vector<FileSystems::VolumeCluster> FVolumeClusters;
  // Device byte offset of the first byte the scan's cache delivers.
  std::uint64_t FBaseOffset = 0;
  // Bytes of the view before the block the current analysis began at (it
  // begins again behind unreadable data).
  std::uint64_t FAnalysisBase = 0;
  // Bytes of the scan's view that lie on the device (a partial last block
  // ends there): extents are clipped to it.
  std::uint64_t FViewSize = 0;
  // Bytes of the files the writer thread has completed.
  std::uint64_t FCompletedBytes = 0;
  // What the scan's files write against its bound.
  OutputBudget FOutputBudget;
  // The scan's bad sectors, found by the reader under its cache: each is
  // told once, before the read completion of the chunk that held it.
  std::shared_ptr<Utils::BadSectorMap> FBadSectors;
  // The merged scan's choice among named files; unset when every named
  // file is offered.
  std::optional<NamedFileFilter> FNamedFiles;
  // The merged scan's named files and what the content scan found among
  // them; null in any other scan.
  std::unique_ptr<MergedScan> FMerge;
  // Refilled for every found file; a member because building one costs an
  // allocation, and the analysis is asked for files after every block.
  ContentRecognition::RecognizedFile FRecognizedFile;
};

}  // namespace VX
