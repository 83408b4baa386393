// The MBR volume system over a disk sfdisk partitioned (two primaries, an
// extended partition with two logical ones), read where sfdisk put it and
// shifted further into a device, and the detection table that chooses it.

#include "VolumeSystems/MbrVolumeSystem.h"
#include "VolumeSystems/VolumeSystemDetection.h"

#include "BlockIO/MemoryDataView.h"
#include "TestKit/BorrowedDataView.h"
#include "TestKit/FatVolume.h"
#include "TestKit/MbrDisk.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <sstream>

namespace VolumeSystems {

namespace MbrVolumeSystemTestFile {
namespace {

using Disk = TestKit::MbrDisk;
constexpr std::uint64_t kDiskSectors = Disk::kSectors;
constexpr std::uint64_t kExtendedStart = Disk::kExtendedStart;

const Disk& madeDisk() { return TestKit::sfdiskMbrDisk(); }

// The volumes sfdisk listed (the extended partition is none), each `shift`
// sectors further on.
std::vector<VolumeInfo> expectedVolumes(std::uint64_t shift) {
  std::vector<VolumeInfo> volumes;
  for (const TestKit::PartitionEntry& p : madeDisk().FPartitions) {
    if (p.Type == 0x05 || p.Type == 0x0F) continue;
    volumes.push_back(VolumeInfo{Utils::Extent(shift + p.Start, shift + p.Start + p.Size), p.Type, false, 0});
  }
  volumes.front().Active = true;
  return volumes;
}

void expectVolumes(const VolumeSystem& system, std::uint64_t shift) {
  const std::vector<VolumeInfo> expected = expectedVolumes(shift);
  ASSERT_EQ(system.volumes().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    const VolumeInfo& v = system.volumes()[i];
    EXPECT_EQ(v.Sectors, expected[i].Sectors);
    EXPECT_EQ(v.Type, expected[i].Type);
    EXPECT_EQ(v.Active, expected[i].Active);
  }
  // The primaries are listed by the MBR; each logical one by the EBR just
  // before it, inside the extended partition.
  EXPECT_EQ(system.volumes()[0].TableSector, shift);
  EXPECT_EQ(system.volumes()[1].TableSector, shift);
  for (std::size_t i = 2; i < 4; ++i) {
    EXPECT_GE(system.volumes()[i].TableSector, shift + kExtendedStart);
    EXPECT_LT(system.volumes()[i].TableSector, system.volumes()[i].Sectors.begin());
  }
  ASSERT_EQ(system.tableSectors().size(), 3u);
  EXPECT_EQ(system.tableSectors()[0], Utils::Extent(shift, shift + 1));
  EXPECT_EQ(system.tableSectors()[1], Utils::Extent(shift + kExtendedStart, shift + kExtendedStart + 1));
}

TEST(MbrVolumeSystemTest, ListsThePartitionsSfdiskWrote) {
  const Disk& disk = madeDisk();
  ASSERT_EQ(disk.FPartitions.size(), 5u);
  Utils::MemoryDataView view(disk.FBytes);
  const std::unique_ptr<MbrVolumeSystem> mbr = MbrVolumeSystem::open(view, 0);
  ASSERT_NE(mbr, nullptr);
  EXPECT_EQ(mbr->format(), vsMBR);
  EXPECT_EQ(mbr->firstSector(), 0u);
  EXPECT_EQ(mbr->entries().size(), 3u);
  EXPECT_EQ(mbr->extendedRecords().size(), 2u);
  expectVolumes(*mbr, 0);
}

// A table met further into a device (a disk image inside a partition):
// every sector it names counts from its own.
TEST(MbrVolumeSystemTest, CountsFromTheTablesOwnSector) {
  constexpr std::uint64_t kShift = 63;
  std::vector<std::uint8_t> bytes(kShift * 512, 0);
  bytes.insert(bytes.end(), madeDisk().FBytes.begin(), madeDisk().FBytes.end());
  Utils::MemoryDataView view(bytes);
  const VolumeSystemDetection found = detectVolumeSystem(view, kShift);
  ASSERT_EQ(found.Match, vmOne);
  EXPECT_EQ(found.System->firstSector(), kShift);
  expectVolumes(*found.System, kShift);
}

// What no volume system holds, or what is cut short, gives no volumes and
// no fault.
TEST(MbrVolumeSystemTest, NoTableAndCutTables) {
  const std::vector<std::uint8_t>& made = madeDisk().FBytes;
  ASSERT_FALSE(made.empty());
  std::vector<std::uint8_t> zeros(4096, 0);
  Utils::MemoryDataView empty(zeros);
  EXPECT_EQ(detectVolumeSystem(empty, 0).Match, vmNone);
  EXPECT_EQ(detectVolumeSystem(empty, ~std::uint64_t{0}).Match, vmNone);
  for (std::size_t cut : {std::size_t{0}, std::size_t{511}}) {
    TestKit::BorrowedDataView view(std::span<const std::uint8_t>(made.data(), cut));
    EXPECT_EQ(detectVolumeSystem(view, 0).Match, vmNone) << "cut " << cut;
  }
  // Cut inside the extended partition: the primaries stay, the logical
  // volumes behind the missing EBR go.
  TestKit::BorrowedDataView view(std::span<const std::uint8_t>(made.data(), kExtendedStart * 512 + 100));
  const VolumeSystemDetection found = detectVolumeSystem(view, 0);
  ASSERT_EQ(found.Match, vmOne);
  EXPECT_EQ(found.System->volumes().size(), 2u);
}

// Two formats that read a table at the same sector are a result of their
// own: neither is chosen, both are named.
std::unique_ptr<VolumeSystem> openAnything(Utils::DataView& view, std::uint64_t sector) {
  return MbrVolumeSystem::open(view, sector);
}
std::unique_ptr<VolumeSystem> openNothing(Utils::DataView&, std::uint64_t) { return nullptr; }

TEST(VolumeSystemDetectionTest, TwoFormatsThatMatchAreRefused) {
  Utils::MemoryDataView view(madeDisk().FBytes);
  ASSERT_FALSE(madeDisk().FBytes.empty());
  const VolumeSystemFormat twoClaims[] = {{vsMBR, openAnything}, {vsUnknown, openAnything}};
  const VolumeSystemDetection both = detectVolumeSystem(view, 0, twoClaims);
  EXPECT_EQ(both.Match, vmSeveral);
  EXPECT_EQ(both.System, nullptr);
  EXPECT_EQ(both.Claimants, (std::vector<EVolumeSystem>{vsMBR, vsUnknown}));
  std::ostringstream text;
  text << both;
  EXPECT_EQ(text.str(), "MBR and Unknown both match");

  const VolumeSystemFormat oneClaim[] = {{vsUnknown, openNothing}, {vsMBR, openAnything}};
  const VolumeSystemDetection one = detectVolumeSystem(view, 0, oneClaim);
  EXPECT_EQ(one.Match, vmOne);
  ASSERT_NE(one.System, nullptr);
  EXPECT_EQ(one.Claimants, (std::vector<EVolumeSystem>{vsMBR}));

  // The table VX5 uses: each format once.
  std::set<EVolumeSystem> formats;
  for (const VolumeSystemFormat& format : volumeSystemFormats()) EXPECT_TRUE(formats.insert(format.Format).second);
  EXPECT_EQ(formats.count(vsMBR), 1u);
}

}  // namespace
}  // namespace MbrVolumeSystemTestFile

}  // namespace VolumeSystems
