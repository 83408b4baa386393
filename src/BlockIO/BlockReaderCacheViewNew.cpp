#include "BlockIO/BlockReaderCacheViewNew.h"

#include "BlockIO/BlockReaderCacheNew.h"
#include "Foundation/SaturatingMath.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace DeviceUtils {

BlockReaderCacheViewNew::BlockReaderCacheViewNew(BlockReaderCacheNew& cache)
    : FCache(cache),
      FBlockSize(cache.blockSize()),
      FBlockCount(cache.blockCount()),
      FChunkSize(cache.chunkSize()),
      FChunkCount(cache.chunkCount()),
      FBlocksPerChunk(FBlockSize == 0 ? 0 : FChunkSize / FBlockSize) {
  FWindow.reserve(4096);
}

BlockReaderCacheViewNew::~BlockReaderCacheViewNew() = default;

std::uint32_t BlockReaderCacheViewNew::segmentLength() const { return FCache.chunkSize(); }

std::int64_t BlockReaderCacheViewNew::segmentBegin(std::uint64_t offset) const {
  return static_cast<std::int64_t>(Utils::roundDown(offset, FCache.chunkSize()));
}

const std::uint8_t* BlockReaderCacheViewNew::getData(std::uint64_t offset, std::uint32_t length) {
  if (FFailAll || length == 0 || FBlocksPerChunk == 0) return nullptr;
  // Most reads fall inside the chunk of the read before: answered without the
  // divisions below, which took most of this function's time in a scan.
  if (FCurrentChunk && std::uint64_t{FBlocksPerChunk} * FBlockSize == FChunkSize) {
    const std::uint64_t chunkBegin = FCurrentChunk->index() * FChunkSize;
    if (offset >= chunkBegin && offset - chunkBegin < FChunkSize && length <= FChunkSize - (offset - chunkBegin))
      return FCurrentChunk->data() + (offset - chunkBegin);
  }
  // Bytes past the device's last block but inside its last chunk read as zeros.
  const std::uint64_t chunks = FChunkCount;
  const std::uint64_t total = Utils::satMul(chunks, FChunkSize);
  if (!rangeFits(offset, length, total)) return nullptr;
  const std::uint64_t bs = FBlockSize;
  const std::uint64_t firstBlock = offset / bs;
  const std::uint64_t endBlock = Utils::roundUp(offset + length, FBlockSize) / bs;
  if ((endBlock - firstBlock) * bs > FChunkSize) return nullptr;

  if (FWindowFirstBlock <= firstBlock && endBlock <= FWindowEndBlock)
    return FWindow.data() + (offset - FWindowFirstBlock * bs);

  const std::uint64_t firstChunk = firstBlock / FBlocksPerChunk;
  const std::uint64_t endChunk = Utils::roundUp(endBlock, FBlocksPerChunk) / FBlocksPerChunk;
  if (!FCurrentChunk || FCurrentChunk->index() != firstChunk) {
    FCurrentChunk.reset();  // one handle at a time keeps eviction free
    FCurrentChunk = chunk(firstChunk);
  }
  if (!FCurrentChunk) return nullptr;
  if (endChunk - firstChunk == 1) return FCurrentChunk->data() + (offset - firstChunk * FChunkSize);

  std::shared_ptr<BlockReaderCacheChunk> second = chunk(firstChunk + 1);
  if (!second) return nullptr;
  FWindow.resize(std::size_t{2} * FChunkSize);
  std::memcpy(FWindow.data(), FCurrentChunk->data(), FChunkSize);
  std::memcpy(FWindow.data() + FChunkSize, second->data(), FChunkSize);
  FWindowFirstBlock = firstChunk * FBlocksPerChunk;
  FWindowEndBlock = endChunk * FBlocksPerChunk;
  return FWindow.data() + (offset - FWindowFirstBlock * bs);
}

std::uint64_t BlockReaderCacheViewNew::knownZerosEnd(std::uint64_t offset, std::uint64_t limit) {
  if (FFailAll || FChunkSize == 0) return offset;
  limit = std::min(limit, Utils::satMul(FBlockCount, std::uint64_t{FBlockSize}));
  if (offset >= limit) return offset;
  const std::uint64_t first = offset / FChunkSize;
  if (first == FNotZerosChunk) return offset;
  const std::uint64_t end = FCache.knownZeroChunksEnd(first, limit / FChunkSize + (limit % FChunkSize != 0));
  if (end == first) {
    FNotZerosChunk = first;
    return offset;
  }
  return std::min(limit, Utils::satMul(end, std::uint64_t{FChunkSize}));
}

std::shared_ptr<BlockReaderCacheChunk> BlockReaderCacheViewNew::chunk(std::uint64_t index) {
  if (!FPresentOnly) return FCache.getChunk(index);
  std::shared_ptr<BlockReaderCacheChunk> present = FCache.presentChunk(index);
  if (!present) ++FDeclinedReads;
  return present;
}

}  // namespace DeviceUtils
