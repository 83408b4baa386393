#include "Recovery/SavePaths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace SavePathsTestFile {

namespace {

using Folders = std::vector<std::string>;

struct FolderCase {
  const char* FName;
  std::string FPath;
  Folders FExpected;
};

class DestinationFoldersTest : public ::testing::TestWithParam<FolderCase> {};

// Whatever a hostile card names its folders, each becomes one component that
// stays below the folder it is joined to.
TEST_P(DestinationFoldersTest, EachFolderStaysOneComponentBelowTheVolume) {
  const FolderCase& c = GetParam();
  const Folders folders = VXApp::destinationFolders(c.FPath);
  EXPECT_EQ(folders, c.FExpected);
  for (const std::string& folder : folders) {
    EXPECT_FALSE(folder.empty());
    EXPECT_NE(folder, ".");
    EXPECT_NE(folder, "..");
    EXPECT_EQ(folder.find('/'), std::string::npos);
    EXPECT_LE(folder.size(), 255u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, DestinationFoldersTest,
    ::testing::Values(
        FolderCase{"Root", "", {}},
        FolderCase{"Camera", "DCIM/100CANON/", {"DCIM", "100CANON"}},
        FolderCase{"WithoutTrailingSlash", "DCIM/100CANON", {"DCIM", "100CANON"}},
        FolderCase{"Absolute", "/etc/cron.d/", {"etc", "cron.d"}},
        FolderCase{"DoubledSlashes", "DCIM//x///", {"DCIM", "x"}},
        FolderCase{"DotDot", "../../etc/", {"__", "__", "etc"}},
        FolderCase{"Dot", "./a/./", {"_", "a", "_"}},
        FolderCase{"Backslash", "..\\..\\x/", {".._.._x"}},
        FolderCase{"RefusedCharacters", "a:b/c?d*/", {"a_b", "c_d_"}},
        FolderCase{"TrailingDotsAndBlanks", "name. ./", {"name___"}},
        FolderCase{"ControlCharacters", std::string("a\nb\x01/", 5), {"a_b_"}},
        FolderCase{"ReservedDeviceNames", "CON/aux.d/", {"_CON", "_aux.d"}},
        FolderCase{"BrokenUtf8", "caf\xC3/", {"caf_"}},
        FolderCase{"LostFolder", "Lost folders/1234/", {"Lost folders", "1234"}}),
    [](const auto& info) { return std::string(info.param.FName); });

TEST(DestinationFoldersTest, LongFoldersAreCutAtACharacterWithinTheDestinationsLimit) {
  std::string name;
  for (int i = 0; i < 200; ++i) name += "\xC3\xA9";  // é, 400 bytes
  const Folders folders = VXApp::destinationFolders(name + "/");
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_LE(folders[0].size(), 255u);
  EXPECT_EQ(folders[0].size() % 2, 0u) << "no é cut in half";
}

TEST(DestinationFoldersTest, ADeepTreeKeepsTheLeadingFoldersThatFit) {
  std::string path;
  const std::string level(200, 'd');
  for (int i = 0; i < 100; ++i) path += level + "/";
  const Folders folders = VXApp::destinationFolders(path);
  ASSERT_FALSE(folders.empty());
  EXPECT_LE(VXApp::joinFolders(folders).size() + 1, VXApp::maxSavedFolderBytes);
  EXPECT_EQ(folders.size(), VXApp::maxSavedFolderBytes / (level.size() + 1));
}

TEST(VolumeFoldersTest, EachVolumeGetsAFolderOfItsOwn) {
  VXApp::VolumeFolders volumes([](std::uint32_t index) { return "Volume " + std::to_string(index); });
  volumes.add(3, "CANON");
  volumes.add(1, "CANON");
  volumes.add(2, "NO NAME    ");
  volumes.add(4, "canon");
  volumes.add(5, "  ");
  volumes.add(6, "../x");
  volumes.add(7, "Volume 2");
  volumes.add(1, "later label");
  EXPECT_EQ(volumes.folder(1), "CANON");
  EXPECT_EQ(volumes.folder(2), "Volume 2");
  EXPECT_EQ(volumes.folder(3), "CANON (3)");
  EXPECT_EQ(volumes.folder(4), "canon (4)") << "letter case aside, the same name";
  EXPECT_EQ(volumes.folder(5), "Volume 5");
  EXPECT_EQ(volumes.folder(6), ".._x");
  EXPECT_EQ(volumes.folder(7), "Volume 2 (7)");
  EXPECT_EQ(volumes.folder(9), "Volume 9") << "a volume no file came from";
}

TEST(VolumeFoldersTest, AnUnnamedTextThatIsNoNameIsMadeOne) {
  VXApp::VolumeFolders volumes([](std::uint32_t) { return std::string("a/b:"); });
  volumes.add(1, "");
  EXPECT_EQ(volumes.folder(1), "a_b_");
}

}  // namespace

}  // namespace SavePathsTestFile
