// Boot sectors that mkfs wrote, changed in one field at a time, and cut or
// bit-flipped copies: the analyzers refuse what a volume cannot have, take
// what it can, and never read outside the view.

#include "BlockIO/MemoryDataView.h"
#include "FileSystems/Analyzers/AnalyzerBootSectors.h"
#include "FileSystems/Analyzers/Component.h"
#include "Foundation/ByteOrder.h"
#include "TestKit/ByteWriters.h"
#include "TestKit/FatVolume.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace FileSystems {

namespace BootSectorEdgeCasesTestFile {
namespace {

enum class Base { FAT12, FAT16, FAT32, ExFAT };

// The first 64 KiB of a small volume of each kind, made once for the suite.
const std::vector<std::uint8_t>& volumePrefix(Base base) {
  static std::map<Base, std::vector<std::uint8_t>> made;
  auto it = made.find(base);
  if (it != made.end()) return it->second;
  TestKit::TempDir dir;
  const std::string path = dir.file("volume.img");
  TestKit::FatFormat f;
  f.SectorsPerCluster = 1;
  switch (base) {
    case Base::FAT12: f.FatBits = 12, f.Kibibytes = 2000; break;
    case Base::FAT16: f.FatBits = 16, f.Kibibytes = 8000; break;
    case Base::FAT32: f.FatBits = 32, f.Kibibytes = 40000; break;
    case Base::ExFAT: break;
  }
  if (base == Base::ExFAT) TestKit::formatExfat(path, 8192, "4K");
  else TestKit::formatFat(path, f);
  return made[base] = TestKit::readFileRange(path, 0, 64 * 1024);
}

using TestKit::putLE16;

struct FieldCase {
  const char* FName;
  Base FBase;
  std::function<void(std::vector<std::uint8_t>&)> FPatch;
  std::uint32_t FExpectedType;  // 0: no analyzer answers
  unsigned FExpectedRelated;
};

class BootSectorFieldTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(BootSectorFieldTest, AcceptsOnlyWhatAVolumeCanHave) {
  const FieldCase& c = GetParam();
  std::vector<std::uint8_t> bytes = volumePrefix(c.FBase);
  ASSERT_EQ(bytes.size(), 64u * 1024);
  c.FPatch(bytes);
  Utils::MemoryDataView view(bytes);
  AnalyzerFAT1XBootSector fat1x;
  AnalyzerFAT32BootSector fat32;
  AnalyzerExFATBootSector exfat;
  std::vector<std::unique_ptr<Component>> found;
  for (Analyzer* a : std::initializer_list<Analyzer*>{&fat1x, &fat32, &exfat})
    if (auto component = a->analyze(bytes.data(), 0, &view)) found.push_back(std::move(component));
  if (c.FExpectedType == 0) {
    EXPECT_TRUE(found.empty());
    return;
  }
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->type(), c.FExpectedType);
  EXPECT_EQ(found[0]->relatedComponentCount(), c.FExpectedRelated);
}

const auto kNoChange = [](std::vector<std::uint8_t>&) {};

INSTANTIATE_TEST_SUITE_P(
    Fields, BootSectorFieldTest,
    ::testing::Values(
        FieldCase{"FAT12AsMade", Base::FAT12, kNoChange, ctFAT12BootSector, 0},
        FieldCase{"FAT12TypePaddedWithNul", Base::FAT12, [](auto& b) { b[59] = b[60] = b[61] = 0; }, 0, 0},
        FieldCase{"FAT12Cluster8KRefused", Base::FAT12, [](auto& b) { putLE16(b, 11, 4096), b[13] = 2; }, 0, 0},
        FieldCase{"FAT16Cluster8KTaken", Base::FAT16, [](auto& b) { putLE16(b, 11, 4096), b[13] = 2; },
                  ctFAT16BootSector, 0},
        FieldCase{"FAT16SectorSize520", Base::FAT16, [](auto& b) { putLE16(b, 11, 520); }, 0, 0},
        FieldCase{"FAT16ThreeSectorsPerCluster", Base::FAT16, [](auto& b) { b[13] = 3; }, 0, 0},
        FieldCase{"FAT16NoReservedSector", Base::FAT16, [](auto& b) { putLE16(b, 14, 0); }, 0, 0},
        FieldCase{"FAT16Reserved129", Base::FAT16, [](auto& b) { putLE16(b, 14, 129); }, 0, 0},
        FieldCase{"FAT16NoSignature", Base::FAT16, [](auto& b) { b[511] = 0; }, 0, 0},
        FieldCase{"FAT32AsMade", Base::FAT32, kNoChange, ctFAT32BootSector, 1},
        FieldCase{"FAT32Reserved129", Base::FAT32, [](auto& b) { putLE16(b, 14, 129); }, ctFAT32BootSector, 0},
        FieldCase{"FAT32Reserved32769", Base::FAT32, [](auto& b) { putLE16(b, 14, 32769); }, 0, 0},
        FieldCase{"FAT32NoReservedSector", Base::FAT32, [](auto& b) { putLE16(b, 14, 0); }, 0, 0},
        FieldCase{"FAT32Cluster128K", Base::FAT32, [](auto& b) { putLE16(b, 11, 4096), b[13] = 32; }, 0, 0},
        FieldCase{"FAT32BackupDiffersInOneByte", Base::FAT32, [](auto& b) { b[6 * 512 + 100] ^= 1; },
                  ctFAT32BootSector, 0},
        FieldCase{"FAT32NoBackupField", Base::FAT32, [](auto& b) { putLE16(b, 50, 0); }, ctFAT32BootSector, 0},
        FieldCase{"ExFATAsMade", Base::ExFAT, kNoChange, ctExFATBootSector, 1},
        FieldCase{"ExFATByteInZeroRange", Base::ExFAT, [](auto& b) { b[40] = 1; }, 0, 0},
        FieldCase{"ExFATSector8K", Base::ExFAT, [](auto& b) { b[108] = 13; }, 0, 0},
        FieldCase{"ExFATSectorShift33", Base::ExFAT, [](auto& b) { b[108] = 33; }, 0, 0},
        FieldCase{"ExFATCluster64M", Base::ExFAT, [](auto& b) { b[109] = 17; }, 0, 0},
        FieldCase{"ExFATCluster32M", Base::ExFAT, [](auto& b) { b[109] = 16; }, ctExFATBootSector, 0},
        FieldCase{"ExFATClusterShiftWraps", Base::ExFAT, [](auto& b) { b[109] = 23; }, 0, 0}),
    [](const auto& info) { return std::string(info.param.FName); });

// No tool here writes exFAT with 4096-byte sectors: a boot sector with its
// backup 12 own sectors (96 512-byte sectors) on and a table at own sector 24.
std::vector<std::uint8_t> exfat4KVolume() {
  std::vector<std::uint8_t> bytes(40 * 4096, 0);
  std::uint8_t* bs = bytes.data();
  const std::uint8_t jump[] = {0xEB, 0x76, 0x90, 'E', 'X', 'F', 'A', 'T', ' ', ' ', ' '};
  std::copy(std::begin(jump), std::end(jump), bs);
  bs[72] = 40;   // volume length
  bs[80] = 24;   // FAT offset
  bs[84] = 1;    // FAT length
  bs[88] = 32;   // cluster heap offset
  bs[92] = 8;    // cluster count
  bs[96] = 4;    // root cluster
  bs[108] = 12;  // 4096 bytes per sector
  bs[109] = 0;
  bs[110] = 1;
  bs[510] = 0x55;
  bs[511] = 0xAA;
  std::copy_n(bs, 512, bytes.begin() + 12 * 4096);
  const std::uint8_t table[] = {0xF8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  std::copy(std::begin(table), std::end(table), bytes.begin() + 24 * 4096);
  return bytes;
}

TEST(ExFATBootSectorTest, Sector4KBackupIsTwelveOwnSectorsOn) {
  std::vector<std::uint8_t> bytes = exfat4KVolume();
  {
    Utils::MemoryDataView view(bytes);
    auto main = AnalyzerExFATBootSector().analyze(bytes.data(), 0, &view);
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(main->relatedComponentCount(), 1u);
    EXPECT_EQ(main->detachRelatedComponent(0)->sectorRange(), Utils::Extent(96, 97));
  }
  std::fill_n(bytes.begin(), 4096, 0);
  Utils::MemoryDataView view(bytes);
  auto found = AnalyzerExFATBootSector().analyze(bytes.data() + 96 * 512, 96, &view);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->type(), ctExFATBootSector);
  EXPECT_EQ(found->sectorRange(), Utils::Extent(0, 1));
  ASSERT_EQ(found->relatedComponentCount(), 1u);
  auto copy = found->detachRelatedComponent(0);
  EXPECT_EQ(copy->type(), ctExFATBootSectorCopy);
  EXPECT_EQ(copy->sectorRange(), Utils::Extent(96, 97));
}

// Views cut anywhere (before the backup, inside the boot sector) and every
// single-bit flip of the boot sector: no crash, no read past the view (the
// sanitizer build checks), and a backup is only ever found inside the view.
TEST(BootSectorDamageTest, CutAndFlippedBootSectorsStayInsideTheView) {
  for (Base base : {Base::FAT12, Base::FAT16, Base::FAT32, Base::ExFAT}) {
    const std::vector<std::uint8_t>& made = volumePrefix(base);
    for (std::size_t cut : {std::size_t{0}, std::size_t{511}, std::size_t{512}, std::size_t{3072}, std::size_t{6144},
                            std::size_t{6656}, std::size_t{16 * 1024}}) {
      std::vector<std::uint8_t> bytes(made.begin(), made.begin() + static_cast<std::ptrdiff_t>(cut));
      Utils::MemoryDataView view(bytes);
      const std::uint8_t* sector = view.atpnothrow<std::uint8_t>(0, 512);
      std::vector<std::uint8_t> copy;
      if (sector != nullptr) copy.assign(sector, sector + 512);
      const std::uint8_t* s = sector != nullptr ? copy.data() : nullptr;
      for (auto* analyzer : std::initializer_list<Analyzer*>{new AnalyzerFAT1XBootSector, new AnalyzerFAT32BootSector,
                                                             new AnalyzerExFATBootSector}) {
        std::unique_ptr<Analyzer> owned(analyzer);
        auto component = owned->analyze(s, 0, &view);
        while (component && component->relatedComponentCount() > 0) {
          EXPECT_LE(component->detachRelatedComponent(0)->sectorRange().end() * 512, cut) << "cut " << cut;
        }
      }
    }
    std::vector<std::uint8_t> bytes = made;
    Utils::MemoryDataView view(bytes);
    for (std::size_t bit = 0; bit < 512 * 8; ++bit) {
      std::vector<std::uint8_t> sector(made.begin(), made.begin() + 512);
      sector[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
      AnalyzerFAT1XBootSector().analyze(sector.data(), 0, &view);
      AnalyzerFAT32BootSector().analyze(sector.data(), 0, &view);
      AnalyzerExFATBootSector().analyze(sector.data(), 0, &view);
    }
  }
}

TEST(BootSectorDamageTest, UnreadableSectorIsNoBootSector) {
  Utils::MemoryDataView view(std::vector<std::uint8_t>{});
  EXPECT_EQ(AnalyzerFAT1XBootSector().analyze(nullptr, 0, &view), nullptr);
  EXPECT_EQ(AnalyzerFAT32BootSector().analyze(nullptr, 0, &view), nullptr);
  EXPECT_EQ(AnalyzerExFATBootSector().analyze(nullptr, 0, &view), nullptr);
}

}  // namespace
}  // namespace BootSectorEdgeCasesTestFile

}  // namespace FileSystems
