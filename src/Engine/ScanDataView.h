#pragma once

#include "BlockIO/BlockReaderCacheViewNew.h"
#include "BlockIO/DataViewDelegate.h"

#include <atomic>
#include <memory>

namespace DeviceUtils {
class BlockReaderCacheNew;
}

namespace VX {

// The scan thread's view of the read cache. A cancel on another thread makes
// every read of it fail at once; the cache view's own fail switch is a plain
// flag for the thread that reads through it, so the switch lives here, atomic.
// Shares ownership of the cache: a cancel may still hold the view for a moment
// after the scan has let go of both.
class ScanDataView : public Utils::DataViewDelegate {
 public:
  explicit ScanDataView(std::shared_ptr<DeviceUtils::BlockReaderCacheNew> cache)
      : Utils::DataViewDelegate(FCacheView), FCache(std::move(cache)), FCacheView(*FCache) {}

  // Any thread.
  void setFailAll(bool failAll) { FFailAll = failAll; }

  bool hasFailed() const override { return FFailAll; }
  const std::uint8_t* getData(std::uint64_t offset, std::uint32_t length) override {
    return FFailAll ? nullptr : Utils::DataViewDelegate::getData(offset, length);
  }

 private:
  std::shared_ptr<DeviceUtils::BlockReaderCacheNew> FCache;
  DeviceUtils::BlockReaderCacheViewNew FCacheView;
  std::atomic<bool> FFailAll{false};
};

}  // namespace VX
