// The GPT volume system over disks sfdisk partitioned at test time (a
// Windows-style layout: the Microsoft reserved partition first; a 3 TiB
// sparse disk with a partition past 2 TiB), its backup header taken when the
// primary is damaged, damaged and hostile tables refused or bounded, 4 KiB
// logical blocks, and the detection table's choice between a protective or
// hybrid MBR and its GPT.

#include "VolumeSystems/GptVolumeSystem.h"
#include "VolumeSystems/MbrVolumeSystem.h"
#include "VolumeSystems/VolumeSystemDetection.h"

#include "BlockIO/MemoryDataView.h"
#include "Foundation/ByteOrder.h"
#include "TestKit/BorrowedDataView.h"
#include "TestKit/ByteWriters.h"
#include "TestKit/FatVolume.h"
#include "TestKit/Fixtures.h"
#include "TestKit/GeneratedDataView.h"
#include "TestKit/RunTool.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <regex>
#include <sstream>

namespace VolumeSystems {

namespace GptVolumeSystemTestFile {
namespace {

constexpr std::uint64_t kDiskSectors = 8192;  // 4 MiB
constexpr std::uint64_t kLastLba = kDiskSectors - 1;

const char* const kWindowsScript =
    "label: gpt\n"
    "first-lba: 34\n"
    "start=34, size=2014, type=E3C9E316-0B5C-4DB8-817D-F92DF00215AE, name=\"Microsoft reserved partition\"\n"
    "start=2048, size=4096, type=EBD0A0A2-B9E5-4433-87C0-68B6B72699C7, name=\"Basic data partition\"\n"
    "start=6144, size=1024, type=0FC63DAF-8483-4772-8E79-3D69D8477DE4\n";

struct Span {
  std::uint64_t Start = 0;
  std::uint64_t Size = 0;
};

// The partitions as sfdisk -d lists them.
std::vector<Span> sfdiskSpans(const std::string& path) {
  std::string report;
  EXPECT_EQ(TestKit::runToolWithIO({"sfdisk", "-d", path}, "", report), 0) << "sfdisk -d failed for " << path;
  std::vector<Span> spans;
  const std::regex line(R"(start=\s*(\d+), size=\s*(\d+))");
  for (std::sregex_iterator it(report.begin(), report.end(), line), end; it != end; ++it)
    spans.push_back({std::stoull((*it)[1].str()), std::stoull((*it)[2].str())});
  return spans;
}

struct Disk {
  std::vector<std::uint8_t> FBytes;
  std::vector<Span> FSpans;
};

const Disk& windowsDisk() {
  static const Disk disk = [] {
    TestKit::TempDir dir;
    const std::string path = dir.file("gpt.img");
    Disk d;
    if (!TestKit::partitionDisk(path, kDiskSectors * 512, kWindowsScript)) return d;
    d.FSpans = sfdiskSpans(path);
    d.FBytes = TestKit::readFileRange(path, 0, kDiskSectors * 512);
    return d;
  }();
  return disk;
}

std::uint32_t crcOf(const std::uint8_t* bytes, std::size_t length) {
  return static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0), bytes, static_cast<uInt>(length)));
}

// Seals a header again after an edit: its entry array's CRC (when the
// array is given) and its own.
void sealHeader(std::uint8_t* header, std::uint32_t blockSize, const std::uint8_t* entries) {
  const std::uint64_t arrayBytes = std::uint64_t{Utils::loadLE32(header + 80)} * Utils::loadLE32(header + 84);
  if (entries != nullptr) TestKit::storeLE32(header + 88, crcOf(entries, arrayBytes));
  const std::uint32_t headerSize = std::min<std::uint32_t>(Utils::loadLE32(header + 12), blockSize);
  TestKit::storeLE32(header + 16, 0);
  TestKit::storeLE32(header + 16, crcOf(header, headerSize));
}

