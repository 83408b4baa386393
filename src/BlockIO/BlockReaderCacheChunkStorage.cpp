#include "BlockIO/BlockReaderCacheChunkStorage.h"

#include "BlockIO/BlockReaderCacheNew.h"

namespace DeviceUtils {

BlockReaderCacheChunkStorage::BlockReaderCacheChunkStorage(BlockReaderCacheNew& owner, std::uint32_t size,
                                                           std::uint64_t index, ErrorCodes::EResult result,
                                                           ChunkBuffer data)
    : FOwner(owner), FResult(result), FSize(size), FIndex(index), FData(std::move(data)) {}

void BlockReaderCacheChunkStorage::addRef() {
  std::lock_guard<std::mutex> lock(FMutex);
  ++FUseCount;
  ++FReferenceCount;
}

void BlockReaderCacheChunkStorage::release() {
  std::lock_guard<std::mutex> lock(FMutex);
  // Queued while the mutex is held, so eviction cannot decide on this chunk
  // between the count reaching 0 and its new place in the order. Nothing here
  // touches the storage after the lock is given back: the worker may free it.
  if (--FReferenceCount == 0) FOwner.queueForEviction(*this);
}

}  // namespace DeviceUtils
