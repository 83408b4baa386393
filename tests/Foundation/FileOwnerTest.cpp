// Files and folders made for the user: given to them through the descriptor
// of what was just made, with the mode their umask leaves.
#include "Foundation/FileOwner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestKit/TempDir.h"

namespace FileOwnerTestFile {

namespace {

ino_t inodeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_ino;
}

TEST(FileOwnerTest, MakePathGivesEachFolderItMadeAndNothingElse) {
  TestKit::TempDir dir;
  std::filesystem::create_directory(dir.file("kept"));
  std::vector<std::pair<ino_t, uid_t>> given;
  const Files::FileOwner owner(4321, 4322, [&](int fd, uid_t uid, gid_t gid) {
    struct stat info {};
    EXPECT_EQ(::fstat(fd, &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(gid, 4322u);
    given.emplace_back(info.st_ino, uid);
    return 0;
  });
  ASSERT_TRUE(owner.makePath(dir.file("kept/a/b")));
  EXPECT_EQ(given, (std::vector<std::pair<ino_t, uid_t>>{{inodeOf(dir.file("kept/a")), 4321},
                                                         {inodeOf(dir.file("kept/a/b")), 4321}}));
  // Folders that exist are left as they are.
  given.clear();
  ASSERT_TRUE(owner.makePath(dir.file("kept/a/b")));
  EXPECT_TRUE(given.empty());

  // A link at a folder's name is never followed into and never given.
  std::filesystem::create_directory(dir.file("elsewhere"));
  std::filesystem::create_directory_symlink(dir.file("elsewhere"), dir.file("link"));
  EXPECT_EQ(owner.makeFolder(dir.file("link")), EEXIST);
  EXPECT_TRUE(given.empty());
  // A file where a folder must go fails the path.
  std::filesystem::create_directory(dir.file("f"));
  ::close(::open(dir.file("f/file").c_str(), O_CREAT | O_WRONLY, 0600));
  EXPECT_FALSE(owner.makePath(dir.file("f/file/sub")));

  // The process's own folders need nothing handed over.
  const Files::FileOwner self;
  EXPECT_FALSE(self.handsOver());
  EXPECT_TRUE(self.makePath(dir.file("own/x")));
  EXPECT_EQ(self.giveTo(-1), 0);
}

// The mask as the system reports it, which umask(2) cannot read without
// changing it; a folder made takes what the mask leaves.
TEST(FileOwnerTest, TheUmaskIsReadAndFolderModesFollowIt) {
  TestKit::TempDir dir;
  for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
    SCOPED_TRACE(mask);
    const mode_t previous = ::umask(mask);
    EXPECT_EQ(Files::processUmask(), mask);
    EXPECT_EQ(Files::newFileMode(mask), 0666 & ~mask);
    const std::string folder = dir.file("mask" + std::to_string(mask));
    EXPECT_EQ(Files::FileOwner().makeFolder(folder), 0);
    ::umask(previous);
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0777 & ~mask);
  }
}

TEST(FileOwnerTest, AsRootTheFoldersReallyBecomeTheUsers) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root gives folders away";
  TestKit::TempDir dir;
  const Files::FileOwner owner(65534, 65534);
  ASSERT_TRUE(owner.makePath(dir.file("a/b")));
  for (const char* name : {"a", "a/b"}) {
    struct stat info {};
    ASSERT_EQ(::stat(dir.file(name).c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u) << name;
    EXPECT_EQ(info.st_gid, 65534u) << name;
  }
}

}  // namespace

}  // namespace FileOwnerTestFile
