#include "FileSystems/Volume/FATTableCopy.h"

#include "BlockIO/RangeSet.h"
#include "FileSystems/FAT12TableParser.h"
#include "FileSystems/FAT16TableParser.h"
#include "Foundation/SaturatingMath.h"

#include <algorithm>
#include <limits>

namespace FileSystems {

FATTableCopy::FATTableCopy(Utils::DataView& view, const FileSystemInfo& info, std::uint32_t tableIndex)
    : Utils::DataViewDelegate(view), FInfo(&info), FTableIndex(tableIndex) {
  std::vector<std::uint16_t> entries;
  bool read = false;
  switch (info.FileSystem) {
    case fsFAT12: {
      FAT12TableParser parser;
      FEndOfChainMin = 0xFF0, FEndOfChainMax = 0xFFF;
      read = parser.readEntries(*this, firstSector(), sectorCount(), entries);
      if (read) parser.evaluateChains(entries, FValidChains, FBrokenChains);
      break;
    }
    case fsFAT16: {
      FAT16TableParser parser;
      FEndOfChainMin = 0xFFF8, FEndOfChainMax = 0xFFFF;
      read = parser.readEntries(*this, firstSector(), sectorCount(), entries);
      if (read) parser.evaluateChains(entries, FValidChains, FBrokenChains);
      break;
    }
    case fsFAT32:
      FEndOfChainMin = 0x0FFFFFF8, FEndOfChainMax = 0x0FFFFFFF;
      FFAT32Parser = std::make_unique<FAT32TableParser>();
      return;
    default:
      return;
  }
  FRated = true;
  if (!read || std::uint64_t{FValidChains} < 3 * std::uint64_t{FBrokenChains}) return;
  FWindow.assign(entries.begin(), entries.end());
}

FATTableCopy::~FATTableCopy() = default;

std::uint64_t FATTableCopy::firstSector() const {
  const bool fat32 = FInfo->FileSystem == fsFAT32;
  const std::uint64_t offset = (fat32 ? FInfo->FAT32.OffsetOfFirstFAT : FInfo->FAT1X.OffsetOfFirstFAT) / 512;
  const std::uint64_t length = (fat32 ? FInfo->FAT32.LengthOfFAT : FInfo->FAT1X.LengthOfFAT) / 512;
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  if (length != 0 && FTableIndex > (max - offset) / length) return max;
  return offset + FTableIndex * length;
}

std::uint32_t FATTableCopy::sectorCount() const {
  const std::uint64_t length = FInfo->FileSystem == fsFAT32 ? FInfo->FAT32.LengthOfFAT : FInfo->FAT1X.LengthOfFAT;
  // No more than the entries of the clusters there are, and nothing past the
  // file system's end: a damaged length would have every entry of a huge
  // table rated, one failing read at a time.
  const std::uint64_t bits = FInfo->FileSystem == fsFAT12 ? 12 : FInfo->FileSystem == fsFAT16 ? 16 : 32;
  const std::uint64_t entries = std::min<std::uint64_t>(FInfo->BlockCount, 0xFFFFFFFFu) + 2;
  const std::uint64_t needed = (entries * bits + 8 * 512 - 1) / (8 * 512);
  const std::uint64_t fileSystem = FInfo->EndSector > FInfo->FirstSector ? FInfo->EndSector - FInfo->FirstSector : 0;
  const std::uint64_t first = firstSector();
  const std::uint64_t available = first < fileSystem ? fileSystem - first : 0;
  return static_cast<std::uint32_t>(std::min({length / 512, needed, available, std::uint64_t{0xFFFFFFFFu / 128}}));
}

std::uint32_t FATTableCopy::limit() const {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(FInfo->BlockCount + 2, 0xFFFFFFFFu));
}

std::uint32_t FATTableCopy::entry(std::uint32_t cluster) {
  if (cluster >= FWindowBegin && cluster - FWindowBegin < FWindow.size()) return FWindow[cluster - FWindowBegin];
  if (FFAT32Parser == nullptr) return 0;
  const std::uint32_t begin = cluster / 128 * 128;
  const std::uint32_t end = Utils::checkedAdd<std::uint32_t>(begin, kWindowEntries).value_or(0xFFFFFFFFu);
  FAT32TableParser::loadEntryWindow(*this, firstSector(), sectorCount(), begin, end, FWindow);
  FWindowBegin = begin;
  if (cluster >= FWindowBegin && cluster - FWindowBegin < FWindow.size()) return FWindow[cluster - FWindowBegin];
  return 0;
}

