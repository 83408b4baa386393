#pragma once

#include <cstdint>

namespace DeviceUtils {

// Told of every successful read of the read cache, on the thread of a caller
// that waits for a chunk (never on the cache's worker); may run on different
// threads for different reads.
class ReadCompletionHandler {
 public:
  virtual ~ReadCompletionHandler() = default;
  virtual void handleReadCompletion(std::uint64_t firstBlock, std::uint32_t blockCount) = 0;
};

}  // namespace DeviceUtils
