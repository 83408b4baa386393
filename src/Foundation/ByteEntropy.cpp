#include "Foundation/ByteEntropy.h"

#include <cmath>
#include <cstdint>

namespace Utils {

double byteEntropy(const unsigned char* data, unsigned long length) {
  // 64-bit counters: a block of 2 GiB or more of one value would overflow
  // 32-bit ones and yield a negative probability.
  std::uint64_t counts[256] = {};
  for (unsigned long i = 0; i < length; ++i) ++counts[data[i]];

  const auto total = static_cast<double>(static_cast<std::uint64_t>(length));
  double sum = 0.0;
  for (const std::uint64_t count : counts) {
    if (count == 0) continue;
    const double p = static_cast<double>(count) / total;
    sum += p * std::log2(p);
  }
  return sum == 0.0 ? 0.0 : -sum;  // no -0.0 for a uniform block
}

}  // namespace Utils
