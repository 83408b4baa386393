// The bound on what one scan writes: its size from the device, and the
// account that skips the files past it while smaller ones still fit.
#include "Engine/OutputBound.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace OutputBoundTestFile {

namespace {

constexpr std::uint64_t MiB = 1 << 20;

TEST(OutputBound, TheDeviceOnceAndSixtyFourMiB) {
  EXPECT_EQ(VX::outputBound(0), 64 * MiB);
  EXPECT_EQ(VX::outputBound(1024 * MiB), 1024 * MiB + 64 * MiB);
  // A size near 2^64 saturates instead of wrapping to a small bound.
  EXPECT_EQ(VX::outputBound(std::numeric_limits<std::uint64_t>::max() - MiB), std::numeric_limits<std::uint64_t>::max());
}

TEST(OutputBound, FilesPastTheBoundAreSkippedAndSmallerOnesStillFit) {
  VX::OutputBudget budget(0);  // a bound of 64 MiB
  struct Step {
    std::uint64_t size;
    bool kept;
  };
  const Step steps[] = {{60 * MiB, true}, {8 * MiB, false}, {4 * MiB, true}, {1, false}, {0, true}};
  for (const Step& step : steps) EXPECT_EQ(budget.take(step.size), step.kept) << step.size;
  const VX::OutputBoundReport& report = budget.report();
  EXPECT_TRUE(report.reached());
  EXPECT_EQ(report.bound, 64 * MiB);
  EXPECT_EQ(report.foundBytes, 72 * MiB + 1);
  EXPECT_EQ(report.keptBytes, 64 * MiB);
  EXPECT_EQ(report.skippedFiles, 2u);
  EXPECT_EQ(report.skippedBytes, 8 * MiB + 1);
}

// A file taken and then declined by its handler writes nothing: its bytes
// make room for the next.
TEST(OutputBound, BytesGivenBackMakeRoomAgain) {
  VX::OutputBudget budget(0);
  EXPECT_TRUE(budget.take(60 * MiB));
  EXPECT_FALSE(budget.take(8 * MiB));
  budget.giveBack(60 * MiB);
  EXPECT_TRUE(budget.take(8 * MiB));
  EXPECT_EQ(budget.report().keptBytes, 8 * MiB);
  EXPECT_EQ(budget.report().foundBytes, 16 * MiB);
}

}  // namespace

}  // namespace OutputBoundTestFile
