#pragma once

#include "BlockIO/DataViewDelegate.h"
#include "FileSystems/FAT32TableParser.h"
#include "FileSystems/FileSystemInfo.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace FileSystems {

// How a chain ended (FATTableCopy::chain).
enum EFATChainStatus : std::uint32_t {
  fcsEndOfChain = 0,
  fcsFreeFirstCluster = 1,  // a deleted file: the free clusters after it were taken as the rest
  fcsLoop = 2,
  fcsFreeInside = 3,
  fcsOutOfRange = 4,
};
// The clusters found against the clusters the size needs.
enum EFATSizeStatus : std::uint32_t { fssExact = 0, fssShort = 1, fssLong = 2 };

// One copy of the allocation table of a FAT12, FAT16 or FAT32 file system,
// read through the view given (the scanner: offset 0 is the file system's
// first byte). FAT12/16 copies are read whole at construction; a FAT32 copy
// through a window of 4096 entries. An entry that is not available reads as
// 0 (free). Every chain ends: a cluster is taken once.
class FATTableCopy : public Utils::DataViewDelegate {
 public:
  static constexpr std::uint32_t kWindowEntries = 4096;

  // info is borrowed and must outlive the table.
  FATTableCopy(Utils::DataView& view, const FileSystemInfo& info, std::uint32_t tableIndex);
  ~FATTableCopy() override;

  std::uint32_t entry(std::uint32_t cluster);
  // Whether the copy can be trusted: at least three chains that end in an
  // end-of-chain value for each broken one (rated once, then remembered).
  bool isValid();
  // Whether the copy holds any terminated chain at all: a zeroed copy passes
  // isValid (nothing is broken) but knows nothing. Call after isValid.
  bool holdsChains() const { return FValidChains > 0; }
  // Appends the chain from `first` to out; `size` (bytes) decides how many
  // free clusters after a free first cluster are taken. Always true.
  void chain(std::uint32_t first, std::deque<std::uint32_t>& out, std::uint64_t size, std::uint32_t& chainStatus,
             std::uint32_t& sizeStatus);
  // The first clusters of the copy's chains, ascending: the clusters in use
  // that no cluster names as its next. A loop without a way in has none.
  std::vector<std::uint32_t> chainHeads();
  // The clusters of the chains that run from their first cluster to an
  // end-of-chain value, as ascending, disjoint runs [first, end): what the
  // copy vouches belongs to a file or folder. Broken chains and loops are
  // left out.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> wholeChainClusters();

 private:
  std::uint64_t firstSector() const;
  std::uint32_t sectorCount() const;
  // Clusters c with 2 <= c < limit are clusters of the heap.
  std::uint32_t limit() const;
  bool isEndOfChain(std::uint32_t value) const { return value >= FEndOfChainMin && value <= FEndOfChainMax; }

  const FileSystemInfo* FInfo;
  std::uint32_t FTableIndex;
  std::uint32_t FEndOfChainMin = 0;
  std::uint32_t FEndOfChainMax = 0;
  std::vector<std::uint32_t> FWindow;
  std::uint32_t FWindowBegin = 0;
  std::unique_ptr<FAT32TableParser> FFAT32Parser;
  std::uint32_t FValidChains = 0;
  std::uint32_t FBrokenChains = 0;
  bool FRated = false;
};

}  // namespace FileSystems
