#pragma once

#include "BlockIO/BadSectorMap.h"
#include "BlockIO/BlockReader.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace VX {

// A scan's device reader shared by the read caches of a scan in ranges, one
// read at a time: the readers under it (the rescue reader and its map of
// bad sectors) are driven by one thread at a time.
//
// With a `direct` reader of the same blocks that may be read by several
// threads at once (pread of an image file or a block device, under the
// rescue reader), reads go to it without the lock while the device has
// failed no read and no sector is known bad: the rescue reader would read
// them whole from the same source then. The first read that fails there is
// read again through the rescue reader, as every read from then on, so
// that the bad sectors are found and mapped as before; `failedDirect` is
// called once, under the lock, before that read (the rescue reader then
// reads it in pieces at once, not whole a second time). Once `stopped`
// answers true, every read goes through the rescue reader, which ends it.
class SharedBlockReader : public Utils::BlockReader {
 public:
  explicit SharedBlockReader(std::shared_ptr<Utils::BlockReader> reader, std::shared_ptr<Utils::BlockReader> direct = {},
                             std::shared_ptr<const Utils::BadSectorMap> badSectors = {},
                             std::function<bool()> stopped = {}, std::function<void()> failedDirect = {})
      : FReader(std::move(reader)),
        FDirect(std::move(direct)),
        FBadSectors(std::move(badSectors)),
        FStopped(std::move(stopped)),
        FFailedDirect(std::move(failedDirect)) {
    if (!FBadSectors || !FStopped || !FFailedDirect || FDirect == nullptr || FDirect->blockSize() != FReader->blockSize() ||
        FDirect->blockCount() != FReader->blockCount())
      FDirect.reset();
  }

  std::uint64_t blockCount() const override { return FReader->blockCount(); }
  std::uint32_t blockSize() const override { return FReader->blockSize(); }
  std::uint32_t optimalBlockCount() const override { return FReader->optimalBlockCount(); }
  ErrorCodes::EResult read(std::uint64_t firstBlock, std::uint32_t count, void* buffer) override {
    if (FDirect && !FDirectFailed.load(std::memory_order_acquire) && !FStopped() && FBadSectors->empty()) {
      if (FDirect->read(firstBlock, count, buffer) == ErrorCodes::resOK) return ErrorCodes::resOK;
      FDirectFailed.store(true, std::memory_order_release);
    }
    std::lock_guard<std::mutex> lock(FMutex);
    if (FDirectFailed.load(std::memory_order_relaxed) && FFailedDirect) {
      FFailedDirect();
      FFailedDirect = nullptr;
    }
    return FReader->read(firstBlock, count, buffer);
  }
  Utils::MappedBlocks lend(std::uint64_t firstBlock, std::uint32_t count) override {
    std::lock_guard<std::mutex> lock(FMutex);
    return FReader->lend(firstBlock, count);
  }
  bool readsAsZeros(std::uint64_t firstBlock, std::uint32_t count) override {
    std::lock_guard<std::mutex> lock(FMutex);
    return FReader->readsAsZeros(firstBlock, count);
  }

 private:
  std::shared_ptr<Utils::BlockReader> FReader;
  std::shared_ptr<Utils::BlockReader> FDirect;
  std::shared_ptr<const Utils::BadSectorMap> FBadSectors;
  std::function<bool()> FStopped;
  std::function<void()> FFailedDirect;  // under FMutex
  std::atomic<bool> FDirectFailed{false};
  std::mutex FMutex;
};

}  // namespace VX
