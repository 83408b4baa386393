#pragma once

// What a fault-injecting reader was asked, for tests of how a reader treats a
// failing device: reads and failed reads, how often each failing block was
// read, and the time the reads would take on a card (a fake clock: nothing
// sleeps). Thread-safe.

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>

namespace TestKit {

// A card as the probe measured one: 256 MiB scanned in 4.9 s (52 MB/s), 20 ms
// lost on every read that fails, a tenth of a millisecond per command.
struct CardTiming {
  double FBytesPerSecond = 52e6;
  double FSecondsPerFailedRead = 0.020;
  double FSecondsPerRead = 0.0001;
};

class ReadLedger {
 public:
  // One read of `blocks` blocks, failed or not.
  void record(std::uint64_t blocks, std::uint32_t blockSize, bool failed) {
    std::lock_guard<std::mutex> lock(FMutex);
    ++FReads;
    if (failed)
      ++FFailedReads;
    else
      FBytes += blocks * blockSize;
  }
  // That read covered the failing blocks [begin, end).
  void touchFaulty(std::uint64_t begin, std::uint64_t end) {
    std::lock_guard<std::mutex> lock(FMutex);
    for (std::uint64_t b = begin; b < end; ++b) ++FFaultyReads[b];
  }

  std::uint64_t reads() const {
    std::lock_guard<std::mutex> lock(FMutex);
    return FReads;
  }
  // The bytes the reads that did not fail delivered.
  std::uint64_t bytes() const {
    std::lock_guard<std::mutex> lock(FMutex);
    return FBytes;
  }
  std::uint64_t failedReads() const {
    std::lock_guard<std::mutex> lock(FMutex);
    return FFailedReads;
  }
  // How many reads touched the failing block.
  std::uint32_t readsOfFaulty(std::uint64_t block) const {
    std::lock_guard<std::mutex> lock(FMutex);
    const auto it = FFaultyReads.find(block);
    return it == FFaultyReads.end() ? 0 : it->second;
  }
  // The most reads any failing block got; 0 when none was read.
  std::uint32_t mostReadsOfAFaultyBlock() const {
    std::lock_guard<std::mutex> lock(FMutex);
    std::uint32_t most = 0;
    for (const auto& [block, count] : FFaultyReads) most = std::max(most, count);
    return most;
  }
  // How many failing blocks were read more than `times` times.
  std::uint64_t faultyBlocksReadMoreThan(std::uint32_t times) const {
    std::lock_guard<std::mutex> lock(FMutex);
    std::uint64_t blocks = 0;
    for (const auto& [block, count] : FFaultyReads) blocks += count > times ? 1 : 0;
    return blocks;
  }
  // The seconds the reads so far take on the card.
  double cardSeconds(const CardTiming& card = CardTiming()) const {
    std::lock_guard<std::mutex> lock(FMutex);
    return static_cast<double>(FBytes) / card.FBytesPerSecond +
           static_cast<double>(FFailedReads) * card.FSecondsPerFailedRead +
           static_cast<double>(FReads) * card.FSecondsPerRead;
  }
  void reset() {
    std::lock_guard<std::mutex> lock(FMutex);
    FReads = FFailedReads = FBytes = 0;
    FFaultyReads.clear();
  }

 private:
  mutable std::mutex FMutex;
  std::uint64_t FReads = 0;
  std::uint64_t FFailedReads = 0;
  std::uint64_t FBytes = 0;
  std::map<std::uint64_t, std::uint32_t> FFaultyReads;
};

}  // namespace TestKit
