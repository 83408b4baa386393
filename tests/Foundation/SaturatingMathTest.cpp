#include "Foundation/SaturatingMath.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr std::uint64_t kMax = ~std::uint64_t{0};

struct Case {
  const char* name;
  std::uint64_t a;
  std::uint64_t b;
  std::uint64_t sum;
  std::uint64_t product;
  std::uint64_t difference;
};

class SaturatingMathTest : public testing::TestWithParam<Case> {};

TEST_P(SaturatingMathTest, ClampsInsteadOfWrapping) {
  const Case& c = GetParam();
  EXPECT_EQ(Utils::satAdd(c.a, c.b), c.sum);
  EXPECT_EQ(Utils::satAdd(c.b, c.a), c.sum);
  EXPECT_EQ(Utils::satMul(c.a, c.b), c.product);
  EXPECT_EQ(Utils::satMul(c.b, c.a), c.product);
  EXPECT_EQ(Utils::satSub(c.a, c.b), c.difference);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SaturatingMathTest,
    testing::Values(Case{"Zeros", 0, 0, 0, 0, 0},
                    Case{"Small", 7, 3, 10, 21, 4},
                    Case{"SubtrahendLarger", 3, 7, 10, 21, 0},
                    Case{"ZeroTimesMax", 0, kMax, kMax, 0, 0},
                    Case{"OneBelowTheTop", kMax - 1, 1, kMax, kMax - 1, kMax - 2},
                    Case{"SumOneTooFar", kMax, 1, kMax, kMax, kMax - 1},
                    // 2^32 x 2^32 is 2^64: one past the largest value.
                    Case{"ProductOneTooFar", std::uint64_t{1} << 32, std::uint64_t{1} << 32, std::uint64_t{1} << 33, kMax,
                         0},
                    // A sector number from a damaged boot sector times 512.
                    Case{"SectorToBytes", kMax / 512 + 1, 512, kMax / 512 + 513, kMax, kMax / 512 - 511}),
    [](const auto& i) { return std::string(i.param.name); });

static_assert(Utils::satAdd(kMax, kMax) == kMax, "usable in constant expressions");

}  // namespace
