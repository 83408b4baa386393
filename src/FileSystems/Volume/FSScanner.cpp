#include "FileSystems/Volume/FSScanner.h"

#include "Foundation/SaturatingMath.h"

#include <algorithm>
#include <limits>

namespace FileSystems {

namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

using Utils::satAdd;
using Utils::satMul;

}  // namespace

FSScanner::FSScanner(const VolumeAnalyzerOptions& options, Utils::DataView& fileSystemView, const FileSystemInfo& info)
    : Utils::DataViewDelegate(fileSystemView), FOptions(options), FFileSystemInfo(info) {}

FSScanner::~FSScanner() = default;

std::uint64_t FSScanner::sectorCount() const {
  return FFileSystemInfo.EndSector > FFileSystemInfo.FirstSector ? FFileSystemInfo.EndSector - FFileSystemInfo.FirstSector
                                                                 : 0;
}

bool FSScanner::hasUsableGeometry() const {
  const std::uint32_t clusterSize = FFileSystemInfo.BlockSize;
  return clusterSize >= 512 && clusterSize % 512 == 0 && FFileSystemInfo.FirstSector < FFileSystemInfo.EndSector;
}

Utils::ExtentSet FSScanner::seedScanArea(const Utils::Extent& rootArea) const {
  Utils::ExtentSet area;
  // Option 1 alone would scan nothing where SR is empty (exFAT, the targeted
  // layout analysis): SR comes on top of what the other options give.
  if (option(vaoSectorSet)) area = FFileSystemInfo.SR;
  if (option(vaoDataArea)) area.insert(Utils::Extent(FFileSystemInfo.RelativeDataSector, sectorCount()));
  else area.insert(rootArea);
  return area;
}

std::optional<std::uint64_t> FSScanner::clusterToSector(std::uint64_t cluster) const {
  if (cluster < 2 || cluster > satAdd(FFileSystemInfo.BlockCount, 2)) return std::nullopt;
  const std::uint64_t sector = satAdd(FFileSystemInfo.RelativeDataSector, satMul(cluster - 2, FSectorsPerCluster));
  if (sector == kMax) return std::nullopt;
  return sector;
}

std::optional<std::uint32_t> FSScanner::sectorToCluster(std::uint64_t sector) const {
  const std::uint64_t data = FFileSystemInfo.RelativeDataSector;
  if (sector < data || FSectorsPerCluster == 0 || (sector - data) % FSectorsPerCluster != 0) return std::nullopt;
  const std::uint64_t cluster = (sector - data) / FSectorsPerCluster + 2;
  if (cluster > satAdd(FFileSystemInfo.BlockCount, 2) || cluster > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<std::uint32_t>(cluster);
}

std::uint64_t FSScanner::heapEnd() const {
  return std::min(satAdd(FFileSystemInfo.RelativeDataSector, satMul(FFileSystemInfo.BlockCount, FSectorsPerCluster)),
                  sectorCount());
}

void FSScanner::scanDirectory(std::uint64_t) {}

void FSScanner::scanPendingDirectories(std::uint64_t s) {
  for (;;) {
    if (FPendingSectors.empty()) {
      FEndOfScannedArea = sectorCount();
      return;
    }
    const std::uint64_t next = FPendingSectors.front().begin();
    if (s < next) {
      FEndOfScannedArea = std::max(FEndOfScannedArea, next);
      return;
    }
    const auto scanned = FScannedSectors.next_or_containing(next);
    if (scanned != FScannedSectors.end() && scanned->begin() <= next) {
      // Read already as part of another run: it leaves the pending set, else
      // the loop would stall on it.
      FPendingSectors.erase(*scanned);
      continue;
    }
    scanDirectory(next);
    // Also when scanDirectory read nothing, so that the loop advances.
    FPendingSectors.erase(Utils::Extent(next, next + 1));
    FEndOfScannedArea = std::max(FEndOfScannedArea, satAdd(next, FSectorsPerCluster));
  }
}

}  // namespace FileSystems
