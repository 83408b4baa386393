// An MBR disk made by sfdisk (two primaries, an extended partition with two
// logical ones) with FAT volumes put in by mkfs.vfat --offset; the damaged
// tables that no tool writes are this disk with single entries patched.

#include "FileSystems/Analyzers/AnalyzerMBRPartitionScheme.h"

#include "BlockIO/MemoryDataView.h"
#include "FileSystems/Analyzers/AnalyzerBootSectors.h"
#include "FileSystems/Analyzers/ComponentFAT1XBootSector.h"
#include "Foundation/LogDispatcher.h"
#include "Foundation/LogLevel.h"
#include "TestKit/BorrowedDataView.h"
#include "TestKit/ByteWriters.h"
#include "TestKit/FatVolume.h"
#include "TestKit/MbrDisk.h"
#include "TestKit/LogCapture.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <functional>

namespace FileSystems {

namespace AnalyzerMBRPartitionSchemeTestFile {
namespace {

using Disk = TestKit::MbrDisk;
constexpr std::uint64_t kDiskSectors = Disk::kSectors;
constexpr std::uint64_t kExtendedStart = Disk::kExtendedStart;

const Disk& madeDisk() { return TestKit::sfdiskMbrDiskWithFat(); }

std::unique_ptr<ComponentMasterBootRecord> analyzeMBR(std::span<const std::uint8_t> bytes) {
  TestKit::BorrowedDataView view(bytes);
  const std::uint8_t* sector = bytes.size() >= 512 ? bytes.data() : nullptr;
  auto component = AnalyzerMBRPartitionScheme().analyze(sector, 0, &view);
  return std::unique_ptr<ComponentMasterBootRecord>(static_cast<ComponentMasterBootRecord*>(component.release()));
}

std::vector<std::unique_ptr<Component>> detachAll(Component& component) {
  std::vector<std::unique_ptr<Component>> related;
  while (component.relatedComponentCount() > 0) related.push_back(component.detachRelatedComponent(0));
  return related;
}

TEST(AnalyzerMBRPartitionSchemeTest, ReadsTheTableSfdiskWrote) {
  const Disk& disk = madeDisk();
  ASSERT_EQ(disk.FPartitions.size(), 5u);
  std::vector<std::uint8_t> bytes = disk.FBytes;
  auto mbr = analyzeMBR(bytes);
  ASSERT_NE(mbr, nullptr);
  EXPECT_EQ(mbr->type(), ctMasterBootRecord);
  EXPECT_EQ(mbr->sectorRange(), Utils::Extent(0, 1));
  ASSERT_EQ(mbr->partitionCount(), 3u);
  for (unsigned i = 0; i < 3; ++i) {
    const TestKit::PartitionEntry& p = disk.FPartitions[i];
    EXPECT_EQ(mbr->partitionSectorRange(i), Utils::Extent(p.Start, p.Start + p.Size)) << "partition " << i;
    EXPECT_EQ(mbr->partitionType(i), p.Type) << "partition " << i;
  }
  EXPECT_THROW(mbr->partitionType(3), std::out_of_range);

  // One EBR per logical partition, the chain listed from its last EBR.
  auto ebrs = detachAll(*mbr);
  ASSERT_EQ(ebrs.size(), 2u);
  for (unsigned k = 0; k < 2; ++k) {
    const TestKit::PartitionEntry& logical = disk.FPartitions[4 - k];
    auto& ebr = static_cast<ComponentExtendedBootRecord&>(*ebrs[k]);
    EXPECT_EQ(ebr.type(), ctExtendedBootRecord);
    EXPECT_EQ(ebr.partitionSectorRange(), Utils::Extent(logical.Start, logical.Start + logical.Size));
    EXPECT_EQ(ebr.partitionType(), logical.Type);
    EXPECT_LT(ebr.sectorRange().begin(), logical.Start);
    EXPECT_GE(ebr.sectorRange().begin(), kExtendedStart);
  }
  EXPECT_EQ(ebrs[1]->sectorRange(), Utils::Extent(kExtendedStart, kExtendedStart + 1));

  // Every partition starts with the volume mkfs put there.
  Utils::MemoryDataView view(bytes);
  for (std::size_t i : {0, 1, 3, 4}) {
    const TestKit::PartitionEntry& p = disk.FPartitions[i];
    auto bs = AnalyzerFAT1XBootSector().analyze(bytes.data() + p.Start * 512, p.Start, &view);
    ASSERT_NE(bs, nullptr) << "partition " << i;
    EXPECT_EQ(static_cast<ComponentFAT1XBootSector&>(*bs).sectorCount(), p.Size) << "partition " << i;
  }
}

// The offsets of the tables in the disk: entry i of the MBR, of the first EBR
// (at the extended partition's start) and of the second (found by the walk).
std::size_t mbrEntry(int i) { return 446 + 16 * i; }
std::size_t ebr1Entry(int i) { return kExtendedStart * 512 + 446 + 16 * i; }
std::size_t ebr2Entry(int i) {
  const std::size_t link = ebr1Entry(1) + 8;
  const std::vector<std::uint8_t>& b = madeDisk().FBytes;
  const std::uint32_t relative = b[link] | b[link + 1] << 8 | b[link + 2] << 16 | std::uint32_t{b[link + 3]} << 24;
  return (kExtendedStart + relative) * 512 + 446 + 16 * i;
}

using TestKit::putLE32;

// A link entry of an EBR: type 5, CHS zero, first sector and count.
void putLink(std::vector<std::uint8_t>& b, std::size_t entry, std::uint32_t first, std::uint32_t count) {
  std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(entry), 16, 0);
  b[entry + 4] = 0x05;
  putLE32(b, entry + 8, first);
  putLE32(b, entry + 12, count);
}

struct TableCase {
  const char* FName;
  std::function<void(std::vector<std::uint8_t>&)> FPatch;
  int FPartitions;  // -1: no MBR
  unsigned FEBRs;
};

class MBRTableTest : public ::testing::TestWithParam<TableCase> {};

TEST_P(MBRTableTest, PatchedTables) {
  const TableCase& c = GetParam();
  std::vector<std::uint8_t> bytes = madeDisk().FBytes;
  ASSERT_FALSE(bytes.empty());
  c.FPatch(bytes);
  auto mbr = analyzeMBR(bytes);
  if (c.FPartitions < 0) {
    EXPECT_EQ(mbr, nullptr);
    return;
  }
  ASSERT_NE(mbr, nullptr);
  EXPECT_EQ(mbr->partitionCount(), static_cast<unsigned>(c.FPartitions));
  EXPECT_EQ(mbr->relatedComponentCount(), c.FEBRs);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, MBRTableTest,
    ::testing::Values(
        TableCase{"AsMade", [](auto&) {}, 3, 2},
        TableCase{"NoSignature", [](auto& b) { b[510] = 0; }, -1, 0},
        TableCase{"AllZeroTable", [](auto& b) { std::fill_n(b.begin() + 446, 64, 0); }, -1, 0},
        TableCase{"Status81DropsOnlyThatEntry", [](auto& b) { b[mbrEntry(0)] = 0x81; }, 2, 2},
        TableCase{"ReversedCHSRefusesTheTable",
                  [](auto& b) { std::swap_ranges(b.begin() + 447, b.begin() + 450, b.begin() + 451); }, -1, 0},
        TableCase{"ZeroCHSIsNotTested",
                  [](auto& b) {
                    std::fill_n(b.begin() + mbrEntry(1) + 1, 3, 0);
                    std::fill_n(b.begin() + mbrEntry(1) + 5, 3, 0);
                  },
                  3, 2},
        TableCase{"Type85IsNotFollowed", [](auto& b) { b[mbrEntry(2) + 4] = 0x85; }, 3, 0},
        TableCase{"EBRWithoutSignatureIsRead", [](auto& b) { b[kExtendedStart * 512 + 510] = 0; }, 3, 2},
        TableCase{"EBRLinksToItself",
                  [](auto& b) {
                    const std::size_t self = ebr2Entry(0) - 446 - kExtendedStart * 512;
                    putLink(b, ebr2Entry(1), static_cast<std::uint32_t>(self / 512), 1);
                  },
                  3, 2},
        TableCase{"EBRLinksBackToTheMBR", [](auto& b) { putLink(b, ebr2Entry(1), 100, 0); }, 3, 2},
        TableCase{"FirstEBRLinksBackToTheMBR", [](auto& b) { putLink(b, ebr1Entry(1), 100, 0); }, 3, 1},
        TableCase{"EmptyExtendedPartitionLeadsToTheMBR", [](auto& b) { putLE32(b, mbrEntry(2) + 12, 0); }, 3, 0}),
    [](const auto& info) { return std::string(info.param.FName); });

TEST(AnalyzerMBRPartitionSchemeTest, PartitionEndWrapsAt32Bits) {
  std::vector<std::uint8_t> bytes = madeDisk().FBytes;
  putLE32(bytes, mbrEntry(1) + 12, 0xFFFFF000u);  // 8192 + count passes 2^32
  auto mbr = analyzeMBR(bytes);
  ASSERT_NE(mbr, nullptr);
  EXPECT_TRUE(mbr->partitionSectorRange(1).empty());
}

TEST(AnalyzerMBRPartitionSchemeTest, LogsWhyAnEntryIsSkipped) {
  std::vector<std::uint8_t> bytes = madeDisk().FBytes;
  bytes[mbrEntry(0)] = 0x81;
  const int savedLevel = Log::globalLevel;
  Log::globalLevel = Log::llDebug;
  TestKit::LogCapture capture;
  analyzeMBR(bytes);
  Log::globalLevel = savedLevel;
  bool found = false;
  for (const std::string& m : capture.messages())
    found = found || m.find("SectorIndex=0 EntryIndex=0 Status=129 not valid") != std::string::npos;
  EXPECT_TRUE(found) << ::testing::PrintToString(capture.messages());
}

// Every single-bit flip of the MBR's table and of both EBRs, and the disk cut
// at and around each table: the walk ends, stays inside the view and never
// lists more EBRs than the disk holds.
TEST(AnalyzerMBRPartitionSchemeTest, FlippedAndCutTablesEndTheWalk) {
  const std::vector<std::uint8_t>& made = madeDisk().FBytes;
  ASSERT_FALSE(made.empty());
  std::vector<std::uint8_t> bytes = made;
  for (std::size_t table : {mbrEntry(0), ebr1Entry(0), ebr2Entry(0)}) {
    for (std::size_t bit = 0; bit < 66 * 8; ++bit) {
      const auto flip = static_cast<std::uint8_t>(1u << (bit % 8));
      bytes[table + bit / 8] ^= flip;
      auto mbr = analyzeMBR(bytes);
      bytes[table + bit / 8] ^= flip;
      if (mbr) {
        EXPECT_LE(mbr->relatedComponentCount(), 3u) << "table " << table << " bit " << bit;
      }
    }
  }
  for (std::size_t cut : {std::size_t{0}, std::size_t{511}, std::size_t{512}, kExtendedStart * 512,
                          kExtendedStart * 512 + 511, ebr2Entry(0), ebr2Entry(0) + 100}) {
    auto mbr = analyzeMBR(std::span<const std::uint8_t>(made.data(), cut));
    if (cut < 512) {
      EXPECT_EQ(mbr, nullptr);
    } else if (mbr) {
      EXPECT_LE(mbr->relatedComponentCount(), cut > ebr2Entry(0) ? 2u : 1u) << "cut " << cut;
    }
  }
}

}  // namespace
}  // namespace AnalyzerMBRPartitionSchemeTestFile

}  // namespace FileSystems
