// The exFAT allocation table over hand-made entries: windows, chains and
// their end states, the validity test.

#include "BlockIO/MemoryDataView.h"
#include "FileSystems/Volume/ExFATTable.h"

#include <gtest/gtest.h>

#include <deque>

namespace FileSystems {

namespace ExfatTableTestFile {
namespace {

// A file system of 8192 clusters of 512 bytes whose one table (64 sectors,
// 8192 entries) starts at sector 1.
struct Table {
  std::vector<std::uint8_t> Bytes = std::vector<std::uint8_t>(80 * 512, 0);
  FileSystemInfo Info;
  Table() {
    Info.FileSystem = fsExFAT;
    Info.BlockSize = 512;
    Info.BlockCount = 8190;
    Info.FAT32.OffsetOfFirstFAT = 512;
    Info.FAT32.LengthOfFAT = 64 * 512;
    set(0, 0xFFFFFFF8);
    set(1, 0xFFFFFFFF);
  }
  void set(std::uint32_t cluster, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) Bytes[512 + 4 * cluster + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
};

struct ChainCase {
  const char* FName;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> FEntries;
  std::uint32_t FFirst;
  std::uint64_t FSize;
  std::vector<std::uint32_t> FClusters;
  std::uint32_t FChainStatus;
  std::uint32_t FSizeStatus;
};

class ExfatChainTest : public ::testing::TestWithParam<ChainCase> {};

TEST_P(ExfatChainTest, EndsAndReports) {
  const ChainCase& c = GetParam();
  Table t;
  for (const auto& [cluster, value] : c.FEntries) t.set(cluster, value);
  Utils::MemoryDataView view(t.Bytes);
  ExFATTable table(view, t.Info, 0);
  std::deque<std::uint32_t> out;
  std::uint32_t chainStatus = 99;
  std::uint32_t sizeStatus = 99;
  table.chain(c.FFirst, out, c.FSize, &chainStatus, &sizeStatus);
  EXPECT_EQ(std::vector<std::uint32_t>(out.begin(), out.end()), c.FClusters);
  EXPECT_EQ(chainStatus, c.FChainStatus);
  EXPECT_EQ(sizeStatus, c.FSizeStatus);
}

INSTANTIATE_TEST_SUITE_P(
    Chains, ExfatChainTest,
    ::testing::Values(
        ChainCase{"EndOfChain", {{5, 6}, {6, 0xFFFFFFFF}}, 5, 1024, {5, 6}, ecsEndOfChain, essExact},
        ChainCase{"Loop", {{5, 6}, {6, 7}, {7, 5}}, 5, 0, {5, 6, 7}, ecsLoop, essLong},
        ChainCase{"BadClusterMark", {{5, 0xFFFFFFF7}}, 5, 0, {5}, ecsOutOfRange, essLong},
        ChainCase{"FreeInside", {{5, 6}}, 5, 1536, {5, 6}, ecsFreeInside, essShort},
        ChainCase{"FreeFirstTakesFreeRun", {}, 5, 3 * 512, {5, 6, 7}, ecsFreeFirstCluster, essExact},
        ChainCase{"FreeFirstStopsAtUsed", {{6, 0xFFFFFFFF}}, 5, 3 * 512, {5}, ecsFreeFirstCluster, essShort},
        ChainCase{"FreeFirstSizeZero", {}, 5, 0, {5}, ecsFreeFirstCluster, essLong},
        ChainCase{"FirstCluster1", {}, 1, 0, {}, ecsOutOfRange, essShort},
        ChainCase{"FirstPastHeap", {}, 8192, 0, {}, ecsOutOfRange, essShort},
        // Across the 4096-entry window: cluster 4095 links to 4096.
        ChainCase{"AcrossWindows", {{4095, 4096}, {4096, 0xFFFFFFFF}}, 4095, 0, {4095, 4096}, ecsEndOfChain,
                  essLong}),
    [](const auto& info) { return std::string(info.param.FName); });

TEST(ExfatTableTest, EntriesOutsideTheTableReadFree) {
  Table t;
  t.set(8191, 0xFFFFFFFF);
  Utils::MemoryDataView view(t.Bytes);
  ExFATTable table(view, t.Info, 0);
  EXPECT_EQ(table.entry(8191), 0xFFFFFFFFu);
  EXPECT_EQ(table.entry(8192), 0u);  // past the table's 8192 entries
  EXPECT_EQ(table.entry(1), 0xFFFFFFFFu);
}

TEST(ExfatTableTest, ValidWithTenGoodEntriesForEachBadOne) {
  // One sector: entries 2 to 127, of which `bad` hold the value 1.
  for (const auto& [bad, valid] : {std::pair{11u, true}, std::pair{12u, false}}) {
    Table t;
    t.Info.FAT32.LengthOfFAT = 512;
    for (std::uint32_t c = 2; c < 128; ++c) t.set(c, c < 2 + bad ? 1 : 0xFFFFFFFF);
    Utils::MemoryDataView view(t.Bytes);
    ExFATTable table(view, t.Info, 0);
    EXPECT_EQ(table.isValid(), valid) << bad;  // 115 >= 110; 114 < 120
  }
}

}  // namespace
}  // namespace ExfatTableTestFile

}  // namespace FileSystems
