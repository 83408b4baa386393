#pragma once

#include "BlockIO/BlockReader.h"
#include "BlockIO/BlockReaderCacheBufferSupply.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace VX {

// The device reader under every read cache of a scan in ranges. Each range
// reads through a small cache of its own, and the writer through the scan's:
// read alone, a chunk that a range's recognizers look at again past what its
// cache holds, or that the writer reads for a file the range found, came from
// the device a second and third time, each into buffers of its own. Lending
// on, the caches above borrow whole chunks from here (BlockReader::lend), one
// copy in memory for all of them: a chunk is read once while a cache holds it
// or, released by all, while it is among the `budget` bytes lent most
// recently.
//
// Lending is off until switched on: the one-thread scan has one cache, and
// reads as before (what the reader below lends, it lends). Chunks that cannot be lent (a failed read, a hole of a
// sparse image, the device's partial last chunk) are read by the cache as
// before, so bad sectors are found and reported as they were.
class SharedChunkReader : public Utils::BlockReader {
 public:
  // chunkSize: that of the caches above, a whole number of blocks.
  SharedChunkReader(std::shared_ptr<Utils::BlockReader> reader, std::uint32_t chunkSize);
  ~SharedChunkReader() override;
  SharedChunkReader(const SharedChunkReader&) = delete;
  SharedChunkReader& operator=(const SharedChunkReader&) = delete;

  // Lends from now on, keeping up to `budgetBytes` of chunks no cache holds;
  // 0 stops lending and lets the chunks go (caches keep what they hold).
  void setLending(std::uint64_t budgetBytes);

  // Device reads made for lent chunks, a count for the tests.
  std::uint64_t lendingReads() const { return FLendingReads.load(); }

  std::uint64_t blockCount() const override { return FReader->blockCount(); }
  std::uint32_t blockSize() const override { return FReader->blockSize(); }
  std::uint32_t optimalBlockCount() const override { return FReader->optimalBlockCount(); }
  ErrorCodes::EResult read(std::uint64_t firstBlock, std::uint32_t count, void* buffer) override {
    return FReader->read(firstBlock, count, buffer);
  }
  bool readsAsZeros(std::uint64_t firstBlock, std::uint32_t count) override {
    return FReader->readsAsZeros(firstBlock, count);
  }
  // A whole chunk, shared with every cache that borrows it.
  Utils::MappedBlocks lend(std::uint64_t firstBlock, std::uint32_t count) override;

 private:
  struct Chunk;
  using Chunks = std::map<std::uint64_t, std::shared_ptr<Chunk>>;

  // Reads the chunk at `firstBlock` into its buffer (no lock held); false
  // when it cannot be read whole (the caller's cache reads it then).
  bool readChunk(Chunk& chunk, std::uint64_t firstBlock, std::uint32_t count);
  // Lets chunks no cache holds go, least recently lent first, down to the
  // budget (FMutex held).
  void trim();
  static Utils::MappedBlocks lendOf(const std::shared_ptr<Chunk>& chunk, std::uint32_t size);

  const std::shared_ptr<Utils::BlockReader> FReader;
  const std::uint32_t FChunkSize;
  std::atomic<std::uint64_t> FBudget{0};
  std::atomic<std::uint64_t> FLendingReads{0};
  std::mutex FMutex;
  // A chunk being read is in the map already: a second cache that asks for
  // it waits for that read instead of reading it too.
  std::condition_variable FReadDone;
  Chunks FChunks;
  // Most recently lent last.
  std::list<std::uint64_t> FOrder;
  std::vector<DeviceUtils::ChunkBuffer> FSpare;
  // The one buffer every chunk of zeros shows; never written, so it stays the
  // system's zero page.
  std::shared_ptr<DeviceUtils::ChunkBuffer> FZeros;
};

}  // namespace VX
