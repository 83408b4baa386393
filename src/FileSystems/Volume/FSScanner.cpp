#include "FileSystems/Volume/FSScanner.h"

namespace FileSystems {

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

}  // namespace FileSystems
