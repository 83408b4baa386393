#pragma once

#include "BlockIO/DataViewDelegate.h"
#include "BlockIO/ExtentSet.h"
#include "FileSystems/FileSystemInfo.h"
#include "FileSystems/Volume/VolumeAnalyzerOptions.h"
#include "Foundation/ErrorCodes.h"

#include <array>
#include <cstdint>
#include <optional>

namespace FileSystems {

class VolumeImpl;

// Base of the scanners that walk one file system's directories into a volume.
// A view over the file system's own bytes (offset 0 = its first byte): it
// reads relative sector s at bytes s × 512. The volume analyzer calls
// prepare once, then process with strictly ascending relative sectors, each
// at most once (the next one is the larger of s + 1 and endOfScannedArea),
// then finish once. Reads never throw: unreadable data is skipped. Used on
// the analyzer's thread only; owns neither the view nor the volume.
class FSScanner : public Utils::DataViewDelegate {
 public:
  FSScanner(const VolumeAnalyzerOptions& options, Utils::DataView& fileSystemView, const FileSystemInfo& info);
  ~FSScanner() override;

  std::uint64_t endOfScannedArea() const { return FEndOfScannedArea; }
  void setVolume(VolumeImpl* volume) { FVolume = volume; }

  // resOK lets the file system take part in the pass.
  virtual ErrorCodes::EResult prepare() = 0;
  virtual ErrorCodes::EResult process(std::uint64_t sector) = 0;
  virtual ErrorCodes::EResult finish() = 0;

 protected:
  // The file system's length in 512-byte sectors: the end of the relative range.
  std::uint64_t sectorCount() const;
  // False for a geometry no scanner can walk: a cluster size below 512 bytes
  // or not a multiple of 512, or a first sector not below the end.
  bool hasUsableGeometry() const;
  // The directory data to scan (relative sectors): the sector set SR when
  // option 1 is set, together with the data area when option 0 is set, else
  // with `rootArea` (the root directory's first cluster; empty for FAT12/16).
  Utils::ExtentSet seedScanArea(const Utils::Extent& rootArea) const;
  bool option(EVolumeAnalyzerOption index) const { return FOptions[index] != 0; }

  // Cluster geometry of FAT and exFAT alike (FSectorsPerCluster set by
  // prepare): a cluster's first relative sector, with cluster count + 2 (one
  // past the heap) naming the heap's end; the cluster starting at a sector;
  // one past the heap's last sector, within the file system.
  std::optional<std::uint64_t> clusterToSector(std::uint64_t cluster) const;
  std::optional<std::uint32_t> sectorToCluster(std::uint64_t sector) const;
  std::uint64_t heapEnd() const;

  // Hands every pending directory start up to sector s, not yet read as part
  // of another run, to scanDirectory; FEndOfScannedArea then says where the
  // walk goes on (the file system's end once nothing is pending).
  void scanPendingDirectories(std::uint64_t s);
  // Reads the directory starting at a pending sector; takes what it reads
  // out of FPendingSectors and into FScannedSectors. Reads nothing here: a
  // scanner that never walks pending starts need not give one.
  virtual void scanDirectory(std::uint64_t start);

  std::uint64_t FSectorsPerCluster = 0;
  Utils::ExtentSet FPendingSectors;
  Utils::ExtentSet FScannedSectors;
  std::uint64_t FEndOfScannedArea = 0;
  VolumeImpl* FVolume = nullptr;
  VolumeAnalyzerOptions FOptions;
  FileSystemInfo FFileSystemInfo;
};

}  // namespace FileSystems
