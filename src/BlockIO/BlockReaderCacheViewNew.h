#pragma once

#include "BlockIO/BlockReaderCacheChunk.h"
#include "BlockIO/DataView.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace DeviceUtils {

class BlockReaderCacheNew;

// The data view of a whole device through the read cache: a range inside one
// chunk is a pointer into that chunk; a range across a chunk boundary is served
// from a private copy of the bytes around that boundary. One view per reading thread; the
// cache must outlive the view. A range may cover at most one chunk's worth of
// whole blocks. Failures (a chunk that cannot be read, fail-all) give null.
class BlockReaderCacheViewNew : public Utils::DataView {
 public:
  explicit BlockReaderCacheViewNew(BlockReaderCacheNew& cache);
  ~BlockReaderCacheViewNew() override;

  // Makes every later read fail at once (a cancelled scan), or reads again.
  void setFailAll(bool failAll) { FFailAll = failAll; }
  // Serves only chunks already in memory; a read of any other gives null and
  // is counted (takeDeclinedReads).
  void setPresentOnly(bool presentOnly) { FPresentOnly = presentOnly; }

  std::uint64_t absoluteOffset(std::uint64_t offset) const override { return offset; }
  void rangeHint(std::uint64_t) override {}
  std::uint32_t blockSize() const override { return FBlockSize; }
  std::uint64_t blockCount() const override { return FBlockCount; }
  std::uint32_t segmentLength() const override;
  std::int64_t segmentBegin(std::uint64_t offset) const override;
  bool hasFailed() const override { return FFailAll; }
  const std::uint8_t* getData(std::uint64_t offset, std::uint32_t length) override;
  std::uint64_t takeDeclinedReads() override { return std::exchange(FDeclinedReads, 0); }
  // Whole chunks the reader knows to read as zeros (BlockReaderCacheNew::
  // knownZeroChunksEnd), from offset's chunk on.
  std::uint64_t knownZerosEnd(std::uint64_t offset, std::uint64_t limit) override;

 private:
  std::shared_ptr<BlockReaderCacheChunk> chunk(std::uint64_t index);

  BlockReaderCacheNew& FCache;
  std::shared_ptr<BlockReaderCacheChunk> FCurrentChunk;
  std::vector<std::uint8_t> FWindow;
  std::uint32_t FBlockSize;
  std::uint64_t FBlockCount;
  std::uint32_t FChunkSize;
  std::uint64_t FChunkCount;
  std::uint32_t FBlocksPerChunk;
  std::uint64_t FWindowFirstBlock = 0;
  std::uint64_t FWindowEndBlock = 0;
  // The chunk whose answer was last "not known to be zeros": asked again
  // and again while a scan walks it, it is not asked of the cache again.
  std::uint64_t FNotZerosChunk = ~std::uint64_t{0};
  bool FFailAll = false;
  bool FPresentOnly = false;
  std::uint64_t FDeclinedReads = 0;
};

}  // namespace DeviceUtils
