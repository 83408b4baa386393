#include "Defragmenter/DefragBlockSize.h"

namespace ContentRecognition {

std::uint32_t alignmentOf(std::uint64_t value) {
  if (value == 0) return 1;
  const int zeros = std::countr_zero(value);
  return std::uint32_t{1} << (zeros > 31 ? 31 : zeros);
}

}  // namespace ContentRecognition
