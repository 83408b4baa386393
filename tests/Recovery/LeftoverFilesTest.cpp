#include "Recovery/LeftoverFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestKit/Fixtures.h"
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

// A temporary file as a run makes it: new, claimed (locked and marked),
// then left as a killed run leaves it (closed), or still held.
int makeClaimed(const std::string& path, bool& marked) {
  fs::create_directories(fs::path(path).parent_path());
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  EXPECT_GE(fd, 0) << path;
  EXPECT_EQ(::write(fd, "abc", 3), 3);
  marked = VXApp::claimPartFile(fd);
  return fd;
}

TEST(RemoveLeftoverPartFilesTest, RemovesOnlyMarkedFilesNoLiveRunHoldsAndFollowsNoLink) {
  TestKit::TempDir root;
  const std::string out = root.path() + "/out";
  const std::string outside = root.path() + "/outside";
  const std::vector<std::uint8_t> bytes{1, 2, 3};
  // Left by a killed run: here and in the folders the run made.
  const std::vector<std::string> leftovers = {out + "/.vx5-0123456789abcdef.part",
                                              out + "/DCIM/100CANON/.vx5-fedcba9876543210.part"};
  bool marked = true;
  for (const std::string& path : leftovers) {
    bool claimed = false;
    ::close(makeClaimed(path, claimed));
    marked = marked && claimed;
  }
  if (!marked) GTEST_SKIP() << "the test folder's file system keeps no extended attributes";
  // A live run's file in hand: marked, and locked while its descriptor is open.
  bool claimed = false;
  const int live = makeClaimed(out + "/.vx5-4444444444444444.part", claimed);
  // A marked file that was finished (the writer takes the mark away first).
  const int finished = makeClaimed(out + "/DCIM/.vx5-5555555555555555.part", claimed);
  VXApp::releasePartFile(finished);
  ::close(finished);
  // Everything else stays: recovered files whose own names look temporary
  // among them.
  const std::vector<std::string> kept = {out + "/f000001.jpg",
                                         out + "/.vx5-0123456789abcdee.part",
                                         out + "/DCIM/100CANON/.vx5-1234567890abcdef.part",
                                         out + "/.vx5-0123456789ABCDEF.part",
                                         out + "/photo.part",
                                         out + "/DCIM/100CANON/IMG_0001.JPG",
                                         outside + "/.vx5-1111111111111111.part"};
  for (const std::string& path : kept) {
    fs::create_directories(fs::path(path).parent_path());
    root.writeFile(path.substr(root.path().size() + 1), bytes);
  }
  // A folder of such a name, a link of such a name to a marked file outside,
  // and a link to a folder outside that holds one.
  bool outsideMarked = false;
  ::close(makeClaimed(outside + "/.vx5-6666666666666666.part", outsideMarked));
  fs::create_directories(out + "/.vx5-2222222222222222.part");
  fs::create_symlink(outside + "/.vx5-6666666666666666.part", out + "/.vx5-3333333333333333.part");
  fs::create_directory_symlink(outside, out + "/linked");

  const VXApp::LeftoverCount count = VXApp::removeLeftoverPartFiles(out);
  EXPECT_EQ(count.FRemoved, leftovers.size());
  // The live run's, the finished one and the two recovered ones of such names.
  EXPECT_EQ(count.FKept, 4u);
  for (const std::string& path : leftovers) EXPECT_FALSE(exists(path)) << path;
  for (const std::string& path : kept) EXPECT_TRUE(exists(path)) << path;
  for (const std::string& path : kept)
    if (!path.starts_with(outside)) {
      EXPECT_EQ(TestKit::readFileBytes(path), bytes) << path;
    }
  EXPECT_TRUE(exists(out + "/.vx5-4444444444444444.part")) << "a live run's file";
  EXPECT_TRUE(exists(out + "/DCIM/.vx5-5555555555555555.part")) << "a finished file";
  EXPECT_TRUE(exists(outside + "/.vx5-6666666666666666.part"));
  EXPECT_TRUE(fs::is_directory(out + "/.vx5-2222222222222222.part"));
  EXPECT_TRUE(fs::is_symlink(out + "/.vx5-3333333333333333.part"));
  EXPECT_TRUE(fs::is_symlink(out + "/linked"));

  // Once the live run is gone (killed: its lock ends with it), its file goes.
  ::close(live);
  EXPECT_EQ(VXApp::removeLeftoverPartFiles(out).FRemoved, 1u);
  EXPECT_FALSE(exists(out + "/.vx5-4444444444444444.part"));
  EXPECT_EQ(VXApp::removeLeftoverPartFiles(out).FRemoved, 0u) << "a second run finds nothing";
  EXPECT_EQ(VXApp::removeLeftoverPartFiles(root.path() + "/missing").FRemoved, 0u);
  EXPECT_EQ(VXApp::removeLeftoverPartFiles(out + "/f000001.jpg").FRemoved, 0u) << "a file is no folder";
}

}  // namespace

}  // namespace LeftoverFilesTestFile
