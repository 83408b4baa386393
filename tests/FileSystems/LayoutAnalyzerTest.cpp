// The layout analyzer as a state machine: options, prepare, step and reset,
// over small in-memory devices.

#include "BlockIO/MemoryDataView.h"
#include "FileSystems/LayoutAnalyzer.h"

#include <gtest/gtest.h>

#include <vector>

namespace FileSystems {

namespace LayoutAnalyzerTestFile {
namespace {

using ErrorCodes::resBusy;
using ErrorCodes::resInactive;
using ErrorCodes::resInvalidConfiguration;
using ErrorCodes::resOK;

// Steps until finished; fails the test when the analyzer does not finish
// within `limit` steps or a step answers an error.
void runToEnd(LayoutAnalyzer& analyzer, unsigned limit = 100000) {
  for (unsigned i = 0; i < limit && analyzer.state() == lasRunning; ++i) {
    ASSERT_EQ(analyzer.step(), resOK);
    ASSERT_LE(analyzer.currentProgress(), analyzer.endProgress());
  }
  ASSERT_EQ(analyzer.state(), lasFinished);
}

TEST(LayoutAnalyzerTest, OptionsResetToTheirDefaults) {
  Utils::MemoryDataView view(std::vector<std::uint8_t>(4096, 0));
  LayoutAnalyzer analyzer(&view);
  // NTFS (14) is off until the engine asks for it.
  const std::uint64_t defaults[] = {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 512, 512, 0};
  for (unsigned i = 0; i < 15; ++i) EXPECT_EQ(analyzer.getOption(ELayoutAnalyzerOption(i)), defaults[i]) << i;
  analyzer.setOption(laoInitialSectors, 4096);
  EXPECT_EQ(analyzer.getOption(laoInitialSectors), 4096u);
  analyzer.reset();
  EXPECT_EQ(analyzer.getOption(laoInitialSectors), 512u);

  // An index outside the fifteen options is ignored and reads 0.
  analyzer.setOption(ELayoutAnalyzerOption(15), 7);
  analyzer.setOption(ELayoutAnalyzerOption(0xFFFFFFFF), 7);
  EXPECT_EQ(analyzer.getOption(ELayoutAnalyzerOption(15)), 0u);
  EXPECT_EQ(analyzer.getOption(ELayoutAnalyzerOption(0xFFFFFFFF)), 0u);
  for (unsigned i = 0; i < 15; ++i) EXPECT_EQ(analyzer.getOption(ELayoutAnalyzerOption(i)), defaults[i]) << i;
}

TEST(LayoutAnalyzerTest, PrepareAndStepFollowTheStates) {
  Utils::MemoryDataView view(std::vector<std::uint8_t>(8192, 0));
  LayoutAnalyzer analyzer(&view);
  EXPECT_EQ(analyzer.step(), resInactive);

  analyzer.setOption(laoMode, 3);
  EXPECT_EQ(analyzer.prepare(), resInvalidConfiguration);
  EXPECT_EQ(analyzer.state(), lasIdle);
  EXPECT_EQ(analyzer.endProgress(), 16u);

  analyzer.setOption(laoMode, 0);
  ASSERT_EQ(analyzer.prepare(), resOK);
  EXPECT_EQ(analyzer.state(), lasRunning);
  EXPECT_EQ(analyzer.prepare(), resBusy);
  runToEnd(analyzer);
  EXPECT_EQ(analyzer.fileSystemCount(), 0u);
  EXPECT_EQ(analyzer.currentProgress(), analyzer.endProgress());
  EXPECT_EQ(analyzer.prepare(), resBusy);
  EXPECT_EQ(analyzer.step(), resInactive);
  EXPECT_THROW(analyzer.fileSystemInfo(0), std::out_of_range);

  analyzer.reset();
  EXPECT_EQ(analyzer.state(), lasIdle);
  EXPECT_EQ(analyzer.endProgress(), 0u);
}

struct SmallDeviceCase {
  const char* FName;
  std::size_t FBytes;
  std::uint64_t FMode;
  std::uint64_t FInitialSectors;
};

class SmallDeviceTest : public ::testing::TestWithParam<SmallDeviceCase> {};

// Devices with nothing to find, below a sector, or a search window of no
// sectors: each mode finishes at once with no record.
TEST_P(SmallDeviceTest, FinishesWithoutRecords) {
  const SmallDeviceCase& c = GetParam();
  Utils::MemoryDataView view(std::vector<std::uint8_t>(c.FBytes, 0xF6));
  LayoutAnalyzer analyzer(&view);
  analyzer.setOption(laoMode, c.FMode);
  analyzer.setOption(laoInitialSectors, c.FInitialSectors);
  ASSERT_EQ(analyzer.prepare(), resOK);
  EXPECT_EQ(analyzer.endProgress(), c.FBytes / 512);
  ASSERT_EQ(analyzer.step(), resOK);
  EXPECT_EQ(analyzer.state(), lasFinished);
  EXPECT_EQ(analyzer.fileSystemCount(), 0u);
  EXPECT_EQ(analyzer.currentProgress(), analyzer.endProgress());
}

INSTANTIATE_TEST_SUITE_P(Devices, SmallDeviceTest,
                         ::testing::Values(SmallDeviceCase{"EmptyTargeted", 0, 0, 512},
                                           SmallDeviceCase{"BelowASectorTargeted", 511, 0, 512},
                                           SmallDeviceCase{"BelowASectorFullScan", 300, 2, 0},
                                           SmallDeviceCase{"NoInitialSectors", 1 << 20, 1, 0}),
                         [](const auto& info) { return std::string(info.param.FName); });

// A view whose segments are smaller than a sector must not stall the full scan.
class TinySegmentView : public Utils::MemoryDataView {
 public:
  using Utils::MemoryDataView::MemoryDataView;
  std::uint32_t segmentLength() const override { return 100; }
  std::int64_t segmentBegin(std::uint64_t offset) const override { return static_cast<std::int64_t>(offset); }
};

TEST(LayoutAnalyzerTest, FullScanAdvancesOverAnySegmentLength) {
  TinySegmentView view(std::vector<std::uint8_t>(64 * 512, 0));
  LayoutAnalyzer analyzer(&view);
  analyzer.setOption(laoMode, 2);
  ASSERT_EQ(analyzer.prepare(), resOK);
  runToEnd(analyzer, 1000);
  EXPECT_EQ(analyzer.fileSystemCount(), 0u);
}

}  // namespace
}  // namespace LayoutAnalyzerTestFile

}  // namespace FileSystems
