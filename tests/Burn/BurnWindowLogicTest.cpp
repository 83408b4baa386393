#include "Burn/BurnWindowLogic.h"

#include "Burn/BurnController.h"
#include "BurnTestKit.h"

#include <gtest/gtest.h>

namespace BurnWindowLogicTestFile {

namespace {

using Burn::BurnController;

Burn::PendingFile fileOf(std::uint64_t size) {
  Burn::PendingFile file;
  file.FSourcePath = "/saved/a.jpg";
  file.FSize = size;
  return file;
}

TEST(BurnWindowLogic, CountsTheDiscsStillNeeded) {
  struct Row {
    std::uint64_t pending;
    const char* cd;
    const char* dvd;
  };
  const std::vector<Row> rows = {{0, "0", "0"},
                                 {1, "1", "1"},
                                 {681984000, "1", "1"},
                                 {681984001, "2", "1"},
                                 {4700372992, "7", "1"},
                                 {4700372993, "7", "2"},
                                 {18446744073709551615ull, "27048646411", "3924527715"}};
  for (const Row& row : rows) {
    BurnController controller(nullptr, {fileOf(row.pending)});
    const Translation::VariableSet vars = Burn::burnVariables(controller);
    EXPECT_EQ(vars.get("RemainingCD"), row.cd) << row.pending;
    EXPECT_EQ(vars.get("RemainingDVD"), row.dvd) << row.pending;
    EXPECT_EQ(vars.get("PendingSize"), std::to_string(row.pending));
  }
}

TEST(BurnWindowLogic, DescribesTheRunInTheStatusVariables) {
  DiscRecTestKit::FakeBackend fake;
  BurnController controller(nullptr, {fileOf(1000), fileOf(2000)});
  controller.cancel();
  const std::map<std::string, std::string> expected = {
      {"ErrorCode", "resCancelled"}, {"TotalSize", "3000"},    {"PendingSize", "3000"}, {"CompletedSize", "0"},
      {"TotalCount", "2"},           {"PendingCount", "2"},    {"CompletedCount", "0"}, {"ConsumedCD", "0"},
      {"ConsumedDVD", "0"},          {"RemainingCD", "1"},     {"RemainingDVD", "1"}};
  EXPECT_EQ(Burn::burnVariables(controller).variables(), expected);
  EXPECT_EQ(Burn::burnStatusKey(controller.state()), "WindowBurn.StatusFailed");
  EXPECT_EQ(Burn::burnStatusKey(Burn::WaitingForMedia), "WindowBurn.StatusWaitingForMedia");
}

TEST(BurnWindowLogic, PaintsTheProgressBarToTheTruncatedFraction) {
  EXPECT_EQ(Burn::progressBarWidth(50, 301), 150);
  EXPECT_EQ(Burn::progressBarWidth(0, 301), 0);
  EXPECT_EQ(Burn::progressBarWidth(100, 301), 301);
  EXPECT_EQ(Burn::progressBarWidth(99, 1), 0);
}

TEST(BurnWindowLogic, EnablesTheControlsByTheRunsState) {
  DiscRecTestKit::FakeBackend fake;
  fake->addRecorder(BurnTestKit::recorder(true, 100000));
  fake->recorder(0).status = BurnTestKit::noMedium();
  auto same = [](const Burn::BurnButtons& b, bool start, bool cancel, bool grid) {
    return b.start == start && b.cancel == cancel && b.grid == grid;
  };
  EXPECT_TRUE(same(Burn::burnButtons(nullptr, false, 1), false, false, true));

  BurnController controller(nullptr, {fileOf(1000)});
  // Idle: Start needs exactly one recorder; Cancel closes the window.
  EXPECT_TRUE(same(Burn::burnButtons(&controller, false, 1), true, true, true));
  EXPECT_TRUE(same(Burn::burnButtons(&controller, false, 0), false, true, true));
  EXPECT_TRUE(same(Burn::burnButtons(&controller, false, 2), false, true, true));
  // A run: the grid and Start are off, Cancel once.
  ASSERT_EQ(controller.start(BurnTestKit::recorderId), ErrorCodes::resOK);
  ASSERT_EQ(controller.state(), Burn::WaitingForMedia);
  EXPECT_TRUE(same(Burn::burnButtons(&controller, false, 1), false, true, false));
  EXPECT_TRUE(same(Burn::burnButtons(&controller, true, 1), false, false, false));
  // Ended: the message closes the window.
  controller.cancel();
  EXPECT_TRUE(same(Burn::burnButtons(&controller, true, 1), false, false, true));
}

TEST(BurnWindowLogic, LooksAtTheRecordersOnlyAfterHalfASecond) {
  Burn::RecorderCheckClock clock(1000);
  EXPECT_FALSE(clock.due(1200));
  EXPECT_FALSE(clock.due(1500));
  EXPECT_TRUE(clock.due(1501));
  EXPECT_FALSE(clock.due(1700));
  EXPECT_FALSE(clock.due(2001));
  EXPECT_TRUE(clock.due(2002));
}

}  // namespace

}  // namespace BurnWindowLogicTestFile
