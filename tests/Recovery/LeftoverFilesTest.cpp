#include "Recovery/LeftoverFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestKit/TempDir.h"

namespace LeftoverFilesTestFile {

namespace {

namespace fs = std::filesystem;

bool exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

TEST(TemporaryPartNameTest, OnlyTheNamesTheWriterMakes) {
  EXPECT_EQ(VXApp::temporaryPartName(0x0123456789abcdefULL), ".vx5-0123456789abcdef.part");
  EXPECT_EQ(VXApp::temporaryPartName(42), ".vx5-000000000000002a.part");
  EXPECT_TRUE(VXApp::isTemporaryPartName(VXApp::temporaryPartName(~0ULL)));
  for (const char* other : {".vx5-0123456789ABCDEF.part", ".vx5-0123456789abcde.part", ".vx5-0123456789abcdef0.part",
                            ".vx5-0123456789abcdeg.part", "x.vx5-0123456789abcdef.part", ".vx5-0123456789abcdef.part.jpg",
                            "vx5-0123456789abcdef.part", ".vx5-0123456789abcdef.par", "photo.part", ""})
    EXPECT_FALSE(VXApp::isTemporaryPartName(other)) << other;
}

TEST(RemoveLeftoverPartFilesTest, RemovesOnlyTheProgramsTemporaryFilesAndFollowsNoLink) {
  TestKit::TempDir root;
  const std::string out = root.path() + "/out";
  const std::string outside = root.path() + "/outside";
  const std::vector<std::uint8_t> bytes{1, 2, 3};
  // Left by a killed run: here and in the folders the run made.
  const std::vector<std::string> leftovers = {out + "/.vx5-0123456789abcdef.part",
                                              out + "/DCIM/100CANON/.vx5-fedcba9876543210.part"};
  // Everything else stays.
  const std::vector<std::string> kept = {out + "/f000001.jpg",
                                         out + "/.vx5-0123456789ABCDEF.part",
                                         out + "/.vx5-0123.part",
                                         out + "/photo.part",
                                         out + "/DCIM/100CANON/IMG_0001.JPG",
                                         outside + "/.vx5-1111111111111111.part"};
  const auto plant = [&](const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    root.writeFile(path.substr(root.path().size() + 1), bytes);
  };
  for (const std::string& path : leftovers) plant(path);
  for (const std::string& path : kept) plant(path);
  // A folder of such a name, a link of such a name to a file outside, and a
  // link to a folder outside that holds one.
  fs::create_directories(out + "/.vx5-2222222222222222.part");
  fs::create_symlink(outside + "/.vx5-1111111111111111.part", out + "/.vx5-3333333333333333.part");
  fs::create_directory_symlink(outside, out + "/linked");

  EXPECT_EQ(VXApp::removeLeftoverPartFiles(out), leftovers.size());
  for (const std::string& path : leftovers) EXPECT_FALSE(exists(path)) << path;
  for (const std::string& path : kept) EXPECT_TRUE(exists(path)) << path;
  EXPECT_TRUE(fs::is_directory(out + "/.vx5-2222222222222222.part"));
  EXPECT_TRUE(fs::is_symlink(out + "/.vx5-3333333333333333.part"));
  EXPECT_TRUE(fs::is_symlink(out + "/linked"));

  EXPECT_EQ(VXApp::removeLeftoverPartFiles(out), 0u) << "a second run finds nothing";
  EXPECT_EQ(VXApp::removeLeftoverPartFiles(root.path() + "/missing"), 0u);
  EXPECT_EQ(VXApp::removeLeftoverPartFiles(out + "/f000001.jpg"), 0u) << "a file is no folder";
}

}  // namespace

}  // namespace LeftoverFilesTestFile
