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
      : ScanDataView(std::move(cache), std::make_shared<std::atomic<bool>>(false)) {}

  // A view of the same cache for another of the scan's threads, which a
  // cancel makes fail together with this one. Any thread.
  // presentOnly: it serves only chunks already in memory
  // (DeviceUtils::BlockReaderCacheViewNew::setPresentOnly).
  std::shared_ptr<ScanDataView> sibling(bool presentOnly = false) const {
    std::shared_ptr<ScanDataView> view(new ScanDataView(FCache, FFailAll));
    view->FCacheView.setPresentOnly(presentOnly);
    return view;
  }

  // A view of another cache of the same device (a range of a scan in ranges
  // reads through its own), which a cancel makes fail with this one.
  std::shared_ptr<ScanDataView> over(std::shared_ptr<DeviceUtils::BlockReaderCacheNew> cache) const {
    return std::shared_ptr<ScanDataView>(new ScanDataView(std::move(cache), FFailAll));
  }

  // Any thread; the siblings follow.
  void setFailAll(bool failAll) { *FFailAll = failAll; }

  bool hasFailed() const override { return *FFailAll; }
  const std::uint8_t* getData(std::uint64_t offset, std::uint32_t length) override {
    return *FFailAll ? nullptr : Utils::DataViewDelegate::getData(offset, length);
  }
  std::uint64_t knownZerosEnd(std::uint64_t offset, std::uint64_t limit) override {
    return *FFailAll ? offset : Utils::DataViewDelegate::knownZerosEnd(offset, limit);
  }

 private:
  ScanDataView(std::shared_ptr<DeviceUtils::BlockReaderCacheNew> cache, std::shared_ptr<std::atomic<bool>> failAll)
      : Utils::DataViewDelegate(FCacheView), FCache(std::move(cache)), FCacheView(*FCache), FFailAll(std::move(failAll)) {}

  std::shared_ptr<DeviceUtils::BlockReaderCacheNew> FCache;
  DeviceUtils::BlockReaderCacheViewNew FCacheView;
  std::shared_ptr<std::atomic<bool>> FFailAll;
};

}  // namespace VX