// The same for the header on block `lba` of a whole disk.
void resealHeader(std::vector<std::uint8_t>& disk, std::uint64_t lba, std::uint32_t blockSize = 512) {
  std::uint8_t* header = disk.data() + lba * blockSize;
  const std::uint64_t entryLba = Utils::loadLE32(header + 72) | std::uint64_t{Utils::loadLE32(header + 76)} << 32;
  const std::uint64_t arrayBytes = std::uint64_t{Utils::loadLE32(header + 80)} * Utils::loadLE32(header + 84);
  const bool fits = entryLba < disk.size() / blockSize && arrayBytes <= disk.size() - entryLba * blockSize;
  sealHeader(header, blockSize, fits ? disk.data() + entryLba * blockSize : nullptr);
}

void expectWindowsVolumes(const VolumeSystem& system, std::uint64_t shift) {
  const std::vector<Span>& spans = windowsDisk().FSpans;
  ASSERT_EQ(system.volumes().size(), spans.size());
  for (std::size_t i = 0; i < spans.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(system.volumes()[i].Sectors,
              Utils::Extent(shift + spans[i].Start, shift + spans[i].Start + spans[i].Size));
    EXPECT_EQ(system.volumes()[i].Type, 0u);
  }
}

TEST(GptVolumeSystemTest, ListsThePartitionsSfdiskWrote) {
  const Disk& disk = windowsDisk();
  ASSERT_EQ(disk.FSpans.size(), 3u);
  Utils::MemoryDataView view(disk.FBytes);
  const VolumeSystemDetection found = detectVolumeSystem(view, 0);
  ASSERT_EQ(found.Match, vmOne) << found;
  // The protective MBR is no claim of its own.
  EXPECT_EQ(found.Claimants, std::vector<EVolumeSystem>{vsGPT});
  const auto& gpt = static_cast<const GptVolumeSystem&>(*found.System);
  EXPECT_EQ(gpt.blockSize(), 512u);
  EXPECT_FALSE(gpt.fromBackup());
  EXPECT_FALSE(gpt.hybridMbr());
  EXPECT_EQ(gpt.header().EntryCount, 128u);
  EXPECT_EQ(gpt.header().AlternateLba, kLastLba);
  ASSERT_EQ(gpt.entries().size(), 3u);
  EXPECT_EQ(gpt.entries()[0].Name, u"Microsoft reserved partition");
  EXPECT_EQ(gpt.entries()[1].TypeGuid[0], 0xA2);  // EBD0A0A2 stored little-endian
  expectWindowsVolumes(gpt, 0);
  ASSERT_EQ(gpt.tableSectors().size(), 3u);
  EXPECT_EQ(gpt.tableSectors()[1], Utils::Extent(1, 2));
  EXPECT_EQ(gpt.tableSectors()[2], Utils::Extent(2, 34));
  std::ostringstream text;
  text << found;
  EXPECT_EQ(text.str(), "GPT");
}

// A disk image met further into a device: its LBAs count from its MBR.
TEST(GptVolumeSystemTest, CountsFromTheTablesOwnSector) {
  constexpr std::uint64_t kShift = 2048;
  std::vector<std::uint8_t> bytes(kShift * 512, 0);
  bytes.insert(bytes.end(), windowsDisk().FBytes.begin(), windowsDisk().FBytes.end());
  Utils::MemoryDataView view(bytes);
  const VolumeSystemDetection found = detectVolumeSystem(view, kShift);
  ASSERT_EQ(found.Match, vmOne);
  EXPECT_EQ(found.System->firstSector(), kShift);
  expectWindowsVolumes(*found.System, kShift);
}

// A damaged primary: the backup on the last LBA gives the same volumes.
struct BackupCase {
  const char* FName;
  std::function<void(std::vector<std::uint8_t>&)> FDamage;
};
class GptBackupTest : public ::testing::TestWithParam<BackupCase> {};

