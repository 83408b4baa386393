#include "FileSystems/Volume/ExFATTable.h"

#include "BlockIO/RangeSet.h"
#include "Foundation/SaturatingMath.h"

#include <algorithm>
#include <limits>

namespace FileSystems {

ExFATTable::ExFATTable(Utils::DataView& view, const FileSystemInfo& info, std::uint32_t tableIndex)
    : Utils::DataViewDelegate(view), FInfo(&info), FTableIndex(tableIndex) {}

std::uint64_t ExFATTable::firstSector() const {
  const std::uint64_t offset = FInfo->FAT32.OffsetOfFirstFAT / 512;
  const std::uint64_t length = FInfo->FAT32.LengthOfFAT / 512;
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  if (length != 0 && FTableIndex > (max - offset) / length) return max;
  return offset + FTableIndex * length;
}

std::uint32_t ExFATTable::sectorCount() const {
  // No more than the entries of the clusters there are: a damaged length
  // would otherwise have the validity check rate a huge table one failing
  // read at a time.
  const std::uint64_t entries = std::min<std::uint64_t>(FInfo->BlockCount, 0xFFFFFFFFu) + 2;
  const std::uint64_t needed = (entries * 4 + 511) / 512;
  return static_cast<std::uint32_t>(
      std::min({FInfo->FAT32.LengthOfFAT / 512, needed, std::uint64_t{0xFFFFFFFFu / 128}}));
}

std::uint32_t ExFATTable::limit() const {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(FInfo->BlockCount + 2, 0xFFFFFFFFu));
}

std::uint32_t ExFATTable::entry(std::uint32_t cluster) {
  if (cluster < FWindowBegin || cluster - FWindowBegin >= FWindow.size()) {
    const std::uint32_t begin = cluster / 128 * 128;
    const std::uint32_t end = Utils::checkedAdd<std::uint32_t>(begin, kWindowEntries).value_or(0xFFFFFFFFu);
    ExFATTableParser::loadEntryWindow(*this, firstSector(), sectorCount(), begin, end, FWindow);
    FWindowBegin = begin;
  }
  if (cluster < FWindowBegin || cluster - FWindowBegin >= FWindow.size()) return 0;
  return FWindow[cluster - FWindowBegin];
}

void ExFATTable::chain(std::uint32_t first, std::deque<std::uint32_t>& out, std::uint64_t size,
                       std::uint32_t* chainStatus, std::uint32_t* sizeStatus) {
  const std::uint64_t clusterSize = FInfo->BlockSize != 0 ? FInfo->BlockSize : 1;
  const std::uint64_t needed64 = size / clusterSize + (size % clusterSize != 0 ? 1 : 0);
  const std::uint32_t needed = static_cast<std::uint32_t>(std::min<std::uint64_t>(needed64, 0xFFFFFFFFu));
  const std::uint32_t end = limit();
  std::uint32_t status = ecsEndOfChain;
  std::uint32_t count = 0;
  if (first < 2 || first >= end) {
    if (chainStatus != nullptr) *chainStatus = ecsOutOfRange;
    if (sizeStatus != nullptr) *sizeStatus = essShort;
    return;
  }
  Utils::RangeSet<std::uint32_t> visited;  // a contiguous chain costs one entry
  std::uint32_t c = first;
  for (;;) {
    if (visited.fullyContainsRange(Utils::Range<std::uint32_t>(c, 1))) {
      status = ecsLoop;
      break;
    }
    visited.add(Utils::Range<std::uint32_t>(c, 1));
    out.push_back(c);
    ++count;
    const std::uint32_t next = entry(c);
    if (next == 0xFFFFFFFFu) {
      status = ecsEndOfChain;
      break;
    }
    if (next == 0) {
      if (count == 1) {
        status = ecsFreeFirstCluster;
        // A deleted file's freed clusters: take the free ones after it.
        for (std::uint32_t k = first + 1; count < needed && k < end && entry(k) == 0; ++k) {
          out.push_back(k);
          ++count;
        }
      } else {
        status = ecsFreeInside;
      }
      break;
    }
    if (next < 2 || next >= end) {
      status = ecsOutOfRange;
      break;
    }
    c = next;
  }
  if (chainStatus != nullptr) *chainStatus = status;
  if (sizeStatus != nullptr) *sizeStatus = count == needed ? essExact : count < needed ? essShort : essLong;
}

bool ExFATTable::isValid() {
  std::uint32_t valid = 0;
  std::uint32_t invalid = 0;
  FParser.evaluateEntries(*this, firstSector(), sectorCount(), valid, invalid);
  return std::uint64_t{valid} >= 10 * std::uint64_t{invalid};
}

}  // namespace FileSystems
