// The disk-image filter of the file dialogs finds images whatever the case
// of their extension, and nothing else.
#include "ImageFileFilter.h"

#include <gtest/gtest.h>

#include <fnmatch.h>

#include <sstream>
#include <string>
#include <vector>

namespace ImageFileFilterTestFile {

namespace {

// The patterns of the wildcard's first filter, as the toolkit splits them.
std::vector<std::string> imagePatterns() {
  const std::wstring wildcard = diskImageWildcard(L"Disk image files", L"All files");
  const std::size_t first = wildcard.find(L'|');
  const std::size_t second = wildcard.find(L'|', first + 1);
  const std::wstring list = wildcard.substr(first + 1, second - first - 1);
  std::vector<std::string> patterns;
  std::stringstream in(std::string(list.begin(), list.end()));
  for (std::string pattern; std::getline(in, pattern, ';');) patterns.push_back(pattern);
  return patterns;
}

bool shown(const std::string& name) {
  for (const std::string& pattern : imagePatterns())
    if (::fnmatch(pattern.c_str(), name.c_str(), 0) == 0) return true;
  return false;
}

TEST(ImageFileFilterTest, ImagesOfAnyCaseAreShownOtherFilesAreNot) {
  for (const char* name : {"card.img", "CARD.IMG", "Card.Img", "disk.dd", "DISK.DD", "sd.raw", "SD.RAW", "x.bin",
                           "X.BIN", "cd.iso", "CD.ISO", "cd.IsO", "mac.dmg", "MAC.DMG", "a.b.img"})
    EXPECT_TRUE(shown(name)) << name;
  for (const char* name : {"photo.jpg", "img", "card.img.txt", "card.imgx", "Backup.IMG~", "notes.dd.bak"})
    EXPECT_FALSE(shown(name)) << name;
}

TEST(ImageFileFilterTest, TheWildcardNamesTheImagesThenAllFiles) {
  EXPECT_EQ(diskImageWildcard(L"Disk image files", L"All files"),
            L"Disk image files (*.img, *.dd, *.raw, *.bin, *.iso, *.dmg)|*.img;*.[iI][mM][gG];*.[dD][dD];"
            L"*.[rR][aA][wW];*.[bB][iI][nN];*.[iI][sS][oO];*.[dD][mM][gG]|All files (*)|*");
  EXPECT_EQ(anyCasePattern("a1"), "*.[aA]1");
}

}  // namespace

}  // namespace ImageFileFilterTestFile
