// exFAT directory entries of a volume made by mkfs.exfat, with files put in
// and one deleted by the test kit, classified entry by entry and as a
// cluster; single fields changed by hand where no tool writes the case.

#include "FileSystems/ExFATDirectoryParsers.h"
#include "TestKit/ByteWriters.h"
#include "TestKit/ExfatImage.h"
#include "TestKit/FatVolume.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <functional>

namespace FileSystems {

namespace ExFATDirectoryParsersTestFile {
namespace {

struct ExfatRoot {
  std::vector<std::uint8_t> FCluster;
  std::uint32_t FClusterCount = 0;
};

// The root directory's first cluster: bitmap, up-case table, then the sets
// of "KEEP.JPG" and the deleted "GONE.JPG".
const ExfatRoot& exfatRoot() {
  static const ExfatRoot root = [] {
    TestKit::TempDir dir;
    const std::string path = dir.file("volume.img");
    ExfatRoot r;
    if (!TestKit::formatExfat(path, 8192, "4K")) return r;
    {
      TestKit::ExfatImage image(path);
      EXPECT_TRUE(image.ok());
      image.addFile("KEEP.JPG", std::vector<std::uint8_t>(10000, 0xAB));
      image.addFile("GONE.JPG", std::vector<std::uint8_t>(5000, 0xCD));
      image.removeFile("GONE.JPG");
    }
    const TestKit::ExfatGeometry g = TestKit::dumpExfatGeometry(path);
    const std::uint64_t sector = 1ull << g.SectorBits;
    const std::uint64_t clusterBytes = sector << g.ClusterBits;
    r.FCluster = TestKit::readFileRange(path, g.HeapOffset * sector + (g.RootCluster - 2) * clusterBytes, clusterBytes);
    r.FClusterCount = g.ClusterCount;
    return r;
  }();
  return root;
}

ExFATDirectoryEntry rootEntry(std::size_t index) {
  return ExFATDirectoryEntry::fromBytes(exfatRoot().FCluster.data() + 32 * index);
}

TEST(ExFATDirectoryParsersTest, ClassifiesTheRootDirectoryMkfsWrote) {
  const ExfatRoot& root = exfatRoot();
  ASSERT_FALSE(root.FCluster.empty());
  const ExFATDirectoryEntryParser parser(root.FClusterCount);
  std::vector<EExFATEntryKind> kinds;
  for (std::size_t i = 0; i * 32 < root.FCluster.size() && root.FCluster[32 * i] != 0; ++i)
    kinds.push_back(parser.parse(rootEntry(i)));
  // mkfs.exfat may write an empty label first; the rest is fixed.
  if (!kinds.empty() && kinds.front() == eekVolumeLabel) kinds.erase(kinds.begin());
  EXPECT_EQ(kinds, (std::vector<EExFATEntryKind>{eekAllocationBitmap, eekUpCaseTable, eekFile, eekStreamExtension,
                                                 eekFileName, eekFile, eekStreamExtension, eekFileName}));

  std::deque<ExFATDirectoryEntry> entries;
  const ExFATDirectorySectorParser cluster(root.FClusterCount);
  EXPECT_EQ(cluster.parse(root.FCluster.data(), root.FCluster.size(), entries), eckBitmapPartial);
  EXPECT_GE(entries.size(), 8u);
}

// The first entry of the given kind in the root directory.
ExFATDirectoryEntry firstOf(EExFATEntryKind kind, bool deleted = false) {
  const ExFATDirectoryEntryParser parser(exfatRoot().FClusterCount);
  for (std::size_t i = 0; i * 32 < exfatRoot().FCluster.size(); ++i) {
    const ExFATDirectoryEntry e = rootEntry(i);
    if (parser.parse(e) == kind && e.isInUse() != deleted) return e;
  }
  ADD_FAILURE() << "no entry of kind " << kind;
  return {};
}

void put32(ExFATDirectoryEntry& e, unsigned at, std::uint32_t v) { TestKit::storeLE32(e.FBytes.data() + at, v); }
void put64(ExFATDirectoryEntry& e, unsigned at, std::uint64_t v) { TestKit::storeLE64(e.FBytes.data() + at, v); }

struct ExfatEntryCase {
  const char* FName;
  EExFATEntryKind FBase;
  std::function<void(ExFATDirectoryEntry&, std::uint32_t clusterCount)> FChange;
  EExFATEntryKind FExpected;
};

class ExfatEntryTest : public ::testing::TestWithParam<ExfatEntryCase> {};

TEST_P(ExfatEntryTest, JudgesTheChangedEntry) {
  const ExfatEntryCase& c = GetParam();
  ASSERT_FALSE(exfatRoot().FCluster.empty());
  ExFATDirectoryEntry e = firstOf(c.FBase);
  c.FChange(e, exfatRoot().FClusterCount);
  EXPECT_EQ(ExFATDirectoryEntryParser(exfatRoot().FClusterCount).parse(e), c.FExpected);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, ExfatEntryTest,
    ::testing::Values(
        ExfatEntryCase{"DeletedFile", eekFile, [](auto& e, auto) { e.FBytes[0] = 0x05; }, eekFile},
        ExfatEntryCase{"OneSecondary", eekFile, [](auto& e, auto) { e.FBytes[1] = 1; }, eekInvalid},
        ExfatEntryCase{"NineteenSecondaries", eekFile, [](auto& e, auto) { e.FBytes[1] = 19; }, eekInvalid},
        ExfatEntryCase{"EighteenSecondaries", eekFile, [](auto& e, auto) { e.FBytes[1] = 18; }, eekFile},
        ExfatEntryCase{"UnknownAttribute", eekFile, [](auto& e, auto) { e.FBytes[4] = 0x40; }, eekInvalid},
        ExfatEntryCase{"Month13", eekFile, [](auto& e, auto) { put32(e, 12, 44u << 25 | 13u << 21 | 1u << 16); },
                       eekInvalid},
        ExfatEntryCase{"Year2107", eekFile, [](auto& e, auto) { put32(e, 12, 127u << 25 | 12u << 21 | 31u << 16); },
                       eekFile},
        ExfatEntryCase{"TenMs200", eekFile, [](auto& e, auto) { e.FBytes[20] = 200; }, eekInvalid},
        ExfatEntryCase{"UtcOffsetPlus13", eekFile, [](auto& e, auto) { e.FBytes[22] = 0xB4; }, eekFile},
        ExfatEntryCase{"UtcOffsetOutOfRange", eekFile, [](auto& e, auto) { e.FBytes[22] = 0xC0; }, eekInvalid},
        ExfatEntryCase{"UtcOffsetWithoutValidBit", eekFile, [](auto& e, auto) { e.FBytes[23] = 0x10; }, eekInvalid},
        // A preallocated file has written less than it holds.
        ExfatEntryCase{"ValidLengthBelowLength", eekStreamExtension, [](auto& e, auto) { put64(e, 8, 100); },
                       eekStreamExtension},
        ExfatEntryCase{"ValidLengthBeyondLength", eekStreamExtension,
                       [](auto& e, auto) { put64(e, 8, 20000); }, eekInvalid},
        ExfatEntryCase{"NoDataAnyCluster", eekStreamExtension,
                       [](auto& e, auto) { put64(e, 8, 0); put64(e, 24, 0); put32(e, 20, 0xFFFFFFFF); },
                       eekStreamExtension},
        ExfatEntryCase{"LastCluster", eekStreamExtension, [](auto& e, auto c) { put32(e, 20, c + 2); },
                       eekStreamExtension},
        ExfatEntryCase{"PastLastCluster", eekStreamExtension, [](auto& e, auto c) { put32(e, 20, c + 3); },
                       eekInvalid},
        ExfatEntryCase{"NoNameLength", eekStreamExtension, [](auto& e, auto) { e.FBytes[3] = 0; }, eekInvalid},
        // The stream entry's length ends a name: a NUL or a lone surrogate
        // inside it is a damaged name, still the file's.
        ExfatEntryCase{"BytesAfterNameEnd", eekFileName, [](auto& e, auto) { e.FBytes[30] = 'x'; }, eekFileName},
        ExfatEntryCase{"LoneSurrogateInName", eekFileName, [](auto& e, auto) { e.FBytes[3] = 0xD8; }, eekFileName},
        ExfatEntryCase{"NameWithFlags", eekFileName, [](auto& e, auto) { e.FBytes[1] = 1; }, eekInvalid},
        ExfatEntryCase{"BitmapTooShort", eekAllocationBitmap,
                       [](auto& e, auto c) { put64(e, 24, c / 8 - 1); }, eekInvalid},
        ExfatEntryCase{"BitmapReservedByte", eekAllocationBitmap, [](auto& e, auto) { e.FBytes[5] = 1; },
                       eekInvalid},
        ExfatEntryCase{"UpCaseWithoutLength", eekUpCaseTable, [](auto& e, auto) { put64(e, 24, 0); }, eekInvalid},
        ExfatEntryCase{"GUIDEntry", eekFile, [](auto& e, auto) { e.FBytes[0] = 0xA0; }, eekVolumeGUID},
        ExfatEntryCase{"ZeroTypeWithData", eekFile, [](auto& e, auto) { e.FBytes[0] = 0; }, eekInvalid}),
    [](const auto& info) { return std::string(info.param.FName); });

// One invalid entry is tolerated in a cluster, two are not.
TEST(ExFATDirectoryParsersTest, ToleratesOneInvalidEntryInACluster) {
  ASSERT_FALSE(exfatRoot().FCluster.empty());
  std::vector<std::uint8_t> cluster(4096, 0);
  auto place = [&](std::size_t slot, const ExFATDirectoryEntry& e) {
    std::copy(e.FBytes.begin(), e.FBytes.end(), cluster.begin() + static_cast<std::ptrdiff_t>(32 * slot));
  };
  place(0, firstOf(eekFile));
  place(1, firstOf(eekStreamExtension));
  place(2, firstOf(eekFileName));
  ExFATDirectoryEntry bad = firstOf(eekFile);
  bad.FBytes[1] = 1;
  place(3, bad);
  const ExFATDirectorySectorParser parser(exfatRoot().FClusterCount);
  std::deque<ExFATDirectoryEntry> entries;
  EXPECT_EQ(parser.parse(cluster.data(), cluster.size(), entries), eckPartial);
  EXPECT_EQ(entries.size(), 3u);
  place(4, bad);
  EXPECT_EQ(parser.parse(cluster.data(), cluster.size(), entries), eckNotDirectory);
  // Full of entries, none empty.
  std::vector<std::uint8_t> full(4096);
  for (std::size_t i = 0; i < full.size() / 32; ++i) {
    const ExFATDirectoryEntry e = firstOf(i % 3 == 0 ? eekFile : i % 3 == 1 ? eekStreamExtension : eekFileName);
    std::copy(e.FBytes.begin(), e.FBytes.end(), full.begin() + static_cast<std::ptrdiff_t>(32 * i));
  }
  EXPECT_EQ(parser.parse(full.data(), full.size(), entries), eckFull);
  const std::vector<std::uint8_t> zeros(4096, 0);
  EXPECT_EQ(parser.parse(zeros.data(), zeros.size(), entries), eckEmpty);
}

}  // namespace
}  // namespace ExFATDirectoryParsersTestFile

}  // namespace FileSystems
