#include "Foundation/Scanner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>

#include "Foundation/UnicodeConversion.h"
#include "TestKit/TempDir.h"

namespace ScannerTestFile {

namespace {

using Files::Scanner;

struct Seen {
  bool FDirectory;
  bool FRegular;
  std::wstring FWideName;
  std::string FFullName;
};

std::map<std::string, Seen> scanAll(Scanner& scanner) {
  std::map<std::string, Seen> seen;
  for (; !scanner.isAtEnd(); scanner.next())
    seen[scanner.name()] = {scanner.isDirectory(), scanner.isRegularFile(), scanner.wname(), scanner.fullname()};
  return seen;
}

// A small tree with every kind of entry the scanner has to tell apart.
class ScannerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FDir.writeFile("plain.jpg", {1, 2, 3});
    FDir.writeFile("caf\xE9.jpg", {4});  // Latin-1, not UTF-8
    FDir.writeFile("\xFFlead.bin", {5});  // invalid from the first byte
    ASSERT_EQ(::mkdir(FDir.file("sub").c_str(), 0700), 0);
    ASSERT_EQ(::symlink(FDir.file("sub").c_str(), FDir.file("link-to-dir").c_str()), 0);
    ASSERT_EQ(::mkfifo(FDir.file("pipe").c_str(), 0600), 0);
  }
  TestKit::TempDir FDir;
};

TEST_F(ScannerTest, ListsEveryEntryWithItsKind) {
  Scanner scanner(FDir.path());
  EXPECT_EQ(scanner.path(), FDir.path() + "/");
  const auto seen = scanAll(scanner);
  EXPECT_EQ(seen.size(), 8u);
  struct Expected {
    const char* FName;
    bool FDirectory;
    bool FRegular;
  };
  for (const auto& e : {Expected{".", true, false}, Expected{"..", true, false}, Expected{"sub", true, false},
                        Expected{"plain.jpg", false, true}, Expected{"link-to-dir", false, true},
                        Expected{"pipe", false, false}, Expected{"caf\xE9.jpg", false, true},
                        Expected{"\xFFlead.bin", false, true}}) {
    SCOPED_TRACE(e.FName);
    const auto it = seen.find(e.FName);
    ASSERT_NE(it, seen.end());
    EXPECT_EQ(it->second.FDirectory, e.FDirectory);
    EXPECT_EQ(it->second.FRegular, e.FRegular);
    EXPECT_EQ(it->second.FFullName, FDir.path() + "/" + e.FName);
  }
  EXPECT_TRUE(scanner.isAtEnd());
  scanner.next();
  EXPECT_TRUE(scanner.isAtEnd());
}

// Names that are not UTF-8 neither end the listing nor lose their bytes: the
// narrow full name opens the file, the wide name shows U+FFFD for bad bytes.
TEST_F(ScannerTest, NamesThatAreNotUtf8KeepTheirBytes) {
  Scanner scanner(FDir.path() + "/");
  EXPECT_EQ(scanner.path(), FDir.path() + "/");
  const auto seen = scanAll(scanner);
  ASSERT_TRUE(seen.count("caf\xE9.jpg"));
  EXPECT_EQ(seen.at("caf\xE9.jpg").FWideName, L"caf\uFFFD.jpg");
  EXPECT_EQ(seen.at("\xFFlead.bin").FWideName, L"\uFFFDlead.bin");
  EXPECT_EQ(::access(seen.at("\xFFlead.bin").FFullName.c_str(), R_OK), 0);
}

TEST_F(ScannerTest, WideDirectoryNames) {
  ASSERT_EQ(::mkdir(FDir.file("d\xC3\xA9j\xC3\xA0").c_str(), 0700), 0);
  FDir.writeFile("d\xC3\xA9j\xC3\xA0/\xE2\x82\xAC.txt", {1});
  Scanner scanner(Utils::utf8ToWide(FDir.path()) + L"/d\u00e9j\u00e0");
  EXPECT_EQ(scanner.wpath(), Utils::utf8ToWide(FDir.path()) + L"/d\u00e9j\u00e0/");
  bool found = false;
  for (; !scanner.isAtEnd(); scanner.next())
    if (scanner.wname() == L"\u20ac.txt") {
      found = true;
      EXPECT_EQ(scanner.wfullname(), scanner.wpath() + L"\u20ac.txt");
      EXPECT_TRUE(scanner.isRegularFile());
    }
  EXPECT_TRUE(found);
}

TEST(ScannerMissingTest, MissingOrUnreadableDirectoryIsAtTheEnd) {
  TestKit::TempDir dir;
  dir.writeFile("file", {1});
  for (const std::string& path : {dir.file("missing"), dir.file("file"), std::string()}) {
    SCOPED_TRACE(path);
    Scanner scanner(path);
    EXPECT_TRUE(scanner.isAtEnd());
    scanner.next();
    EXPECT_TRUE(scanner.isAtEnd());
    EXPECT_TRUE(scanner.name().empty());
  }
}

}  // namespace

}  // namespace ScannerTestFile
