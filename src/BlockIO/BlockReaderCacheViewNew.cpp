#include "BlockIO/BlockReaderCacheViewNew.h"

#include "BlockIO/BlockReaderCacheNew.h"
#include "Foundation/SaturatingMath.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace DeviceUtils {

namespace {

// Bytes of each chunk beside the boundary that a read across it copies at
// least: the reads after it near the boundary (a parser walking over it)
// are served from the same copy.
constexpr std::uint64_t kWindowMargin = 64u << 10;

}  // namespace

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
  // The blocks asked for and a margin on each side of the boundary, not the
  // two whole chunks: a header read across it cost a copy of 2 MiB, and a
  // new view's first such read 2 MiB of fresh zeroed pages besides.
  const std::uint64_t boundary = (firstChunk + 1) * FBlocksPerChunk;
  const std::uint64_t margin = std::max<std::uint64_t>(1, kWindowMargin / bs);
  const std::uint64_t windowFirst = std::min(firstBlock, boundary - std::min(margin, std::uint64_t{FBlocksPerChunk}));
  const std::uint64_t windowEnd = std::max(endBlock, boundary + std::min(margin, std::uint64_t{FBlocksPerChunk}));
  const std::size_t head = static_cast<std::size_t>((boundary - windowFirst) * bs);
  const std::size_t tail = static_cast<std::size_t>((windowEnd - boundary) * bs);
  // Grown only: once a view has needed a size it keeps it.
  if (FWindow.size() < head + tail) FWindow.resize(head + tail);
  std::memcpy(FWindow.data(), FCurrentChunk->data() + (FChunkSize - head), head);
  std::memcpy(FWindow.data() + head, second->data(), tail);
  FWindowFirstBlock = windowFirst;
  FWindowEndBlock = windowEnd;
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
