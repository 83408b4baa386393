#include "Foundation/SaturatingMath.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace SaturatingMathTestFile {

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

// The checked forms: the exact result or nothing, never a wrapped value.
struct CheckedCase {
  const char* name;
  std::uint64_t a;
  std::uint64_t b;
  std::optional<std::uint64_t> sum;
  std::optional<std::uint64_t> difference;
  std::optional<std::uint64_t> product;
};

class CheckedMathTest : public testing::TestWithParam<CheckedCase> {};

TEST_P(CheckedMathTest, FailsInsteadOfWrapping) {
  const CheckedCase& c = GetParam();
  EXPECT_EQ(Utils::checkedAdd(c.a, c.b), c.sum);
  EXPECT_EQ(Utils::checkedAdd(c.b, c.a), c.sum);
  EXPECT_EQ(Utils::checkedSub(c.a, c.b), c.difference);
  EXPECT_EQ(Utils::checkedMul(c.a, c.b), c.product);
  EXPECT_EQ(Utils::checkedMul(c.b, c.a), c.product);
}

constexpr std::nullopt_t kNone = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Table, CheckedMathTest,
    testing::Values(CheckedCase{"Zeros", 0, 0, 0, 0, 0},
                    CheckedCase{"Small", 7, 3, 10, 4, 21},
                    CheckedCase{"SubtrahendLarger", 3, 7, 10, kNone, 21},
                    CheckedCase{"ZeroTimesMax", 0, kMax, kMax, kNone, 0},
                    CheckedCase{"OneTimesMax", 1, kMax, kNone, kNone, kMax},
                    CheckedCase{"SumExactlyMax", kMax - 1, 1, kMax, kMax - 2, kMax - 1},
                    CheckedCase{"SumOneTooFar", kMax, 1, kNone, kMax - 1, kMax},
                    CheckedCase{"MaxPlusMax", kMax, kMax, kNone, 0, kNone},
                    // 2^32 x 2^32 is 2^64: one past the largest value.
                    CheckedCase{"ProductOneTooFar", std::uint64_t{1} << 32, std::uint64_t{1} << 32,
                                std::uint64_t{1} << 33, 0, kNone},
                    CheckedCase{"ProductJustFits", (std::uint64_t{1} << 32) - 1, (std::uint64_t{1} << 32) + 1,
                                std::uint64_t{1} << 33, kNone, kMax},
                    // A sector number from a damaged boot sector times 512.
                    CheckedCase{"SectorToBytes", kMax / 512 + 1, 512, kMax / 512 + 513, kMax / 512 - 511, kNone}),
    [](const auto& i) { return std::string(i.param.name); });

// Other widths and signs: the result type decides what fits, and the
// operands count with their mathematical values.
TEST(CheckedMathTest, NarrowAndSignedResults) {
  constexpr std::uint32_t kMax32 = std::numeric_limits<std::uint32_t>::max();
  constexpr std::int64_t kMaxS64 = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMinS64 = std::numeric_limits<std::int64_t>::min();
  // A 32-bit table window that would end past the last entry.
  EXPECT_EQ(Utils::checkedAdd<std::uint32_t>(kMax32 - 127, 128u), std::nullopt);
  EXPECT_EQ(Utils::checkedAdd<std::uint32_t>(kMax32 - 128, 128u), kMax32);
  EXPECT_EQ(Utils::checkedAdd<std::uint32_t>(std::uint32_t{5}, std::uint64_t{1} << 32), std::nullopt);
  // A position moved back by a signed delta: below 0 fails, INT64_MIN included.
  EXPECT_EQ(Utils::checkedAdd<std::uint64_t>(std::uint64_t{10}, std::int64_t{-10}), 0u);
  EXPECT_EQ(Utils::checkedAdd<std::uint64_t>(std::uint64_t{10}, std::int64_t{-11}), std::nullopt);
  EXPECT_EQ(Utils::checkedAdd<std::uint64_t>(kMax, kMinS64), kMax - (std::uint64_t{1} << 63));
  EXPECT_EQ(Utils::checkedAdd<std::uint64_t>(kMax, std::int64_t{1}), std::nullopt);
  // Seek targets in signed 64 bits.
  EXPECT_EQ(Utils::checkedAdd(kMaxS64, std::int64_t{1}), std::nullopt);
  EXPECT_EQ(Utils::checkedAdd(kMinS64, std::int64_t{-1}), std::nullopt);
  EXPECT_EQ(Utils::checkedAdd(kMaxS64, kMinS64), std::int64_t{-1});
  EXPECT_EQ(Utils::checkedSub(std::int64_t{0}, kMinS64), std::nullopt);
  EXPECT_EQ(Utils::checkedMul(std::int64_t{-1}, kMinS64), std::nullopt);
  EXPECT_EQ(Utils::checkedMul(std::int64_t{-1}, kMaxS64), -kMaxS64);
  // A size_t sum for a mapping.
  EXPECT_EQ(Utils::checkedAdd<std::size_t>(std::size_t{4095}, std::numeric_limits<std::size_t>::max() - 4094),
            std::nullopt);
}

