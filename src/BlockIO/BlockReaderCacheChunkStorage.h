#pragma once

#include "BlockIO/BlockReaderCacheBufferSupply.h"
#include "BlockIO/MappedBlocks.h"
#include "Foundation/ErrorCodes.h"

#include <cstdint>
#include <memory>
#include <mutex>

namespace DeviceUtils {

class BlockReaderCacheNew;
class BlockReaderCacheChunkStorage;

// What a chunk tells the cache that holds it (BlockReaderCacheNew), with the
// chunk's mutex held.
class ChunkStorageOwner {
 public:
  // The last handle went: the chunk may be evicted.
  virtual void queueForEviction(BlockReaderCacheChunkStorage& storage) = 0;
  // The file under a lent chunk was cut short: its blocks read as failed.
  virtual void recordLoss(const BlockReaderCacheChunkStorage& storage) = 0;

 protected:
  ~ChunkStorageOwner() = default;
};

// One chunk in memory, owned by the cache's chunk map. Handles
// (BlockReaderCacheChunk) count references; when the last one goes the chunk
// becomes a candidate for eviction. A chunk with live handles is never evicted.
class BlockReaderCacheChunkStorage {
 public:
  BlockReaderCacheChunkStorage(ChunkStorageOwner& owner, std::uint32_t size, std::uint64_t index,
                               ErrorCodes::EResult result, ChunkBuffer data);
  // A chunk whose bytes the reader lent (mapped), read successfully.
  BlockReaderCacheChunkStorage(ChunkStorageOwner& owner, std::uint32_t size, std::uint64_t index,
                               Utils::MappedBlocks lent);
  // A chunk known to read as zeros, over the cache's one zero buffer
  // (borrowed: the cache outlives its chunks).
  BlockReaderCacheChunkStorage(ChunkStorageOwner& owner, std::uint32_t size, std::uint64_t index,
                               const std::uint8_t* zeros);
  BlockReaderCacheChunkStorage(const BlockReaderCacheChunkStorage&) = delete;
  BlockReaderCacheChunkStorage& operator=(const BlockReaderCacheChunkStorage&) = delete;

  // Null when the read failed.
  const std::uint8_t* data() const { return FBytes; }
  std::uint32_t size() const { return FSize; }
  std::uint64_t index() const { return FIndex; }
  ErrorCodes::EResult result() const { return FResult; }

  void addRef();
  void release();

 private:
  friend class BlockReaderCacheNew;

  ChunkStorageOwner& FOwner;
  const ErrorCodes::EResult FResult;
  const std::uint32_t FSize;
  const std::uint64_t FIndex;
  ChunkBuffer FData;
  Utils::MappedBlocks FLent;
  // FData's, FLent's or the zero buffer's bytes; null when the read failed.
  const std::uint8_t* const FBytes;
  // Set once a fault in the lent bytes has been reported (under FMutex).
  bool FLossReported = false;
  // Guarded by FMutex.
  std::int32_t FReferenceCount = 0;
  std::int32_t FUseCount = 0;
  // Key of its latest eviction-order entry; 0 when new or passed over by
  // eviction. Written under FMutex or on the worker.
  std::uint64_t FStamp = 0;
  std::mutex FMutex;
};

}  // namespace DeviceUtils
