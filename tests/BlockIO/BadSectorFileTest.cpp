// The list of a copy's unreadable sectors beside its image: it names the
// image it was made for (size, and the sum of its first and last MiB) and is
// used for that image only; written in 512-byte sectors whatever the device's
// own, read back into the blocks of whatever device reads the image (a
// partition inside it, other block sizes). A GNU ddrescue mapfile copied
// there is read when its command line names the image and it covers it.
#include "BlockIO/BadSectorFile.h"
#include "Foundation/FileOwner.h"
#include "TestKit/Fixtures.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace BadSectorFileTestFile {

namespace {

using Utils::EBadSectorMapUse;
using Ranges = std::vector<Utils::BadSectorMap::Range>;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint64_t kMiB = 1 << 20;

std::string text(const std::string& path) {
  const Bytes bytes = TestKit::readFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// An image of `size` bytes, each byte its offset's low byte plus `salt`.
std::string makeImage(TestKit::TempDir& dir, const std::string& name, std::uint64_t size, std::uint8_t salt = 0) {
  Bytes bytes(size);
  for (std::uint64_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i + salt);
  return dir.writeFile(name, bytes);
}

Utils::ImageIdentity identityOf(const std::string& image) {
  Utils::ImageIdentity identity;
  EXPECT_EQ(Utils::identifyImage(image, identity), ErrorCodes::resOK) << image;
  return identity;
}

std::string headerOf(const Utils::ImageIdentity& image) {
  return "# VX5 bad-sector map 2\n# image size " + std::to_string(image.size) +
         " bytes\n# image sha256 of first and last MiB " + image.sha256 + "\n";
}

// The sum is of the first MiB followed by the last MiB, whatever lies
// between; an image smaller than that gives itself twice (sums from Python's
// hashlib).
TEST(ImageIdentityTest, IsTheSizeAndTheSumOfTheFirstAndLastMiB) {
  TestKit::TempDir dir;
  const std::string zeros = dir.writeFile("zeros.img", Bytes(kMiB * 5 / 2, 0));
  Bytes middle(kMiB * 5 / 2, 0);
  middle[kMiB + 4096] = 0xFF;  // outside both ends
  const std::string changedMiddle = dir.writeFile("middle.img", middle);
  const std::string small = dir.writeFile("small.img", bytesOf("abc"));
  const std::string counting = makeImage(dir, "counting.img", 3 * kMiB);
  EXPECT_EQ(identityOf(zeros).size, kMiB * 5 / 2);
  EXPECT_EQ(identityOf(zeros).sha256, "5647f05ec18958947d32874eeb788fa396a05d0bab7c1b71f112ceb7e9b31eee");
  EXPECT_EQ(identityOf(changedMiddle).sha256, identityOf(zeros).sha256);
  EXPECT_EQ(identityOf(small).sha256, "bbb59da3af939f7af5f360f2ceb80a496e3bae1cd87dde426db0ae40677e1c2c");
  EXPECT_EQ(identityOf(counting).sha256, "91d3beb88a9b2f778a6c44a1c53b63d3c79931845a9aef84b3fb414610bd1938");
  EXPECT_EQ(identityOf(counting).fileName, "counting.img");
  Utils::ImageIdentity none;
  EXPECT_EQ(Utils::identifyImage(dir.file("missing.img"), none), ErrorCodes::resNotFound);
}

TEST(BadSectorFileTest, WritesTheImagesNameAndRangesIn512ByteSectorsUnderTheUmask) {
  struct Case {
    const char* Name;
    std::uint32_t SectorSize;
    Ranges Bad;
    std::string Lines;
    Ranges ReadBack;  // merged
  };
  const Case cases[] = {
      {"None", 512, {}, "", {}},
      {"Sectors", 512, {{0, 1}, {2100, 2048}}, "0 1\n2100 2048\n", {{0, 1}, {2100, 2048}}},
      // Touching once in 512s: one line.
      {"FourKiBSectors", 4096, {{3, 1}, {4, 2}, {10, 1}}, "24 24\n80 8\n", {{3, 3}, {10, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TestKit::TempDir dir;
    const std::string image = makeImage(dir, "card.img", 3 * kMiB);
    const Utils::ImageIdentity identity = identityOf(image);
    const std::string path = Utils::badSectorFilePath(image);
    EXPECT_EQ(path, dir.file("card.img.badsectors"));
    ASSERT_EQ(Utils::writeBadSectorFile(path, c.Bad, c.SectorSize, identity), ErrorCodes::resOK);
    EXPECT_EQ(text(path), headerOf(identity) +
                              "# Sectors the copy could not read (zeros in the image): first and count, in "
                              "512-byte sectors\n" +
                              c.Lines);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, Files::newFileMode(Files::processUmask()));
    // What it wrote, its image takes.
    Utils::BadSectorMap map;
    EXPECT_EQ(Utils::readBadSectorFile(path, image, 0, c.SectorSize, 3 * kMiB / c.SectorSize, map).use,
              EBadSectorMapUse::used);
    EXPECT_EQ(map.ranges(), c.ReadBack);
  }
}

// A map is never written over a file or through a link that is there.
TEST(BadSectorFileTest, NeverReplacesAFileOrFollowsALink) {
  TestKit::TempDir dir;
  const std::string image = makeImage(dir, "card.img", 4096);
  const std::string other = dir.writeFile("other.txt", bytesOf("keep me\n"));
  const std::string path = Utils::badSectorFilePath(image);
  ASSERT_EQ(::symlink(other.c_str(), path.c_str()), 0);
  EXPECT_EQ(Utils::writeBadSectorFile(path, {{1, 1}}, 512, identityOf(image)), ErrorCodes::resAlreadyExists);
  EXPECT_EQ(text(other), "keep me\n");
}

// Under rights gained through the restart the map goes to the user through
// the descriptor of the file just made; one the user could not be given is
// not left behind for a scan to take.
TEST(BadSectorFileTest, IsGivenToItsOwnerOrRemoved) {
  TestKit::TempDir dir;
  const std::string image = makeImage(dir, "card.img", 4096);
  const std::string path = Utils::badSectorFilePath(image);
  for (const int refusal : {0, EPERM}) {
    SCOPED_TRACE(refusal);
    std::vector<std::pair<ino_t, uid_t>> given;
    const Files::FileOwner owner(4321, 4322, [&](int fd, uid_t uid, gid_t) {
      struct stat info {};
      EXPECT_EQ(::fstat(fd, &info), 0);
      given.emplace_back(info.st_ino, uid);
      return refusal;
    });
    const ErrorCodes::EResult written = Utils::writeBadSectorFile(path, {{1, 1}}, 512, identityOf(image), owner);
    struct stat info {};
    ASSERT_EQ(given.size(), 1u);
    if (refusal == 0) {
      EXPECT_EQ(written, ErrorCodes::resOK);
      ASSERT_EQ(::stat(path.c_str(), &info), 0);
      EXPECT_EQ(given.front(), std::make_pair(info.st_ino, uid_t{4321}));
      ASSERT_EQ(::unlink(path.c_str()), 0);
    } else {
      EXPECT_EQ(written, Utils::mapOSError(EPERM));
      EXPECT_NE(::stat(path.c_str(), &info), 0) << "a map not given to its owner stays";
    }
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
  TestKit::TempDir dir;
  const std::string image = makeImage(dir, "card.img", 10000 * 512);
  const std::string path = dir.writeFile("card.img.badsectors", bytesOf(headerOf(identityOf(image)) + lines));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Utils::BadSectorMap map;
    const Utils::BadSectorMapVerdict verdict =
        Utils::readBadSectorFile(path, image, c.ImageOffset, c.BlockSize, c.BlockCount, map);
    ASSERT_EQ(verdict.use, EBadSectorMapUse::used) << verdict.detail;
    EXPECT_EQ(map.ranges(), c.Expected);
  }
}

// Every map that does not name the image beside it, or names another, adds
// nothing and says why; so does one that is damaged.
TEST(BadSectorFileTest, AMapForAnotherImageOrNoneAddsNothing) {
  TestKit::TempDir dir;
  const std::string image = makeImage(dir, "card.img", 3 * kMiB);
  const Utils::ImageIdentity identity = identityOf(image);
  const Utils::ImageIdentity bigger = identityOf(makeImage(dir, "bigger.img", 3 * kMiB + 512));
  const Utils::ImageIdentity otherEnd = identityOf(makeImage(dir, "other.img", 3 * kMiB, 1));
  const std::string header = headerOf(identity);
  struct Case {
    const char* Name;
    std::string Text;
    EBadSectorMapUse Use;
    const char* Detail;
  };
  const Case cases[] = {
      {"OlderMapWithoutHeader", "# unreadable\n8 8\n", EBadSectorMapUse::unnamed, "does not name the image"},
      {"Empty", "", EBadSectorMapUse::unnamed, "does not name the image"},
      {"NoSum", "# VX5 bad-sector map 2\n# image size 3145728 bytes\n8 8\n", EBadSectorMapUse::unnamed,
       "does not name the image"},
      {"SumAfterTheRanges", "# VX5 bad-sector map 2\n# image size 3145728 bytes\n8 8\n# image sha256 of first and "
                            "last MiB " + identity.sha256 + "\n", EBadSectorMapUse::unnamed, "does not name"},
      {"AnotherSize", headerOf(bigger) + "8 8\n", EBadSectorMapUse::otherImage,
       "an image of 3146240 bytes; this one has 3145728"},
      {"SameSizeOtherEnds", headerOf(otherEnd) + "8 8\n", EBadSectorMapUse::otherImage, "first or last MiB differ"},
      {"UpperCaseSum", "# VX5 bad-sector map 2\n# image size 3145728 bytes\n# image sha256 of first and last MiB " +
                           std::string(64, 'A') + "\n", EBadSectorMapUse::damaged, "line 3 is no SHA-256"},
      {"SizeWithoutUnit", "# VX5 bad-sector map 2\n# image size 3145728\n", EBadSectorMapUse::damaged,
       "line 2 is no image size"},
      {"Letters", header + "8 8\nx 1\n", EBadSectorMapUse::damaged, "line 5 is no range"},
      {"OneNumber", header + "8\n", EBadSectorMapUse::damaged, "line 4 is no range"},
      {"CountZero", header + "8 0\n", EBadSectorMapUse::damaged, "no range"},
      {"ThreeNumbers", header + "8 8 8\n", EBadSectorMapUse::damaged, "no range"},
      {"Negative", header + "-1 4\n", EBadSectorMapUse::damaged, "no range"},
      {"PastTwoToThe64Bytes", header + "36028797018963968 1\n", EBadSectorMapUse::damaged, "no range"},
      {"EndPastTwoToThe64Bytes", header + "36028797018963967 2\n", EBadSectorMapUse::damaged, "no range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = dir.writeFile("card.img.badsectors", bytesOf(c.Text));
    Utils::BadSectorMap map;
    const Utils::BadSectorMapVerdict verdict = Utils::readBadSectorFile(path, image, 0, 512, 6144, map);
    EXPECT_EQ(verdict.use, c.Use) << verdict.detail;
    EXPECT_NE(verdict.detail.find(c.Detail), std::string::npos) << verdict.detail;
    EXPECT_TRUE(map.empty());
  }
  Utils::BadSectorMap map;
  EXPECT_EQ(Utils::readBadSectorFile(dir.file("missing.badsectors"), image, 0, 512, 6144, map).use,
            EBadSectorMapUse::absent);
  const std::string path = dir.writeFile("lost.img.badsectors", bytesOf(header + "8 8\n"));
  const Utils::BadSectorMapVerdict lost = Utils::readBadSectorFile(path, dir.file("lost.img"), 0, 512, 6144, map);
  EXPECT_EQ(lost.use, EBadSectorMapUse::unreadable) << "no image to check it against";
  EXPECT_TRUE(map.empty());
}

// A map cut short anywhere, or with any one bit flipped in the lines that
// name the image, is never taken for more than it says: a cut map gives at
// most the ranges it still holds whole or in part, a flipped name refuses it.
TEST(BadSectorFileTest, ACutOrFlippedMapNeverNamesMoreThanItHolds) {
  TestKit::TempDir dir;
  const std::string image = makeImage(dir, "card.img", 3 * kMiB);
  const Utils::ImageIdentity identity = identityOf(image);
  const Ranges listed = {{8, 8}, {2100, 2048}, {6000, 3}};
  const std::string whole = Utils::badSectorFileText(listed, 512, identity);
  const std::size_t headerEnd = headerOf(identity).size();
  Ranges full;
  ASSERT_EQ(Utils::parseBadSectorFile(whole, identity, full).use, EBadSectorMapUse::used);
  ASSERT_EQ(full, (Ranges{{8 * 512, 8 * 512}, {2100 * 512, 2048 * 512}, {6000 * 512, 3 * 512}}));
  const auto within = [&full](const Utils::BadSectorMap::Range& r) {
    return std::any_of(full.begin(), full.end(),
                       [&](const auto& f) { return r.first >= f.first && r.end() <= f.end(); });
  };
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    Ranges got;
    const Utils::BadSectorMapVerdict verdict = Utils::parseBadSectorFile(whole.substr(0, cut), identity, got);
    if (cut < headerEnd - 1) {
      EXPECT_NE(verdict.use, EBadSectorMapUse::used);
    }
    if (verdict.use != EBadSectorMapUse::used) {
      EXPECT_TRUE(got.empty());
    }
    for (const auto& r : got) EXPECT_TRUE(within(r)) << r.first << " " << r.count;
  }
  for (std::size_t at = 0; at < whole.size(); ++at)
    for (int bit = 0; bit < 8; ++bit) {
      std::string flipped = whole;
      flipped[at] = static_cast<char>(flipped[at] ^ (1 << bit));
      Ranges got;
      const Utils::BadSectorMapVerdict verdict = Utils::parseBadSectorFile(flipped, identity, got);
      if (at < headerEnd) {
        EXPECT_NE(verdict.use, EBadSectorMapUse::used) << "byte " << at << " bit " << bit;
      }
      if (verdict.use != EBadSectorMapUse::used) {
        EXPECT_TRUE(got.empty());
      }
    }
}

// What a practitioner brings: a GNU ddrescue mapfile of the copy, put beside
// it under the map's name. Blocks not finished ('+') were not read.
TEST(BadSectorFileTest, ReadsADdrescueMapfileThatNamesTheImage) {
  TestKit::TempDir dir;
  const std::string image = makeImage(dir, "card.img", 0x300000);
  const Utils::ImageIdentity identity = identityOf(image);
  const std::string top = "# Mapfile. Created by GNU ddrescue version 1.27\n";
  const std::string blocks =
      "# Start time:   2026-12-01 10:00:00\n# Finished\n# current_pos  current_status  current_pass\n"
      "0x00200000     +               1\n#      pos        size  status\n"
      "0x00000000  0x00001000  +\n0x00001000  0x00000200  -\n0x00001200  0x001FEE00  +\n"
      "0x00200000  0x00000400  /\n0x00200400  0x000FFC00  +\n";
  struct Case {
    const char* Name;
    std::string Text;
    EBadSectorMapUse Use;
    Ranges Expected;  // in bytes
  };
  const Case cases[] = {
      {"NamesTheImage", top + "# Command line: ddrescue -d -r3 /dev/sdb /mnt/copies/card.img card.map\n" + blocks,
       EBadSectorMapUse::used, {{0x1000, 0x200}, {0x200000, 0x400}}},
      {"OptionValueBeforeTheFiles", top + "# Command line: ddrescue -b 4096 /dev/sdb card.img card.map\n" + blocks,
       EBadSectorMapUse::used, {{0x1000, 0x200}, {0x200000, 0x400}}},
      {"NamesAnotherCopy", top + "# Command line: ddrescue /dev/sdb other.img other.map\n" + blocks,
       EBadSectorMapUse::unnamed, {}},
      {"TheImageIsItsSource", top + "# Command line: ddrescue card.img copy.img copy.map\n" + blocks,
       EBadSectorMapUse::unnamed, {}},
      {"NoCommandLine", top + blocks, EBadSectorMapUse::unnamed, {}},
      {"AtAnOutputPosition", top + "# Command line: ddrescue -o 1048576 /dev/sdb card.img card.map\n" + blocks,
       EBadSectorMapUse::otherImage, {}},
      {"ShorterThanTheImage",
       top + "# Command line: ddrescue /dev/sdb card.img m\n0x0 +\n0x0 0x1000 +\n0x1000 0x200 -\n",
       EBadSectorMapUse::otherImage, {}},
      {"ABlockPastTheImage",
       top + "# Command line: ddrescue /dev/sdb card.img m\n0x0 +\n0x0 0x300000 +\n0x300000 0x200 -\n",
       EBadSectorMapUse::otherImage, {}},
      {"BlocksOutOfOrder",
       top + "# Command line: ddrescue /dev/sdb card.img m\n0x0 +\n0x1000 0x2FF000 +\n0x0 0x1000 -\n",
       EBadSectorMapUse::otherImage, {}},
      {"UnknownStatus", top + "# Command line: ddrescue /dev/sdb card.img m\n0x0 +\n0x0 0x300000 !\n",
       EBadSectorMapUse::damaged, {}},
      {"NoStatusLine", top + "# Command line: ddrescue /dev/sdb card.img m\n", EBadSectorMapUse::damaged, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Ranges got;
    const Utils::BadSectorMapVerdict verdict = Utils::parseBadSectorFile(c.Text, identity, got);
    EXPECT_EQ(verdict.use, c.Use) << verdict.detail;
    EXPECT_EQ(got, c.Expected);
  }
  // Through the file beside the image, into 4 KiB blocks.
  const std::string path = dir.writeFile("card.img.badsectors", bytesOf(cases[0].Text));
  Utils::BadSectorMap map;
  ASSERT_EQ(Utils::readBadSectorFile(path, image, 0, 4096, 0x300, map).use, EBadSectorMapUse::used);
  EXPECT_EQ(map.ranges(), (Ranges{{1, 1}, {0x200, 1}}));
}

}  // namespace

}  // namespace BadSectorFileTestFile