TEST_P(GptBackupTest, TakesTheBackup) {
  std::vector<std::uint8_t> bytes = windowsDisk().FBytes;
  ASSERT_FALSE(bytes.empty());
  GetParam().FDamage(bytes);
  Utils::MemoryDataView view(bytes);
  const VolumeSystemDetection found = detectVolumeSystem(view, 0);
  ASSERT_EQ(found.Match, vmOne) << found;
  const auto& gpt = static_cast<const GptVolumeSystem&>(*found.System);
  EXPECT_TRUE(gpt.fromBackup());
  EXPECT_EQ(gpt.header().MyLba, kLastLba);
  EXPECT_EQ(gpt.tableSectors()[1], Utils::Extent(kLastLba, kLastLba + 1));
  expectWindowsVolumes(gpt, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Primary, GptBackupTest,
    ::testing::Values(BackupCase{"HeaderZeroed", [](auto& b) { std::fill_n(b.begin() + 512, 512, 0); }},
                      BackupCase{"HeaderCrc", [](auto& b) { b[512 + 60] ^= 1; }},
                      BackupCase{"EntryArrayCrc", [](auto& b) { b[1024 + 200] ^= 1; }},
                      // A header sealed again over a bad field is still refused.
                      BackupCase{"EntrySizeResealed", [](auto& b) {
                                   TestKit::storeLE32(&b[512 + 84], 100);
                                   resealHeader(b, 1);
                                 }},
                      BackupCase{"OwnLbaWrong", [](auto& b) {
                                   TestKit::storeLE64(&b[512 + 24], 7);
                                   resealHeader(b, 1);
                                 }}),
    [](const auto& i) { return std::string(i.param.FName); });

// Damage to both tables, or fields no real table holds, sealed with good
// CRCs: refused (no volume system), or the bad entry left out.
struct DamagedCase {
  const char* FName;
  std::function<void(std::uint8_t* header)> FEditHeader;  // applied to both headers, then resealed
  std::function<void(std::vector<std::uint8_t>&)> FEditDisk;  // before; entries sealed by the reseal
  int FVolumes;  // -1: no GPT
};
class GptDamagedTest : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(GptDamagedTest, RefusesOrBounds) {
  const DamagedCase& c = GetParam();
  std::vector<std::uint8_t> bytes = windowsDisk().FBytes;
  ASSERT_FALSE(bytes.empty());
  if (c.FEditDisk) c.FEditDisk(bytes);
  for (const std::uint64_t lba : {std::uint64_t{1}, kLastLba}) {
    if (c.FEditHeader) c.FEditHeader(&bytes[lba * 512]);
    resealHeader(bytes, lba);
  }
  Utils::MemoryDataView view(bytes);
  const std::unique_ptr<GptVolumeSystem> gpt = GptVolumeSystem::open(view, 0);
  if (c.FVolumes < 0) {
    EXPECT_EQ(gpt, nullptr);
    // Without its GPT, the protective MBR stands alone: its one entry.
    const VolumeSystemDetection found = detectVolumeSystem(view, 0);
    EXPECT_EQ(found.Claimants, std::vector<EVolumeSystem>{vsMBR});
    return;
  }
  ASSERT_NE(gpt, nullptr);
  EXPECT_EQ(gpt->volumes().size(), static_cast<std::size_t>(c.FVolumes));
  for (const VolumeInfo& v : gpt->volumes()) EXPECT_LE(v.Sectors.end(), kDiskSectors);
}

// Entry i of both arrays (primary at LBA 2, backup at LBA kLastLba - 32).
void editEntry(std::vector<std::uint8_t>& b, int i, const std::function<void(std::uint8_t*)>& edit) {
  edit(&b[2 * 512 + i * 128]);
  edit(&b[(kLastLba - 32) * 512 + i * 128]);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, GptDamagedTest,
    ::testing::Values(
        DamagedCase{"EntryCountHuge", [](std::uint8_t* h) { TestKit::storeLE32(h + 80, 0xFFFFFFFFu); }, nullptr, -1},
        DamagedCase{"EntryCountPastCap",
                    [](std::uint8_t* h) { TestKit::storeLE32(h + 80, GptVolumeSystem::kMaxEntries + 1); }, nullptr,
                    -1},
        DamagedCase{"EntrySizeZero", [](std::uint8_t* h) { TestKit::storeLE32(h + 84, 0); }, nullptr, -1},
        DamagedCase{"EntrySizeOdd", [](std::uint8_t* h) { TestKit::storeLE32(h + 84, 129); }, nullptr, -1},
        DamagedCase{"EntrySizeHuge", [](std::uint8_t* h) { TestKit::storeLE32(h + 84, 8192); }, nullptr, -1},
        DamagedCase{"HeaderSizeSmall", [](std::uint8_t* h) { TestKit::storeLE32(h + 12, 91); }, nullptr, -1},
        DamagedCase{"HeaderSizePastBlock", [](std::uint8_t* h) { TestKit::storeLE32(h + 12, 513); }, nullptr, -1},
        DamagedCase{"EntryArrayPastDisk", [](std::uint8_t* h) { TestKit::storeLE64(h + 72, kLastLba - 4); }, nullptr, -1},
        DamagedCase{"EntryArrayLbaHuge", [](std::uint8_t* h) { TestKit::storeLE64(h + 72, ~std::uint64_t{0}); }, nullptr, -1},
        DamagedCase{"NoEntries", [](std::uint8_t* h) { TestKit::storeLE32(h + 80, 0); }, nullptr, 0},
        // Entries of 256 bytes: the same array read as 64 entries, every
        // second one of the original (entries 0 and 2) at the start of one.
        DamagedCase{"EntrySizeLarger", [](std::uint8_t* h) {
                      TestKit::storeLE32(h + 80, 64);
                      TestKit::storeLE32(h + 84, 256);
                    }, nullptr, 2},
        DamagedCase{"EntryPastDisk", nullptr, [](auto& b) {
                      editEntry(b, 2, [](std::uint8_t* e) {
                        TestKit::storeLE64(e + 32, kDiskSectors + 10);
                        TestKit::storeLE64(e + 40, kDiskSectors + 20);
                      });
                    }, 2},
        DamagedCase{"EntryLbaWraps", nullptr, [](auto& b) {
                      editEntry(b, 2, [](std::uint8_t* e) {
                        TestKit::storeLE64(e + 32, ~std::uint64_t{0} - 1);
                        TestKit::storeLE64(e + 40, ~std::uint64_t{0});
                      });
                    }, 2},
        DamagedCase{"EntryEndsBeforeItBegins", nullptr, [](auto& b) {
                      editEntry(b, 1, [](std::uint8_t* e) { TestKit::storeLE64(e + 40, 100); });
                    }, 2},
        DamagedCase{"EntryEndClipped", nullptr, [](auto& b) {
                      editEntry(b, 2, [](std::uint8_t* e) { TestKit::storeLE64(e + 40, ~std::uint64_t{0} / 2); });
                    }, 3}),
    [](const auto& i) { return std::string(i.param.FName); });

// Both copies damaged the same way: no GPT.
TEST(GptVolumeSystemTest, BothCopiesDamaged) {
  ASSERT_FALSE(windowsDisk().FBytes.empty());
  for (const std::uint64_t offset : {std::uint64_t{60}, std::uint64_t{512 + 200}}) {
    std::vector<std::uint8_t> bytes = windowsDisk().FBytes;
    bytes[512 + offset] ^= 1;                           // primary header or array
    bytes[kLastLba * 512 + offset - (offset > 512 ? 33 * 512 : 0)] ^= 1;  // the same in the backup
    Utils::MemoryDataView view(bytes);
    EXPECT_EQ(GptVolumeSystem::open(view, 0), nullptr) << offset;
  }
}

// Cut short anywhere in the primary: no GPT and no fault; cut after the
// primary's array (the backup lost): the primary alone.
TEST(GptVolumeSystemTest, CutShort) {
  const std::vector<std::uint8_t>& made = windowsDisk().FBytes;
  ASSERT_FALSE(made.empty());
  for (std::size_t cut : {std::size_t{0}, std::size_t{600}, std::size_t{1024}, std::size_t{5000}}) {
    TestKit::BorrowedDataView view(std::span<const std::uint8_t>(made.data(), cut));
    EXPECT_EQ(GptVolumeSystem::open(view, 0), nullptr) << "cut " << cut;
  }
  TestKit::BorrowedDataView view(std::span<const std::uint8_t>(made.data(), 5000 * 512));
  const std::unique_ptr<GptVolumeSystem> gpt = GptVolumeSystem::open(view, 0);
  ASSERT_NE(gpt, nullptr);
  EXPECT_FALSE(gpt->fromBackup());
  // The data partition runs past the cut and is clipped to it; the last
  // one lies wholly behind it.
  ASSERT_EQ(gpt->volumes().size(), 2u);
  EXPECT_EQ(gpt->volumes()[1].Sectors, Utils::Extent(2048, 5000));
}

// A hybrid MBR (a partition of its own beside the 0xEE entry): the GPT is
// taken. With both GPT headers gone, the MBR's entries are what is left.
TEST(GptVolumeSystemTest, HybridMbrYieldsToTheGpt) {
  std::vector<std::uint8_t> bytes = windowsDisk().FBytes;
  ASSERT_FALSE(bytes.empty());
  std::uint8_t* second = &bytes[446 + 16];
  second[4] = 0x07;
  TestKit::storeLE32(second + 8, 2048);
  TestKit::storeLE32(second + 12, 4096);
  {
    Utils::MemoryDataView view(bytes);
    const VolumeSystemDetection found = detectVolumeSystem(view, 0);
    ASSERT_EQ(found.Match, vmOne);
    EXPECT_EQ(found.Claimants, std::vector<EVolumeSystem>{vsGPT});
    EXPECT_TRUE(static_cast<const GptVolumeSystem&>(*found.System).hybridMbr());
  }
  std::fill_n(bytes.begin() + 512, 512, 0);
  std::fill_n(bytes.begin() + kLastLba * 512, 512, 0);
  Utils::MemoryDataView view(bytes);
  const VolumeSystemDetection found = detectVolumeSystem(view, 0);
  ASSERT_EQ(found.Match, vmOne);
  EXPECT_EQ(found.Claimants, std::vector<EVolumeSystem>{vsMBR});
  bool listed = false;
  for (const VolumeInfo& v : found.System->volumes()) listed |= v.Type == 0x07 && v.Sectors.begin() == 2048;
  EXPECT_TRUE(listed);
}

// A lost protective MBR: the GPT is found by its primary header, or with
// the primary damaged by the backup the primary's signature points to.
// With the MBR and the primary both zeroed, the backup on the last block is
// all that is left: taken at the device's start, where a first sector
// without 55 AA says the MBR is gone; not where a boot sector holds the
// first sector (a card formatted without a table over an old GPT disk),
// nor where the backup does not name LBA 1 as its primary's place.
TEST(GptVolumeSystemTest, ProtectiveMbrLost) {
  std::vector<std::uint8_t> bytes = windowsDisk().FBytes;
  ASSERT_FALSE(bytes.empty());
  std::fill_n(bytes.begin(), 512, 0);
  {
    Utils::MemoryDataView view(bytes);
    const VolumeSystemDetection found = detectVolumeSystem(view, 0);
    ASSERT_EQ(found.Match, vmOne);
    EXPECT_EQ(found.Claimants, std::vector<EVolumeSystem>{vsGPT});
    expectWindowsVolumes(*found.System, 0);
  }
  bytes[512 + 60] ^= 1;  // header CRC: the primary damaged, its signature kept
  {
    Utils::MemoryDataView view(bytes);
    const std::unique_ptr<GptVolumeSystem> gpt = GptVolumeSystem::open(view, 0);
    ASSERT_NE(gpt, nullptr);  // the primary's signature says a GPT was there
    EXPECT_TRUE(gpt->fromBackup());
  }
  std::fill_n(bytes.begin() + 512, 512, 0);
  {
    Utils::MemoryDataView view(bytes);
    const VolumeSystemDetection found = detectVolumeSystem(view, 0);
    ASSERT_EQ(found.Match, vmOne) << found;
    EXPECT_EQ(found.Claimants, std::vector<EVolumeSystem>{vsGPT});
    EXPECT_TRUE(static_cast<const GptVolumeSystem&>(*found.System).fromBackup());
    expectWindowsVolumes(*found.System, 0);
  }
  {
    std::vector<std::uint8_t> bootSector = bytes;
    bootSector[510] = 0x55;
    bootSector[511] = 0xAA;
    Utils::MemoryDataView view(bootSector);
    EXPECT_EQ(GptVolumeSystem::open(view, 0), nullptr);
  }
  {
    std::vector<std::uint8_t> elsewhere = bytes;
    TestKit::storeLE64(&elsewhere[kLastLba * 512 + 32], 2);  // its primary "on LBA 2"
    resealHeader(elsewhere, kLastLba);
    Utils::MemoryDataView view(elsewhere);
    EXPECT_EQ(GptVolumeSystem::open(view, 0), nullptr);
  }
  // Not at the device's start: no read of its end for a probe elsewhere.
  std::vector<std::uint8_t> shifted(512, 0);
  shifted.insert(shifted.end(), bytes.begin(), bytes.end());
  Utils::MemoryDataView view(shifted);
  EXPECT_EQ(GptVolumeSystem::open(view, 1), nullptr);
}

// The fuzz seed of that case (tools/fixtures/make-gpt-seed.sh) reads.
TEST(GptVolumeSystemTest, BackupOnlySeedReads) {
  const std::vector<std::uint8_t> bytes = TestKit::readFileBytes(TestKit::fixturePath("volumes/gpt-backup-only.img"));
  Utils::MemoryDataView view(bytes);
  const std::unique_ptr<GptVolumeSystem> gpt = GptVolumeSystem::open(view, 0);
  ASSERT_NE(gpt, nullptr);
  EXPECT_TRUE(gpt->fromBackup());
  ASSERT_EQ(gpt->volumes().size(), 1u);
  EXPECT_EQ(gpt->volumes()[0].Sectors, Utils::Extent(34, 62));
}

// A GPT with 4096-byte logical blocks, built here from the 512-byte one
// sfdisk wrote: the same partitions, every LBA counting 4 KiB. A 1 GiB disk
// whose first and last blocks are held, the rest zeros.
TEST(GptVolumeSystemTest, ReadsFourKibibyteBlocks) {
  const std::vector<std::uint8_t>& made = windowsDisk().FBytes;
  ASSERT_FALSE(made.empty());
  constexpr std::uint32_t kBlock = 4096;
  constexpr std::uint64_t kBlocks = 262144;
  constexpr std::uint64_t kHeld = 6;  // the MBR, a header, 16 KiB of entries
  const std::uint64_t tailStart = (kBlocks - kHeld) * kBlock;
  std::vector<std::uint8_t> head(kHeld * kBlock, 0);
  std::vector<std::uint8_t> tail(kHeld * kBlock, 0);
  std::memcpy(head.data(), made.data(), 512);  // the protective MBR
  // Head: header on LBA 1, entries on LBA 2-5. Tail: entries on the 4
  // blocks before the last, the backup header on the last.
  const auto place = [&](std::uint8_t* header, std::uint8_t* entries, std::uint64_t lba, std::uint64_t alternate,
                         std::uint64_t entryLba) {
    std::memcpy(entries, &made[2 * 512], 128 * 128);
    std::memcpy(header, &made[512], 92);
    TestKit::storeLE64(header + 24, lba);
    TestKit::storeLE64(header + 32, alternate);
    TestKit::storeLE64(header + 40, 6);
    TestKit::storeLE64(header + 48, kBlocks - 6);
    TestKit::storeLE64(header + 72, entryLba);
    sealHeader(header, kBlock, entries);
  };
  place(&head[kBlock], &head[2 * kBlock], 1, kBlocks - 1, 2);
  place(&tail[(kHeld - 1) * kBlock], &tail[kBlock], kBlocks - 1, 1, kBlocks - 5);
  // Whole; the primary damaged; the MBR and the primary both zeroed.
  for (const int damage : {0, 1, 2}) {
    SCOPED_TRACE(damage);
    const bool damagePrimary = damage != 0;
    if (damage == 1) head[kBlock + 60] ^= 1;
    if (damage == 2) std::fill_n(head.begin(), 2 * kBlock, 0);
    TestKit::GeneratedDataView view(kBlocks * kBlock, [&](std::uint64_t at) -> std::uint8_t {
      if (at < head.size()) return head[at];
      if (at >= tailStart) return tail[at - tailStart];
      return 0;
    });
    const VolumeSystemDetection found = detectVolumeSystem(view, 0);
    ASSERT_EQ(found.Match, vmOne);
    const auto& gpt = static_cast<const GptVolumeSystem&>(*found.System);
    EXPECT_EQ(gpt.blockSize(), kBlock);
    EXPECT_EQ(gpt.fromBackup(), damagePrimary);
    ASSERT_EQ(gpt.volumes().size(), 3u);
    const std::vector<Span>& spans = windowsDisk().FSpans;
    for (std::size_t i = 0; i < spans.size(); ++i)
      EXPECT_EQ(gpt.volumes()[i].Sectors, Utils::Extent(spans[i].Start * 8, (spans[i].Start + spans[i].Size) * 8));
  }
}

// A 3 TiB sparse disk sfdisk partitioned with a partition past 2 TiB (LBAs
// beyond 32 bits), read through a view that serves the file's table
// regions and zeros elsewhere.
TEST(GptVolumeSystemTest, PartitionPastTwoTebibytes) {
  constexpr std::uint64_t kBytes = 3ull << 40;
  constexpr std::uint64_t kFarStart = 4500000000ull;
  TestKit::TempDir dir;
  const std::string path = dir.file("big.img");
  ASSERT_TRUE(TestKit::partitionDisk(path, kBytes,
                                     "label: gpt\n"
                                     "start=2048, size=32768, type=E3C9E316-0B5C-4DB8-817D-F92DF00215AE\n"
                                     "start=4500000000, size=65536\n"));
  const std::vector<std::uint8_t> head = TestKit::readFileRange(path, 0, 34 * 512);
  const std::uint64_t tailStart = kBytes - 33 * 512;
  const std::vector<std::uint8_t> tail = TestKit::readFileRange(path, tailStart, 33 * 512);
  TestKit::GeneratedDataView view(kBytes, [&](std::uint64_t at) -> std::uint8_t {
    if (at < head.size()) return head[at];
    if (at >= tailStart) return tail[at - tailStart];
    return 0;
  });
  const VolumeSystemDetection found = detectVolumeSystem(view, 0);
  ASSERT_EQ(found.Match, vmOne);
  ASSERT_EQ(found.System->volumes().size(), 2u);
  EXPECT_EQ(found.System->volumes()[1].Sectors, Utils::Extent(kFarStart, kFarStart + 65536));
  // The primary gone: the backup, found on the last LBA, says the same.
  std::vector<std::uint8_t> damaged = head;
  damaged[512 + 60] ^= 1;
  TestKit::GeneratedDataView damagedView(kBytes, [&](std::uint64_t at) -> std::uint8_t {
    if (at < damaged.size()) return damaged[at];
    if (at >= tailStart) return tail[at - tailStart];
    return 0;
  });
  const std::unique_ptr<GptVolumeSystem> backup = GptVolumeSystem::open(damagedView, 0);
  ASSERT_NE(backup, nullptr);
  EXPECT_TRUE(backup->fromBackup());
  EXPECT_EQ(backup->volumes().at(1).Sectors, Utils::Extent(kFarStart, kFarStart + 65536));
}

}  // namespace
}  // namespace GptVolumeSystemTestFile
}  // namespace VolumeSystems