bool FATTableCopy::isValid() {
  if (FFAT32Parser != nullptr && !FRated) {
    FRated = true;
    FFAT32Parser->evaluateChains(*this, firstSector(), sectorCount(), FValidChains, FBrokenChains);
    return std::uint64_t{FValidChains} >= 3 * std::uint64_t{FBrokenChains};
  }
  if (FFAT32Parser != nullptr) return std::uint64_t{FValidChains} >= 3 * std::uint64_t{FBrokenChains};
  return !FWindow.empty();
}

void FATTableCopy::chain(std::uint32_t first, std::deque<std::uint32_t>& out, std::uint64_t size,
                         std::uint32_t& chainStatus, std::uint32_t& sizeStatus) {
  const std::uint64_t clusterSize = FInfo->BlockSize != 0 ? FInfo->BlockSize : 1;
  const std::uint64_t needed64 = size / clusterSize + (size % clusterSize != 0 ? 1 : 0);
  const auto needed = static_cast<std::uint32_t>(std::min<std::uint64_t>(needed64, 0xFFFFFFFFu));
  const std::uint32_t end = limit();
  if (first < 2 || first >= end) {
    chainStatus = fcsOutOfRange;
    sizeStatus = fssShort;
    return;
  }
  Utils::RangeSet<std::uint32_t> visited;  // a contiguous chain costs one range
  std::uint32_t status = fcsEndOfChain;
  std::uint32_t count = 0;
  std::uint32_t c = first;
  for (;;) {
    if (visited.fullyContainsRange(Utils::Range<std::uint32_t>(c, 1))) {
      status = fcsLoop;
      break;
    }
    visited.add(Utils::Range<std::uint32_t>(c, 1));
    out.push_back(c);
    ++count;
    const std::uint32_t next = entry(c);
    if (isEndOfChain(next)) {
      status = fcsEndOfChain;
      break;
    }
    if (next == 0) {
      if (count == 1) {
        status = fcsFreeFirstCluster;
        // A deleted file's released clusters: take the free ones after it.
        for (std::uint32_t k = first + 1; count < needed && k < end && entry(k) == 0; ++k) {
          out.push_back(k);
          ++count;
        }
      } else {
        status = fcsFreeInside;
      }
      break;
    }
    if (next < 2 || next >= end) {
      status = fcsOutOfRange;
      break;
    }
    c = next;
  }
  chainStatus = status;
  sizeStatus = count == needed ? fssExact : count < needed ? fssShort : fssLong;
}

std::vector<std::uint32_t> FATTableCopy::chainHeads() {
  // Past the entries the copy holds every cluster reads as free.
  const std::uint64_t held = FFAT32Parser != nullptr ? std::uint64_t{sectorCount()} * 128 : FWindow.size();
  const auto end = static_cast<std::uint32_t>(std::min<std::uint64_t>(limit(), held));
  std::vector<bool> inUse(end, false);
  std::vector<bool> named(end, false);
  const std::uint32_t bad = FEndOfChainMin - 1;
  for (std::uint32_t c = 2; c < end; ++c) {
    const std::uint32_t next = entry(c);
    if (next == 0 || next == 1 || next == bad) continue;
    inUse[c] = true;
    if (next >= 2 && next < end) named[next] = true;
  }
  std::vector<std::uint32_t> heads;
  for (std::uint32_t c = 2; c < end; ++c)
    if (inUse[c] && !named[c]) heads.push_back(c);
  return heads;
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> FATTableCopy::wholeChainClusters() {
  // Runs per chain first (a contiguous chain is one), then merged.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;
  std::deque<std::uint32_t> clusters;
  for (const std::uint32_t head : chainHeads()) {
    clusters.clear();
    std::uint32_t chainStatus = fcsOutOfRange;
    std::uint32_t sizeStatus = fssShort;
    chain(head, clusters, 0, chainStatus, sizeStatus);
    if (chainStatus != fcsEndOfChain) continue;
    for (const std::uint32_t c : clusters) {
      if (!runs.empty() && runs.back().second == c) ++runs.back().second;
      else runs.emplace_back(c, c + 1);
    }
  }
  std::sort(runs.begin(), runs.end());
  std::vector<std::pair<std::uint32_t, std::uint32_t>> merged;
  for (const auto& run : runs) {
    if (!merged.empty() && run.first <= merged.back().second)
      merged.back().second = std::max(merged.back().second, run.second);
    else
      merged.push_back(run);
  }
  return merged;
}

}  // namespace FileSystems
