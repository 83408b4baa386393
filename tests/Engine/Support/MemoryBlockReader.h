#pragma once

// A device's bytes in memory, read in whole blocks (the last block padded with
// zeros), with block ranges that can be made to fail and a ledger of the
// reads: the fault-injecting reader of the engine tests. Thread-safe.

#include "BlockIO/BlockReader.h"
#include "TestKit/ReadLedger.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace EngineTest {

struct BlockFaults {
  struct Range {
    std::uint64_t FBegin;
    std::uint64_t FEnd;
    ErrorCodes::EResult FResult;
  };
  // Reads touching device blocks [begin, end) answer result.
  void add(std::uint64_t begin, std::uint64_t end, ErrorCodes::EResult result) {
    std::lock_guard<std::mutex> lock(FMutex);
    FRanges.push_back(Range{begin, end, result});
  }
  // What a read of the blocks answers; enters it in the ledger.
  ErrorCodes::EResult check(std::uint64_t first, std::uint64_t count, std::uint32_t blockSize) {
    ErrorCodes::EResult result = ErrorCodes::resOK;
    {
      std::lock_guard<std::mutex> lock(FMutex);
      for (const Range& r : FRanges)
        if (first < r.FEnd && first + count > r.FBegin) {
          if (result == ErrorCodes::resOK) result = r.FResult;
          FLedger.touchFaulty(std::max(first, r.FBegin), std::min(first + count, r.FEnd));
        }
    }
    FLedger.record(count, blockSize, result != ErrorCodes::resOK);
    if (result != ErrorCodes::resOK && FFailureDelay.count() != 0) std::this_thread::sleep_for(FFailureDelay);
    return result;
  }
  mutable std::mutex FMutex;
  std::vector<Range> FRanges;
  std::atomic<std::uint64_t> FReads{0};
  TestKit::ReadLedger FLedger;
  // Slept on every failed read, as a dying card takes its time: for
  // benchmarks only; tests count the failures in the ledger instead.
  std::chrono::milliseconds FFailureDelay{0};
};

class MemoryBlockReader : public Utils::BlockReader {
 public:
  MemoryBlockReader(std::shared_ptr<const std::vector<std::uint8_t>> bytes, std::uint32_t blockSize,
                    std::shared_ptr<BlockFaults> faults)
      : FBytes(std::move(bytes)), FBlockSize(blockSize), FFaults(std::move(faults)) {}

  std::uint64_t blockCount() const override { return (FBytes->size() + FBlockSize - 1) / FBlockSize; }
  std::uint32_t blockSize() const override { return FBlockSize; }
  std::uint32_t optimalBlockCount() const override { return 256; }
  ErrorCodes::EResult read(std::uint64_t firstBlock, std::uint32_t count, void* buffer) override {
    ++FFaults->FReads;
    if (firstBlock > blockCount() || count > blockCount() - firstBlock) return ErrorCodes::resOutOfBounds;
    if (const auto result = FFaults->check(firstBlock, count, FBlockSize); result != ErrorCodes::resOK) return result;
    const std::uint64_t begin = firstBlock * FBlockSize;
    const std::uint64_t length = std::uint64_t{count} * FBlockSize;
    const std::uint64_t available = std::min<std::uint64_t>(length, FBytes->size() - begin);
    std::memcpy(buffer, FBytes->data() + begin, available);
    std::memset(static_cast<std::uint8_t*>(buffer) + available, 0, length - available);
    return ErrorCodes::resOK;
  }

 private:
  std::shared_ptr<const std::vector<std::uint8_t>> FBytes;
  std::uint32_t FBlockSize;
  std::shared_ptr<BlockFaults> FFaults;
};

}  // namespace EngineTest
