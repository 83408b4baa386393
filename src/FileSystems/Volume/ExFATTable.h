#pragma once

#include "BlockIO/DataViewDelegate.h"
#include "BlockIO/ExtentList.h"
#include "FileSystems/FAT32TableParser.h"
#include "FileSystems/FileSystemInfo.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace FileSystems {

// How a chain ended (ExFATTable::chain).
enum EExFATChainStatus : std::uint32_t {
  ecsEndOfChain = 0,
  ecsFreeFirstCluster = 1,  // the free clusters after it were taken as the rest
  ecsLoop = 2,
  ecsFreeInside = 3,
  ecsOutOfRange = 4,
};
// The clusters found against the size asked for: 0 equal, 1 fewer, 2 more.
enum EExFATSizeStatus : std::uint32_t { essExact = 0, essShort = 1, essLong = 2 };

// One allocation table of an exFAT file system, read through a window of
// 4096 entries over the view given (the scanner: offset 0 is the file
// system's first byte). An entry outside the table or in an unreadable
// sector reads as 0 (free). Every chain ends: a cluster is taken once.
class ExFATTable : public Utils::DataViewDelegate {
 public:
  static constexpr std::uint32_t kWindowEntries = 4096;

  // info is borrowed and must outlive the table. Reads nothing.
  ExFATTable(Utils::DataView& view, const FileSystemInfo& info, std::uint32_t tableIndex);

  std::uint32_t entry(std::uint32_t cluster);
  // Appends the chain from `first` to out; `size` (bytes) only decides how
  // many free clusters after a free first cluster are taken. Always true.
  void chain(std::uint32_t first, std::deque<std::uint32_t>& out, std::uint64_t size, std::uint32_t* chainStatus,
             std::uint32_t* sizeStatus);
  // At least ten valid entries for each invalid one.
  bool isValid();

  std::uint64_t firstSector() const;
  std::uint32_t sectorCount() const;
  // Clusters c with 2 <= c < limit are clusters of the heap.
  std::uint32_t limit() const;

 private:
  const FileSystemInfo* FInfo;
  std::uint32_t FTableIndex;
  std::vector<std::uint32_t> FWindow;
  std::uint32_t FWindowBegin = 0;
  ExFATTableParser FParser;
};

// Where the allocation bitmap lies (byte extents in the file system, in
// bitmap order); kept for completeness, nothing in the scan consults it.
class ExFATBitmap : public Utils::DataViewDelegate {
 public:
  ExFATBitmap(Utils::DataView& view, const FileSystemInfo& info, const Utils::ExtentList& extents)
      : Utils::DataViewDelegate(view), FFileSystemInfo(info), FExtents(extents) {}
  const Utils::ExtentList& extents() const { return FExtents; }

 private:
  FileSystemInfo FFileSystemInfo;
  Utils::ExtentList FExtents;
};

}  // namespace FileSystems
