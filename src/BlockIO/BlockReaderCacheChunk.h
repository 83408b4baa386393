#pragma once

#include "BlockIO/BlockReaderCacheChunkStorage.h"

namespace DeviceUtils {

// The handle callers hold: keeps the chunk's bytes valid while it lives.
// Always created through std::make_shared; must not outlive the cache.
class BlockReaderCacheChunk {
 public:
  explicit BlockReaderCacheChunk(BlockReaderCacheChunkStorage& storage) : FStorage(storage) { FStorage.addRef(); }
  ~BlockReaderCacheChunk() { FStorage.release(); }
  BlockReaderCacheChunk(const BlockReaderCacheChunk&) = delete;
  BlockReaderCacheChunk& operator=(const BlockReaderCacheChunk&) = delete;

  const std::uint8_t* data() const { return FStorage.data(); }
  std::uint32_t size() const { return FStorage.size(); }
  std::uint64_t index() const { return FStorage.index(); }
  ErrorCodes::EResult result() const { return FStorage.result(); }

 private:
  BlockReaderCacheChunkStorage& FStorage;
};

}  // namespace DeviceUtils
