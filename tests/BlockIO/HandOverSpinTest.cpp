#include "BlockIO/HandOverSpin.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

namespace HandOverSpinTestFile {

using DeviceUtils::HandOverSpin;

namespace {

constexpr std::chrono::microseconds kShortSpin{20};
constexpr std::uint32_t kStop = HandOverSpin::kEmptySpinsToStop;
constexpr std::uint32_t kProbe = HandOverSpin::kProbeEvery;

// Waits on `spin` `count` times for a hand-over that never comes.
void waitInVain(HandOverSpin& spin, std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i) EXPECT_FALSE(spin.wait([] { return false; }));
}

}  // namespace

TEST(HandOverSpinTest, SpinsWhileHandOversArriveDuringTheSpin) {
  HandOverSpin spin(kShortSpin);
  for (int i = 0; i < 100; ++i) {
    int looks = 0;
    // Ready at the third look: inside the spin, never at the first look.
    EXPECT_TRUE(spin.wait([&looks] { return ++looks >= 3; }));
  }
  EXPECT_EQ(spin.spins(), 100u);
  EXPECT_EQ(spin.skips(), 0u);
}

TEST(HandOverSpinTest, EmptySpinsInARowStopTheSpinningSaveForProbes) {
  HandOverSpin spin(kShortSpin);
  waitInVain(spin, kStop);
  EXPECT_EQ(spin.spins(), kStop);
  // From here one wait in kProbe spins; the others only look.
  waitInVain(spin, 3 * kProbe);
  EXPECT_EQ(spin.spins(), kStop + 3);
  EXPECT_EQ(spin.skips(), 3 * kProbe - 3);
}

TEST(HandOverSpinTest, AWaitThatOnlyLooksStillSeesAHandOverThatCame) {
  HandOverSpin spin(kShortSpin);
  waitInVain(spin, kStop);
  EXPECT_TRUE(spin.wait([] { return true; }));
  EXPECT_EQ(spin.skips(), 1u);
}

TEST(HandOverSpinTest, AProbeThatSeesTheHandOverStartsTheSpinningAgain) {
  HandOverSpin spin(kShortSpin);
  waitInVain(spin, kStop + kProbe - 1);  // stopped; the next wait is a probe
  const std::uint64_t spinsBefore = spin.spins();
  int looks = 0;
  EXPECT_TRUE(spin.wait([&looks] { return ++looks >= 3; }));
  EXPECT_EQ(spin.spins(), spinsBefore + 1);
  // Spinning again: the next waits spin, until kStop empty ones in a row.
  waitInVain(spin, kStop);
  EXPECT_EQ(spin.spins(), spinsBefore + 1 + kStop);
  waitInVain(spin, 1);
  EXPECT_EQ(spin.spins(), spinsBefore + 1 + kStop);
}

}  // namespace HandOverSpinTestFile
