#include "Foundation/FileSystem.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <list>
#include <string>

#include "Foundation/UnicodeConversion.h"
#include "TestKit/TempDir.h"

namespace FoundationFileSystemTestFile {

namespace {

bool exists(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

class FileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FDir.writeFile("five.bin", {1, 2, 3, 4, 5});
    FDir.writeFile("caf\xE9", {1});
    ASSERT_EQ(::mkdir(FDir.file("sub").c_str(), 0700), 0);
    ASSERT_EQ(::symlink(FDir.file("sub").c_str(), FDir.file("link-to-dir").c_str()), 0);
    ASSERT_EQ(::symlink(FDir.file("five.bin").c_str(), FDir.file("link-to-file").c_str()), 0);
  }
  TestKit::TempDir FDir;
};

TEST_F(FileSystemTest, StatusTestsFollowLinksInBothForms) {
  struct Case {
    const char* FName;
    bool FFile;
    bool FDirectory;
    std::uint64_t FSize;  // checked for files and missing paths only
  };
  for (const auto& c : {Case{"five.bin", true, false, 5}, Case{"caf\xE9", true, false, 1},
                        Case{"sub", false, true, 0}, Case{"link-to-dir", false, true, 0},
                        Case{"link-to-file", true, false, 5}, Case{"missing", false, false, 0}}) {
    SCOPED_TRACE(c.FName);
    const std::string path = FDir.file(c.FName);
    EXPECT_EQ(Files::isFile(path), c.FFile);
    EXPECT_EQ(Files::isDirectory(path), c.FDirectory);
    if (!c.FDirectory) {
      EXPECT_EQ(Files::fileSize(path), c.FSize);
    }
    const std::wstring wide = Utils::utf8ToWide(path);
    if (Utils::wideToUtf8(wide) == path) {
      EXPECT_EQ(Files::isFile(wide), c.FFile);
      EXPECT_EQ(Files::isDirectory(wide), c.FDirectory);
    }
  }
}

// A narrow name that is not UTF-8 names exactly that file: cutting it at the
// bad byte would delete "caf" instead of "caf\xE9".
TEST_F(FileSystemTest, NarrowNamesAreUsedWhole) {
  FDir.writeFile("caf", {9});
  EXPECT_TRUE(Files::deleteFile(FDir.file("caf\xE9")));
  EXPECT_FALSE(exists(FDir.file("caf\xE9")));
  EXPECT_TRUE(exists(FDir.file("caf")));
  EXPECT_FALSE(Files::deleteFile(FDir.file("caf\xE9")));
  EXPECT_TRUE(Files::createDirectory(FDir.file("d\xFF")));
  EXPECT_TRUE(Files::isDirectory(FDir.file("d\xFF")));
  EXPECT_FALSE(exists(FDir.file("d")));
  EXPECT_TRUE(Files::removeDirectory(FDir.file("d\xFF")));
}

TEST_F(FileSystemTest, CreateAndRemoveDirectories) {
  EXPECT_FALSE(Files::createDirectory(FDir.file("sub"))) << "already there";
  EXPECT_TRUE(Files::createPath(FDir.file("a/b//c/")));
  EXPECT_TRUE(Files::isDirectory(FDir.file("a/b/c")));
  EXPECT_TRUE(Files::createPath(FDir.file("a/b/c"))) << "all there already";
  EXPECT_TRUE(Files::createPath(Utils::utf8ToWide(FDir.path()) + L"/w\u00e9/x"));
  EXPECT_TRUE(Files::isDirectory(FDir.file("w\xC3\xA9/x")));
  EXPECT_FALSE(Files::createPath(FDir.file("five.bin/child"))) << "parent is a file";
  EXPECT_FALSE(exists(FDir.file("five.bin/child")));

  EXPECT_FALSE(Files::removeDirectory(FDir.file("a"))) << "not empty";
  EXPECT_TRUE(Files::isDirectory(FDir.file("a/b")));
  EXPECT_TRUE(Files::removeDirectory(FDir.file("a/b/c")));
  EXPECT_FALSE(Files::deleteFile(FDir.file("a/b"))) << "a directory is not a file";
}

TEST(FileNameTest, ValidFileNames) {
  struct Case {
    std::string FName;
    bool FValid;
  };
  const Case cases[] = {
      {"photo.jpg", true},
      {"caf\xC3\xA9 (1).jpg", true},
      {std::string(1023, 'x'), true},
      {std::string(1024, 'x'), false},
      {"", false},
      {".hidden", false},
      {"a/b", false},
      {"a:b", false},
      {std::string("a\0b", 3), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Files::isValidFileName(c.FName), c.FValid) << c.FName.substr(0, 20) << " size " << c.FName.size();
  }
  EXPECT_TRUE(Files::isValidFileName(std::wstring(L"\u00e9t\u00e9.png")));
  // 342 three-byte characters are 1026 bytes.
  EXPECT_FALSE(Files::isValidFileName(std::wstring(342, L'\u20ac')));
}

TEST(TempFileNameTest, ReservesAFreshNameInTmp) {
  const std::string first = Files::makeTempFileName(std::string("vx5test-img%.ppm"));
  const std::wstring second = Files::makeTempFileName(std::wstring(L"vx5test-img%.ppm"));
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  EXPECT_NE(Utils::utf8ToWide(first), second);
  const std::string digits = first.substr(15, first.size() - 15 - 4);
  EXPECT_TRUE(first.starts_with("/tmp/vx5test-img") && first.ends_with(".ppm")) << first;
  EXPECT_TRUE(std::all_of(digits.begin() + 1, digits.end(), ::isdigit)) << first;
  struct stat status {};
  ASSERT_EQ(::lstat(first.c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_EQ(status.st_size, 0);
  ::unlink(first.c_str());
  ::unlink(Utils::wideToUtf8(second).c_str());

  EXPECT_EQ(Files::makeTempFileName(std::string("img.ppm")), "");
}

TEST_F(FileSystemTest, ListFilesRecursiveWalksBreadthFirstWithoutFollowingLinks) {
  ASSERT_EQ(::mkdir(FDir.file("sub/deeper").c_str(), 0700), 0);
  FDir.writeFile("sub/a.txt", {1});
  FDir.writeFile("sub/deeper/b\xFF.txt", {1});
  for (const std::string& root : {FDir.path(), FDir.path() + "/"}) {
    SCOPED_TRACE(root);
    std::list<std::string> files{"kept"};
    Files::listFilesRecursive(root, files);
    std::list<std::string> top(files.begin(), std::next(files.begin(), 5));
    top.sort();
    EXPECT_EQ(top, (std::list<std::string>{"caf\xE9", "five.bin", "kept", "link-to-dir", "link-to-file"}));
    const std::list<std::string> rest(std::next(files.begin(), 5), files.end());
    EXPECT_EQ(rest, (std::list<std::string>{"sub/a.txt", "sub/deeper/b\xFF.txt"}));
  }
}

}  // namespace

}  // namespace FoundationFileSystemTestFile