static_assert(!Utils::checkedMul(kMax, std::uint64_t{2}), "usable in constant expressions");
static_assert(!Utils::checkedAdd(std::uint8_t{200}, std::uint8_t{100}), "the operands' own width, not int");

// One rounding for sizes and offsets: the multiple of the unit at or above
// the value, never a wrapped small one. The 32-bit rows are values that the
// recognizers' and the TIFF rules' own copies rounded.
struct RoundCase {
  const char* name;
  std::uint64_t value;
  std::uint32_t unit;
  std::optional<std::uint64_t> up;  // nothing: does not fit 64 bits
  std::uint64_t down;
};

class RoundTest : public testing::TestWithParam<RoundCase> {};

TEST_P(RoundTest, RoundsWithoutWrapping) {
  const RoundCase& c = GetParam();
  EXPECT_EQ(Utils::checkedRoundUp(c.value, c.unit), c.up);
  EXPECT_EQ(Utils::roundUp(c.value, c.unit), c.up.value_or(kMax));
  EXPECT_EQ(Utils::roundDown(c.value, c.unit), c.down);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RoundTest,
    testing::Values(RoundCase{"Zero", 0, 512, 0, 0},
                    RoundCase{"One", 1, 512, 512, 0},
                    RoundCase{"OnAMultiple", 512, 512, 512, 512},
                    RoundCase{"Between", 1000, 512, 1024, 512},
                    RoundCase{"UnitZeroKeepsTheValue", 77, 0, 77, 77},
                    // A copy that rounded in 32 bits wrapped this to 0.
                    RoundCase{"Past32Bits", 0xFFFFFFFEu, 4, 0x100000000ull, 0xFFFFFFFCu},
                    RoundCase{"Top32Bits", 0xFFFFFFFFull, 512, 0x100000000ull, 0xFFFFFE00u},
                    RoundCase{"LastMultipleOf64Bits", kMax - 511, 512, kMax - 511, kMax - 511},
                    // value + unit - 1 would wrap these to a small number.
                    RoundCase{"WrapsPast64Bits", kMax - 510, 512, std::nullopt, kMax - 511},
                    RoundCase{"TopOf64Bits", kMax, 16, std::nullopt, kMax - 15},
                    RoundCase{"TopWithUnitOne", kMax, 1, kMax, kMax}),
    [](const auto& i) { return std::string(i.param.name); });

static_assert(Utils::roundUp(std::uint32_t{5}, 4) == 8, "usable in constant expressions");

TEST(SaturateTest, ClampsToTheTargetsRange) {
  constexpr std::uint32_t kMax32 = std::numeric_limits<std::uint32_t>::max();
  constexpr std::int64_t kMinS64 = std::numeric_limits<std::int64_t>::min();
  EXPECT_EQ(Utils::saturate<std::uint32_t>(std::uint64_t{7}), 7u);
  EXPECT_EQ(Utils::saturate<std::uint32_t>(std::uint64_t{kMax32}), kMax32);
  EXPECT_EQ(Utils::saturate<std::uint32_t>(std::uint64_t{kMax32} + 1), kMax32);  // a cast would wrap to 0
  EXPECT_EQ(Utils::saturate<std::uint32_t>(kMax), kMax32);
  EXPECT_EQ(Utils::saturate<std::uint32_t>(std::int64_t{-1}), 0u);  // a cast would give the top
  EXPECT_EQ(Utils::saturate<std::int32_t>(kMax), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(Utils::saturate<std::int32_t>(kMinS64), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(Utils::saturate<std::int8_t>(std::int32_t{-200}), std::int8_t{-128});
  EXPECT_EQ(Utils::saturate<std::uint64_t>(std::int64_t{-5}), 0u);
  EXPECT_EQ(Utils::saturate<std::int64_t>(kMax), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(Utils::saturate<std::uint8_t>(std::uint8_t{200}), 200u);
}

static_assert(Utils::saturate<std::uint16_t>(std::uint64_t{1} << 40) == 0xFFFF, "usable in constant expressions");

}  // namespace

}  // namespace SaturatingMathTestFile
