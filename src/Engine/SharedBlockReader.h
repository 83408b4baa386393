#pragma once

#include "BlockIO/BlockReader.h"

#include <memory>
#include <mutex>

namespace VX {

// A scan's device reader shared by the read caches of a scan in ranges, one
// read at a time: the readers under it (the rescue reader and its map of
// bad sectors) are driven by one thread at a time.
class SharedBlockReader : public Utils::BlockReader {
 public:
  explicit SharedBlockReader(std::shared_ptr<Utils::BlockReader> reader) : FReader(std::move(reader)) {}

  std::uint64_t blockCount() const override { return FReader->blockCount(); }
  std::uint32_t blockSize() const override { return FReader->blockSize(); }
  std::uint32_t optimalBlockCount() const override { return FReader->optimalBlockCount(); }
  ErrorCodes::EResult read(std::uint64_t firstBlock, std::uint32_t count, void* buffer) override {
    std::lock_guard<std::mutex> lock(FMutex);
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
  std::mutex FMutex;
};

}  // namespace VX
