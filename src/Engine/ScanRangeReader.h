#pragma once

#include "BlockIO/SubsetBlockReader.h"

#include <memory>

namespace VX {

// The reader of a scan range: virtual blocks over device blocks
// [firstDeviceBlock, endDeviceBlock). Unlike the subset reader it wraps, it
// shares ownership of the device reader, so that it stays valid for as long as
// the read cache holds it, even past the end of the scan that made it.
class ScanRangeReader : public Utils::BlockReader {
 public:
  ScanRangeReader(std::shared_ptr<Utils::BlockReader> deviceReader, std::uint32_t virtualBlockSize,
                  std::uint64_t firstDeviceBlock, std::uint64_t endDeviceBlock)
      : FDeviceReader(std::move(deviceReader)),
        FSubset(*FDeviceReader, virtualBlockSize, firstDeviceBlock, endDeviceBlock) {}

  std::uint64_t blockCount() const override { return FSubset.blockCount(); }
  std::uint32_t blockSize() const override { return FSubset.blockSize(); }
  std::uint32_t optimalBlockCount() const override { return FSubset.optimalBlockCount(); }
  ErrorCodes::EResult read(std::uint64_t firstBlock, std::uint32_t count, void* buffer) override {
    return FSubset.read(firstBlock, count, buffer);
  }
  bool readsAsZeros(std::uint64_t firstBlock, std::uint32_t count) override {
    return FSubset.readsAsZeros(firstBlock, count);
  }

 private:
  std::shared_ptr<Utils::BlockReader> FDeviceReader;
  Utils::SubsetBlockReader FSubset;
};

}  // namespace VX
