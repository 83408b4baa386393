#include "TestKit/Damage.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace TestKit {

std::vector<std::size_t> cutOffsets(std::size_t size, std::vector<std::size_t> chosen, std::size_t steps,
                                    const std::vector<std::size_t>& fromEnd) {
  std::vector<std::size_t> cuts;
  for (const std::size_t c : chosen)
    if (c <= size) cuts.push_back(c);
  for (std::size_t k = 1; k < steps; ++k) cuts.push_back(size * k / steps);
  for (const std::size_t b : fromEnd)
    if (b <= size) cuts.push_back(size - b);
  return cuts;
}

std::vector<std::uint8_t> cutAt(const std::vector<std::uint8_t>& bytes, std::size_t length) {
  return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(length, bytes.size()))};
}

void forEachByteChanged(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t to,
                        std::initializer_list<std::uint8_t> masks,
                        const std::function<void(const std::vector<std::uint8_t>&)>& check, std::size_t step) {
  const std::size_t end = std::min(to, bytes.size());
  for (std::size_t at = from; at < end; at += step) {
    for (const std::uint8_t mask : masks) {
      std::vector<std::uint8_t> damaged = bytes;
      damaged[at] ^= mask;
      check(damaged);
      if (::testing::Test::HasFailure()) {
        ADD_FAILURE() << "byte " << at << " ^ " << int(mask);
        return;
      }
    }
  }
}

std::vector<std::uint8_t> ScatteredDamage::apply(const std::vector<std::uint8_t>& bytes, std::size_t from,
                                                 std::size_t span, int changes) {
  std::vector<std::uint8_t> damaged = bytes;
  if (from >= damaged.size()) return damaged;
  span = std::min(span, damaged.size() - from);
  if (span == 0) return damaged;
  // The value is drawn before the place: the order the tests have always used.
  for (int n = 0; n < changes; ++n) {
    const auto value = static_cast<std::uint8_t>(next());
    damaged[from + next() % span] = value;
  }
  return damaged;
}

}  // namespace TestKit
