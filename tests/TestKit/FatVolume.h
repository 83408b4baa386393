#pragma once

// FAT12/16/32 and exFAT volumes and MBR partition tables made at test time
// by the Debian tools (mkfs.vfat and fsck.fat from dosfstools, mkfs.exfat and
// dump.exfat from exfatprogs, sfdisk from fdisk), with the geometry that the
// tools themselves report, so tests compare against a second reading of the
// same bytes. Every helper fails the current test naming the tool when it is
// missing or refuses.

#include <cstdint>
#include <string>
#include <vector>

namespace TestKit {

struct FatFormat {
  unsigned FatBits = 32;           // -F 12, 16 or 32
  unsigned SectorSize = 512;       // -S
  unsigned SectorsPerCluster = 1;  // -s
  std::uint64_t Kibibytes = 0;     // the volume's size
  unsigned RootEntries = 0;        // -r; 0: the tool's choice
  std::uint64_t OffsetSectors = 0; // --offset, in 512-byte sectors, into an existing file
  bool Floppy = false;             // no -F/-S/-s: the tool picks the floppy geometry for the size
};

// Formats `path` (created when OffsetSectors is 0, else written into).
bool formatFat(const std::string& path, const FatFormat& format);

// The boot sector as fsck.fat -n -v reads it (bytes from the volume's start).
struct FatGeometry {
  unsigned MediaByte = 0;
  std::uint32_t BytesPerSector = 0;
  std::uint32_t BytesPerCluster = 0;
  std::uint32_t ReservedSectors = 0;
  std::uint64_t FirstFatByte = 0;
  std::uint32_t FatCount = 0;
  unsigned FatBits = 0;
  std::uint64_t BytesPerFat = 0;
  std::uint64_t RootDirByte = 0;  // FAT12/16 only
  std::uint32_t RootEntries = 0;  // FAT12/16 only
  std::uint64_t DataByte = 0;
  std::uint64_t DataClusters = 0;
  std::uint64_t TotalSectors = 0;  // in the volume's own sectors
};
FatGeometry fsckFatGeometry(const std::string& volumePath);

struct ExfatGeometry {
  std::uint64_t VolumeLength = 0;  // sectors
  std::uint32_t FatOffset = 0;
  std::uint32_t FatLength = 0;
  std::uint32_t HeapOffset = 0;
  std::uint32_t ClusterCount = 0;
  std::uint32_t RootCluster = 0;
  unsigned SectorBits = 0;
  unsigned ClusterBits = 0;  // sectors per cluster, as a power of two
};
// An exFAT volume of `kibibytes` KiB with clusters of `clusterSize` ("4K").
bool formatExfat(const std::string& path, std::uint64_t kibibytes, const std::string& clusterSize);
ExfatGeometry dumpExfatGeometry(const std::string& volumePath);

// An empty file of `bytes` bytes (sparse) with an MBR partition table written
// by sfdisk from `script` (sfdisk's input format).
bool partitionDisk(const std::string& path, std::uint64_t bytes, const std::string& script);
struct PartitionEntry {
  std::uint64_t Start = 0;  // sectors
  std::uint64_t Size = 0;
  unsigned Type = 0;
};
// The partitions as sfdisk -d lists them, in its order (logical ones last).
std::vector<PartitionEntry> sfdiskPartitions(const std::string& path);

// `length` bytes of the file from `offset`; fails the test when fewer exist.
std::vector<std::uint8_t> readFileRange(const std::string& path, std::uint64_t offset, std::uint64_t length);
// Overwrites bytes in place (a damaged copy of a tool's output).
void patchFile(const std::string& path, std::uint64_t offset, const std::vector<std::uint8_t>& bytes);

}  // namespace TestKit
