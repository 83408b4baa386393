// The list of a copy's unreadable sectors beside its image: written in
// 512-byte sectors whatever the device's own, read back into the blocks of
// whatever device reads the image (a partition inside it, other block sizes).
#include "BlockIO/BadSectorFile.h"
#include "TestKit/Fixtures.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include "Foundation/FileOwner.h"

#include <sys/stat.h>

#include <string>
#include <vector>

namespace BadSectorFileTestFile {

namespace {

using ErrorCodes::EResult;
using Ranges = std::vector<Utils::BadSectorMap::Range>;

std::string text(const std::string& path) {
  const std::vector<std::uint8_t> bytes = TestKit::readFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

constexpr const char* kHeader =
    "# Sectors the copy could not read (zeros in the image): first and count, in 512-byte sectors\n";

TEST(BadSectorFileTest, WritesRangesIn512ByteSectorsPrivately) {
  struct Case {
    const char* Name;
    std::uint32_t SectorSize;
    Ranges Bad;
    std::string Lines;
  };
  const Case cases[] = {
      {"None", 512, {}, ""},
      {"Sectors", 512, {{0, 1}, {2100, 2048}}, "0 1\n2100 2048\n"},
      {"FourKiBSectors", 4096, {{3, 1}, {4, 2}, {10, 1}}, "24 24\n80 8\n"},  // touching once in 512s: one line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TestKit::TempDir dir;
    const std::string path = Utils::badSectorFilePath(dir.file("card.img"));
    EXPECT_EQ(path, dir.file("card.img.badsectors"));
    ASSERT_EQ(Utils::writeBadSectorFile(path, c.Bad, c.SectorSize), ErrorCodes::resOK);
    EXPECT_EQ(text(path), kHeader + c.Lines);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, Files::newFileMode(Files::processUmask()));
  }
}

TEST(BadSectorFileTest, ReadsIntoTheBlocksOfTheDeviceOverTheImage) {
  struct Case {
    const char* Name;
    std::uint64_t ImageOffset;
    std::uint32_t BlockSize;
    std::uint64_t BlockCount;
    Ranges Expected;
  };
  // Sectors 8..15, 100 and 4000..4009 of the image.
  const std::string lines = "# a comment\n8 8\n\n100 1\r\n  4000 10  \n";
  const Case cases[] = {
      {"TheWholeImage", 0, 512, 10000, {{8, 8}, {100, 1}, {4000, 10}}},
      {"FourKiBBlocks", 0, 4096, 1000, {{1, 1}, {12, 1}, {500, 2}}},
      {"APartitionFrom2048", 2048 * 512, 512, 5000, {{1952, 10}}},
      {"APartitionFrom50", 50 * 512, 512, 3000, {{50, 1}}},  // 4000.. lies past its end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TestKit::TempDir dir;
    const std::string path = dir.writeFile("card.img.badsectors", std::vector<std::uint8_t>(lines.begin(), lines.end()));
    Utils::BadSectorMap map;
    ASSERT_EQ(Utils::readBadSectorFile(path, c.ImageOffset, c.BlockSize, c.BlockCount, map), ErrorCodes::resOK);
    EXPECT_EQ(map.ranges(), c.Expected);
  }
}

TEST(BadSectorFileTest, AListThatIsNotOneAddsNothing) {
  TestKit::TempDir dir;
  Utils::BadSectorMap map;
  EXPECT_EQ(Utils::readBadSectorFile(dir.file("missing.badsectors"), 0, 512, 100, map), ErrorCodes::resNotFound);
  for (const std::string bad : {"8 8\nx 1\n", "8\n", "8 0\n", "8 8 8\n", "-1 4\n", "36028797018963968 1\n",
                                "36028797018963967 2\n"}) {
    SCOPED_TRACE(bad);
    const std::string path = dir.writeFile("card.img.badsectors", std::vector<std::uint8_t>(bad.begin(), bad.end()));
    EXPECT_EQ(Utils::readBadSectorFile(path, 0, 512, 100, map), ErrorCodes::resInvalidConfiguration);
    EXPECT_TRUE(map.empty());
  }
}

}  // namespace

}  // namespace BadSectorFileTestFile
