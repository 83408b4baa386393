// The rule that infers the reassembly unit from where accepted files begin.

#include "Engine/ReassemblyUnitInference.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace VX {

namespace ReassemblyUnitInferenceTestFile {
namespace {

// n starts on multiples of `grid`, each an odd multiple (so no larger
// power of two divides them all), then `stray` more off that grid.
std::vector<std::uint64_t> starts(std::uint64_t grid, std::size_t n, std::size_t stray = 0, std::uint64_t strayGrid = 512) {
  std::vector<std::uint64_t> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(grid * (2 * i + 1));
  for (std::size_t i = 0; i < stray; ++i) out.push_back(strayGrid * (2 * i + 1));
  return out;
}

struct InferenceCase {
  const char* FName;
  std::vector<std::uint64_t> FStarts;
  std::uint32_t FUnit;
  bool FInferred;
};

class ReassemblyUnitInferenceTest : public ::testing::TestWithParam<InferenceCase> {};

TEST_P(ReassemblyUnitInferenceTest, TakesTheLargestUnitNineInTenStartsShare) {
  const InferenceCase& c = GetParam();
  const ReassemblyUnitInference got = inferReassemblyUnit(c.FStarts, 16384, 16384);
  EXPECT_EQ(got.Unit, c.FUnit);
  EXPECT_EQ(got.Inferred, c.FInferred);
  EXPECT_EQ(got.Starts, c.FStarts.size());
}

INSTANTIATE_TEST_SUITE_P(
    Grids, ReassemblyUnitInferenceTest,
    ::testing::Values(
        InferenceCase{"FourKibibytes", starts(4096, 20), 4096, true},
        InferenceCase{"ThirtyTwoKibibytesCappedAtTheDefault", starts(32768, 20), 16384, true},
        InferenceCase{"Sectors", starts(512, 20), 512, true},
        InferenceCase{"TwoKibibytes", starts(2048, 9), 2048, true},
        // One stray start in ten keeps the grid; two in ten do not.
        InferenceCase{"OneStrayInTen", starts(4096, 9, 1), 4096, true},
        InferenceCase{"TwoStraysInTen", starts(4096, 8, 2), 512, true},
        InferenceCase{"TooFewStarts", starts(4096, 7), 16384, false},
        InferenceCase{"NoStarts", {}, 16384, false},
        // Off every sector: no unit of 512 bytes or more.
        InferenceCase{"OffTheSectors", starts(100, 20), 16384, false},
        InferenceCase{"ZeroIsOnEveryGrid", std::vector<std::uint64_t>(10, 0), 16384, true}),
    [](const auto& info) { return std::string(info.param.FName); });

}  // namespace
}  // namespace ReassemblyUnitInferenceTestFile
}  // namespace VX
