#include "Defragmenter/DefragBlockSize.h"

#include <atomic>
#include <bit>

namespace ContentRecognition {

namespace {
constexpr std::uint32_t kMinimumUnit = 4096;
std::atomic<std::uint32_t> gDefragBlockSize{16384};
}  // namespace

std::uint32_t defragBlockSize() { return gDefragBlockSize.load(std::memory_order_relaxed); }

void setDefragBlockSize(std::uint32_t value) {
  if (value != 0 && !std::has_single_bit(value)) return;
  gDefragBlockSize.store(value > kMinimumUnit ? value : kMinimumUnit, std::memory_order_relaxed);
}

std::uint32_t alignmentOf(std::uint64_t value) {
  if (value == 0) return 1;
  const int zeros = std::countr_zero(value);
  return std::uint32_t{1} << (zeros > 31 ? 31 : zeros);
}

}  // namespace ContentRecognition
