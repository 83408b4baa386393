#include "BlockIO/BlockReaderCacheChunkStorage.h"

namespace DeviceUtils {

BlockReaderCacheChunkStorage::BlockReaderCacheChunkStorage(ChunkStorageOwner& owner, std::uint32_t size,
                                                           std::uint64_t index, ErrorCodes::EResult result,
                                                           ChunkBuffer data)
    : FOwner(owner), FResult(result), FSize(size), FIndex(index), FData(std::move(data)), FBytes(FData.get()) {}

BlockReaderCacheChunkStorage::BlockReaderCacheChunkStorage(ChunkStorageOwner& owner, std::uint32_t size,
                                                           std::uint64_t index, Utils::MappedBlocks lent)
    : FOwner(owner),
      FResult(ErrorCodes::resOK),
      FSize(size),
      FIndex(index),
      FLent(std::move(lent)),
      FBytes(FLent.data()) {}

BlockReaderCacheChunkStorage::BlockReaderCacheChunkStorage(ChunkStorageOwner& owner, std::uint32_t size,
                                                           std::uint64_t index, const std::uint8_t* zeros)
    : FOwner(owner), FResult(ErrorCodes::resOK), FSize(size), FIndex(index), FBytes(zeros) {}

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
  if (--FReferenceCount != 0) return;
  // The file was cut short while its bytes were lent: the readers saw zeros
  // where it ended, which is reported as a read that failed.
  if (!FLossReported && FLent.faulted()) {
    FLossReported = true;
    FOwner.recordLoss(*this);
  }
  FOwner.queueForEviction(*this);
}

}  // namespace DeviceUtils
