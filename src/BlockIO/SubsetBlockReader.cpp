#include "BlockIO/SubsetBlockReader.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace Utils {

namespace {

std::uint64_t subsetBlockCount(const BlockReader& parent, std::uint32_t blockSize, std::uint64_t first,
                               std::uint64_t end) {
  if (blockSize == 0 || end <= first) return 0;
  const unsigned __int128 bytes = static_cast<unsigned __int128>(end - first) * parent.blockSize();
  return static_cast<std::uint64_t>(std::min<unsigned __int128>(bytes / blockSize, std::numeric_limits<std::uint64_t>::max()));
}

// At least one block, so a caller that sizes its reads from it always advances.
std::uint32_t subsetOptimalBlockCount(const BlockReader& parent, std::uint32_t blockSize) {
  if (blockSize == 0) return 1;
  const std::uint64_t bytes = std::uint64_t{parent.optimalBlockCount()} * parent.blockSize();
  return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(bytes / blockSize, 1, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

SubsetBlockReader::SubsetBlockReader(BlockReader& parent, std::uint32_t blockSize, std::uint64_t firstParentBlock,
                                     std::uint64_t endParentBlock)
    : FParent(parent),
      FBlockCount(subsetBlockCount(parent, blockSize, firstParentBlock, endParentBlock)),
      FBlockSize(blockSize),
      FOptimalBlockCount(subsetOptimalBlockCount(parent, blockSize)),
      FFirstParentBlock(firstParentBlock),
      FEndParentBlock(endParentBlock) {}

ErrorCodes::EResult SubsetBlockReader::read(std::uint64_t firstBlock, std::uint32_t count, void* buffer) {
  // Byte positions inside the subset; 128-bit so a wild block number cannot wrap
  // around onto a different parent block.
  unsigned __int128 position = static_cast<unsigned __int128>(firstBlock) * FBlockSize;
  std::uint64_t remaining = std::uint64_t{count} * FBlockSize;
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::vector<std::uint8_t> partial;
  while (remaining != 0) {
    const std::uint32_t parentSize = FParent.blockSize();
    if (parentSize == 0) return ErrorCodes::resInvalidParameter;
    const unsigned __int128 parentBlockWide = position / parentSize + FFirstParentBlock;
    if (parentBlockWide > std::numeric_limits<std::uint64_t>::max()) return ErrorCodes::resOutOfBounds;
    const auto parentBlock = static_cast<std::uint64_t>(parentBlockWide);
    const auto offset = static_cast<std::uint32_t>(position % parentSize);
    std::uint64_t advanced;
    if (offset != 0 || remaining < parentSize) {
      partial.resize(parentSize);
      if (const auto result = FParent.read(parentBlock, 1, partial.data()); result != ErrorCodes::resOK) return result;
      advanced = std::min<std::uint64_t>(remaining, parentSize - offset);
      std::memcpy(out, partial.data() + offset, advanced);
    } else {
      const auto blocks = static_cast<std::uint32_t>(
          std::min<std::uint64_t>(remaining / parentSize, std::numeric_limits<std::uint32_t>::max()));
      if (const auto result = FParent.read(parentBlock, blocks, out); result != ErrorCodes::resOK) return result;
      advanced = std::uint64_t{blocks} * parentSize;
    }
    position += advanced;
    out += advanced;
    remaining -= advanced;
  }
  return ErrorCodes::resOK;
}

bool SubsetBlockReader::readsAsZeros(std::uint64_t firstBlock, std::uint32_t count) {
  const std::uint32_t parentSize = FParent.blockSize();
  if (parentSize == 0 || count == 0) return false;
  const unsigned __int128 position = static_cast<unsigned __int128>(firstBlock) * FBlockSize;
  const std::uint64_t bytes = std::uint64_t{count} * FBlockSize;
  if (position % parentSize != 0 || bytes % parentSize != 0) return false;
  const unsigned __int128 parentBlock = position / parentSize + FFirstParentBlock;
  const std::uint64_t parentCount = bytes / parentSize;
  if (parentCount > std::numeric_limits<std::uint32_t>::max() || parentBlock + parentCount > FEndParentBlock)
    return false;
  return FParent.readsAsZeros(static_cast<std::uint64_t>(parentBlock), static_cast<std::uint32_t>(parentCount));
}

}  // namespace Utils
