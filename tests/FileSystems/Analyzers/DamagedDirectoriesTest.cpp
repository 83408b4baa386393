// The mtools volume cut short and flipped bit by bit over its tables, root
// directory and first folder: every analyzer of the full scan runs over the
// damaged sectors and keeps inside the view (the sanitizer build checks).

#include "../FatDirectoryKit.h"
#include "FileSystems/Analyzers/AnalyzerFATDirectory.h"
#include "FileSystems/Analyzers/AnalyzerTables.h"
#include "FileSystems/Analyzers/Component.h"
#include "FileSystems/ExFATDirectoryParsers.h"
#include "FileSystems/FATDirectoryParsers.h"
#include "TestKit/BorrowedDataView.h"

#include <gtest/gtest.h>

namespace FileSystems {

namespace DamagedDirectoriesTestFile {
namespace {

// Offers sectors [from, to) of the view to every analyzer; each component
// must lie inside the view.
void analyzeSectors(Utils::DataView& view, std::uint64_t from, std::uint64_t to) {
  AnalyzerFAT12Table fat12;
  AnalyzerFAT16Table fat16;
  AnalyzerFAT32Table fat32;
  AnalyzerExFATTable exfat;
  AnalyzerFATDirectory directory;
  Analyzer* analyzers[] = {&fat12, &fat16, &fat32, &exfat, &directory};
  const std::uint64_t sectors = view.blockCount() * view.blockSize() / 512;
  for (std::uint64_t s = from; s < to; ++s) {
    const std::uint8_t* bytes = view.atpnothrow<std::uint8_t>(s * 512, 512);
    std::vector<std::uint8_t> copy;
    if (bytes != nullptr) copy.assign(bytes, bytes + 512);
    for (Analyzer* a : analyzers) {
      const std::unique_ptr<Component> c = a->analyze(bytes != nullptr ? copy.data() : nullptr, s, &view);
      if (c != nullptr) {
        EXPECT_LE(c->sectorRange().end(), sectors) << *c;
      }
    }
  }
}

TEST(DamagedDirectoriesTest, CutVolumesKeepInsideTheView) {
  const TestKitFat::MtoolsVolume& v = TestKitFat::mtoolsVolume();
  const std::uint64_t root = v.FGeometry.RootDirByte;
  const std::uint64_t data = v.FGeometry.DataByte;
  for (std::uint64_t cut : {std::uint64_t{700}, v.FGeometry.FirstFatByte + 1000, root + 100, root + 512, data + 300,
                            data + 1024}) {
    TestKit::BorrowedDataView view(std::span<const std::uint8_t>(v.FBytes.data(), cut));
    analyzeSectors(view, 0, cut / 512 + 1);
  }
}

TEST(DamagedDirectoriesTest, FlippedSectorsKeepInsideTheView) {
  std::vector<std::uint8_t> bytes = TestKitFat::mtoolsVolume().FBytes;
  const TestKit::FatGeometry& g = TestKitFat::mtoolsVolume().FGeometry;
  bytes.resize(g.DataByte + 8 * 512);  // tables, root and the first folders
  TestKit::BorrowedDataView view(bytes);
  for (std::uint64_t region : {g.FirstFatByte, g.RootDirByte, g.DataByte}) {
    const std::uint64_t sector = region / 512;
    for (std::size_t bit = 0; bit < 512 * 8; bit += 7) {
      const auto flip = static_cast<std::uint8_t>(1u << (bit % 8));
      bytes[region + bit / 8] ^= flip;
      analyzeSectors(view, sector, sector + 1);
      bytes[region + bit / 8] ^= flip;
    }
  }
}

// exFAT entries of every type with every bit flipped in turn.
TEST(DamagedDirectoriesTest, FlippedExFATEntriesAreJudged) {
  std::vector<std::uint8_t> cluster(512, 0);
  const std::uint8_t types[] = {0x83, 0xA0, 0x81, 0x82, 0x85, 0xC0, 0xC1, 0x03, 0x05};
  for (std::size_t i = 0; i < sizeof types; ++i) cluster[32 * i] = types[i];
  ExFATDirectorySectorParser parser(1000);
  for (std::size_t bit = 0; bit < 512 * 8; ++bit) {
    const auto flip = static_cast<std::uint8_t>(1u << (bit % 8));
    cluster[bit / 8] ^= flip;
    std::deque<ExFATDirectoryEntry> entries;
    const EExFATClusterKind kind = parser.parse(cluster.data(), cluster.size() - bit % 40, entries);
    EXPECT_LE(kind, eckPartial);
    EXPECT_LE(entries.size(), 16u);
    cluster[bit / 8] ^= flip;
  }
}

}  // namespace
}  // namespace DamagedDirectoriesTestFile

}  // namespace FileSystems
