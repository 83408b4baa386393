#include "linux/MountPointOf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestKit/TempDir.h"

namespace MountPointOfTestFile {

namespace {

std::vector<Platform::MountInfoEntry> mountsAt(const std::vector<std::string>& points) {
  std::vector<Platform::MountInfoEntry> mounts;
  for (const auto& point : points) {
    mounts.emplace_back();
    mounts.back().mountPoint = point;
  }
  return mounts;
}

struct MountCase {
  const char* FName;
  std::vector<std::string> FMountPoints;
  std::string FPath;
  std::string FExpected;
};

class MountPointOfTest : public ::testing::TestWithParam<MountCase> {};

TEST_P(MountPointOfTest, LongestMountPointOnComponentBoundaries) {
  const auto& c = GetParam();
  EXPECT_EQ(Files::mountPointOf(c.FPath, mountsAt(c.FMountPoints)), c.FExpected);
}

INSTANTIATE_TEST_SUITE_P(Paths, MountPointOfTest, ::testing::Values(
    MountCase{"Longest", {"/", "/media/Disk", "/media/DiskTwo"}, "/media/DiskTwo/x", "/media/DiskTwo"},
    // A mount point that is only a character prefix does not hold the path.
    MountCase{"NotACharacterPrefix", {"/", "/media/Disk"}, "/media/DiskTwo/x", "/"},
    MountCase{"ThePointItself", {"/", "/media/Disk"}, "/media/Disk", "/media/Disk"},
    MountCase{"TrailingSeparator", {"/", "/media/Disk"}, "/media/Disk/", "/media/Disk"},
    MountCase{"DoubledSeparators", {"/", "/media/Disk"}, "//media//Disk/x", "/media/Disk"},
    MountCase{"NestedInOrder", {"/media/Disk/inner", "/", "/media/Disk"}, "/media/Disk/inner/a", "/media/Disk/inner"},
    MountCase{"Relative", {"/", "/media/Disk"}, "media/Disk", ""},
    MountCase{"NothingMounted", {}, "/a", ""}),
  [](const auto& i) { return std::string(i.param.FName); });

TEST(MountPointOfFileTest, ReadsEscapedMountPointsFromTheTable) {
  TestKit::TempDir dir;
  const std::string text =
      "28 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
      "30 28 8:1 /ann/My\\040Photos /mnt/my\\040photos rw - ext4 /dev/sda1 rw\n";
  dir.writeFile("mountinfo", {text.begin(), text.end()});
  Platform::MountInfoSource source;
  source.mountInfoPath = dir.file("mountinfo");
  source.sysDevBlockRoot.clear();
  source.querySizes = false;
  EXPECT_EQ(Files::mountPointOf("/mnt/my photos/a.jpg", source), "/mnt/my photos");
  EXPECT_EQ(Files::mountPointOf("/mnt/my", source), "/");
  source.mountInfoPath = dir.file("missing");
  EXPECT_EQ(Files::mountPointOf("/mnt/my photos/a.jpg", source), "");
  // Every absolute path lies on some mount of this process.
  EXPECT_FALSE(Files::mountPointOf(std::wstring(L"/")).empty());
}

}  // namespace

}  // namespace MountPointOfTestFile
