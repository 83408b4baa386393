// FAT cards whose root folder, or a folder below it, lost its first sector:
// zeroed, or unreadable through a reader that refuses it (the card of
// TestKit/LostFolderCard.h: a DCIM tree of real photos). At every level the
// scan gives back every file whose entry survives, with its name, and puts
// each folder whose entry was lost into "Lost folders/<first cluster>" within
// the folder its ".." names. Then hostile ".." entries: a folder naming
// itself, its grandchild, or a lost folder naming it back. Last, an exFAT
// card whose root lost its first sector, and with it the entry of the
// allocation bitmap.

#include "FileSystems/FileSystemInfo.h"
#include "FileSystems/LayoutTestKit.h"
#include "FileSystems/Volume/VolumeAnalyzer.h"
#include "FileSystems/Volume/VolumeImpl.h"
#include "FileSystems/Volume/VolumeObject.h"
#include "FileSystems/Volume/VolumeScanKit.h"
#include "TestKit/BorrowedDataView.h"
#include "TestKit/ByteWriters.h"
#include "TestKit/ExfatImage.h"
#include "TestKit/FatImage.h"
#include "TestKit/FatVolume.h"
#include "TestKit/FaultyDataView.h"
#include "TestKit/Fixtures.h"
#include "TestKit/LostFolderCard.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace FileSystems {

namespace LostFoldersTestFile {
namespace {

using LayoutTestKit::wholeFile;
using VolumeScanKit::allPaths;
using VolumeScanKit::dataOf;
using VolumeScanKit::expectAllReachable;
using VolumeScanKit::scanAt;
using Bytes = std::vector<std::uint8_t>;

Bytes sample(const std::string& name) { return TestKit::readFileBytes(TestKit::samplePath(name)); }

// Where a folder of the root begins (bytes) and its first cluster, by its
// entry in the root's first sector (FAT16).
struct FolderPlace {
  std::uint64_t Byte = 0;
  std::uint32_t Cluster = 0;
};
FolderPlace placeOf(const Bytes& image, const TestKit::FatGeometry& g, const std::string& name) {
  const std::uint32_t cluster = TestKit::shortEntryCluster(image, g.RootDirByte, name).value_or(2);
  return {g.DataByte + std::uint64_t{cluster - 2} * g.BytesPerCluster, cluster};
}

struct LostCase {
  const char* Name;
  TestKit::FatFormat Format;
  const char* Folder;  // whose first sector is lost ("": the root)
  bool Unreadable;     // else zeroed
};

class FatLostFolderTest : public ::testing::TestWithParam<LostCase> {};

TEST_P(FatLostFolderTest, EveryFileWhoseEntrySurvivesComesBackNamed) {
  const LostCase& c = GetParam();
  const auto card = TestKit::makeLostFolderCard(c.Format);
  ASSERT_NE(card->Geometry.BytesPerCluster, 0u);
  Bytes image = wholeFile(card->Image->path());
  const std::uint64_t lost = card->firstSectorOf(image, c.Folder);
  ASSERT_NE(lost, 0u);
  const std::map<std::string, std::string> expected = card->pathsAfterLosing(image, c.Folder);
  // What the damage costs: the files whose entries lay there.
  EXPECT_EQ(card->Files.size() - expected.size(), std::string(c.Folder).empty() ? 14u : 12u);
  if (!c.Unreadable) std::fill_n(image.begin() + static_cast<std::ptrdiff_t>(lost), 512, 0);
  TestKit::FaultyDataView device(image);
  if (c.Unreadable) device.failRange(lost, lost + 512);
  for (int level = 0; level < 3; ++level) {
    SCOPED_TRACE(level);
    const VolumeScanKit::Scan scan = scanAt(device, level);
    ASSERT_NE(scan.Result, nullptr);
    expectAllReachable(*scan.Result);
    const auto paths = allPaths(*scan.Result);
    std::map<std::string, std::string> delivered;  // file paths found, by the path expected
    for (const auto& [path, object] : paths) {
      if (object->isDirectory()) continue;
      delivered[path] = path;
      EXPECT_FALSE(object->isDeleted()) << path;
      EXPECT_EQ(dataOf(image, scan.FirstSector, *object).size(), object->size()) << path;
    }
    for (const auto& [original, path] : expected) {
      SCOPED_TRACE(original);
      const auto it = paths.find(path);
      ASSERT_NE(it, paths.end()) << path;
      EXPECT_TRUE(dataOf(image, scan.FirstSector, *it->second) == card->Files.at(original));
      delivered.erase(path);
    }
    for (const auto& [path, unused] : delivered) ADD_FAILURE() << "unexpected " << path;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Damage, FatLostFolderTest,
    ::testing::Values(LostCase{"FAT32RootZeroed", {32, 512, 1, 40000}, "", false},
                      LostCase{"FAT32RootUnreadable", {32, 512, 1, 40000}, "", true},
                      LostCase{"FAT32DcimUnreadable", {32, 512, 1, 40000}, "DCIM", true},
                      LostCase{"FAT16RootZeroed", {16, 512, 4, 16384}, "", false},
                      LostCase{"FAT16RootUnreadable", {16, 512, 4, 16384}, "", true},
                      LostCase{"FAT16DcimZeroed", {16, 512, 4, 16384}, "DCIM", false}),
    [](const auto& info) { return std::string(info.param.Name); });

using TestKit::putLE16;

// The ".." entry of the folder whose data begins at `byte` (FAT16).
void pointUp(Bytes& image, std::uint64_t byte, std::uint32_t cluster) {
  ASSERT_EQ(image[byte + 32], '.');
  ASSERT_EQ(image[byte + 33], '.');
  putLE16(image, byte + 32 + 26, cluster);
}

// Lost folders whose ".." closes a loop: A names its grandchild C, X names
// itself, Y and Z name each other. Every scan ends with a tree without loop
// in which each file appears once, below its own folders.
TEST(FatLostFolderHostileTest, DotDotLoopsEndInTheRootsLostFolders) {
  TestKit::FatImage image(TestKit::FatFormat{16, 512, 1, 16384});
  for (const char* folder : {"A", "X", "Y", "Z", "A/B", "A/B/C"}) ASSERT_TRUE(image.makeDirectory(folder));
  const Bytes picture = sample("Canon.jpg");
  for (const char* file : {"A/B/C/DEEP.JPG", "X/SELF.JPG", "Y/PAIR1.JPG", "Z/PAIR2.JPG"}) ASSERT_TRUE(image.add(file, picture));
  const TestKit::FatGeometry g = TestKit::fsckFatGeometry(image.path());
  Bytes bytes = image.bytes();
  const FolderPlace a = placeOf(bytes, g, "A"), x = placeOf(bytes, g, "X");
  const FolderPlace y = placeOf(bytes, g, "Y"), z = placeOf(bytes, g, "Z");
  const std::uint64_t b = g.DataByte + std::uint64_t{TestKit::shortEntryCluster(bytes, a.Byte, "B").value_or(2) - 2} * g.BytesPerCluster;
  const std::uint32_t c = TestKit::shortEntryCluster(bytes, b, "C").value_or(0);
  ASSERT_NE(c, 0u);
  pointUp(bytes, a.Byte, c);
  pointUp(bytes, x.Byte, x.Cluster);
  pointUp(bytes, y.Byte, z.Cluster);
  pointUp(bytes, z.Byte, y.Cluster);
  std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(g.RootDirByte), 512, 0);
  TestKit::BorrowedDataView device(bytes);
  for (int level = 0; level < 3; ++level) {
    SCOPED_TRACE(level);
    const VolumeScanKit::Scan scan = scanAt(device, level);
    ASSERT_NE(scan.Result, nullptr);
    expectAllReachable(*scan.Result);
    std::map<std::string, std::string> files;  // name -> path
    for (const auto& [path, object] : allPaths(*scan.Result))
      if (!object->isDirectory()) {
        EXPECT_TRUE(files.emplace(object->name(), path).second) << path;
      }
    const std::string lost = "Lost folders/";
    EXPECT_EQ(files["DEEP.JPG"], lost + std::to_string(a.Cluster) + "/B/C/DEEP.JPG");
    EXPECT_EQ(files["SELF.JPG"], lost + std::to_string(x.Cluster) + "/SELF.JPG");
    // One of the pair hangs in the other's "Lost folders".
    const std::string yz = lost + std::to_string(y.Cluster) + "/" + lost + std::to_string(z.Cluster) + "/";
    const std::string zy = lost + std::to_string(z.Cluster) + "/" + lost + std::to_string(y.Cluster) + "/";
    EXPECT_TRUE((files["PAIR1.JPG"] == zy + "PAIR1.JPG" && files["PAIR2.JPG"] == lost + std::to_string(z.Cluster) + "/PAIR2.JPG") ||
                (files["PAIR2.JPG"] == yz + "PAIR2.JPG" && files["PAIR1.JPG"] == lost + std::to_string(y.Cluster) + "/PAIR1.JPG"))
        << files["PAIR1.JPG"] << " " << files["PAIR2.JPG"];
    EXPECT_EQ(files.size(), 4u);
  }
}

// The position of the entry set whose name (ASCII, at most 15 characters)
// lies in the root cluster at `root`: its file entry, two entries before the
// name entry.
std::uint64_t entrySetOf(const Bytes& image, std::uint64_t root, std::uint64_t clusterSize, const std::string& name) {
  std::string units;
  for (const char ch : name) units += std::string{ch, '\0'};
  const auto from = image.begin() + static_cast<std::ptrdiff_t>(root);
  const auto it = std::search(from, from + static_cast<std::ptrdiff_t>(clusterSize), units.begin(), units.end());
  EXPECT_NE(it, from + static_cast<std::ptrdiff_t>(clusterSize)) << name;
  return static_cast<std::uint64_t>(it - image.begin()) / 32 * 32 - 64;
}

class ExfatLostFolderTest : public ::testing::TestWithParam<bool> {};

// DCIM (100CANON and pictures of its own) and MISC come right after the
// root's bitmap and up-case entries, then 20 files: zeroing or failing the
// root's first sector loses the bitmap's entry, the two folders' entries and
// the first files'.
TEST_P(ExfatLostFolderTest, FoldersWhoseEntriesAreLostComeBackInLostFolders) {
  const bool unreadable = GetParam();
  TestKit::TempDir dir;
  const std::string path = dir.file("card.img");
  ASSERT_TRUE(TestKit::formatExfat(path, 32768, "4K"));
  std::map<std::string, Bytes> files;
  std::uint32_t dcim = 0, misc = 0;
  {
    TestKit::ExfatImage image(path);
    ASSERT_TRUE(image.ok());
    const std::uint32_t root = image.rootCluster();
    dcim = image.makeDirectory(root, {"DCIM"});
    misc = image.makeDirectory(root, {"MISC"});
    const std::uint32_t canon = image.makeDirectory(dcim, {"100CANON"});
    const char* photos[] = {"Canon.jpg", "Nikon.jpg", "Pentax.jpg", "Sony.jpg"};
    auto add = [&](std::uint32_t folder, const std::string& prefix, const std::string& name, const std::string& from) {
      files[prefix + name] = sample(from);
      image.addFile(folder, {name}, files[prefix + name]);
    };
    for (int i = 1; i <= 8; ++i) add(canon, "DCIM/100CANON/", "IMG_100" + std::to_string(i) + ".JPG", photos[i % 4]);
    for (int i = 1; i <= 4; ++i) add(dcim, "DCIM/", "DSC0000" + std::to_string(i) + ".JPG", photos[i % 4]);
    for (int i = 1; i <= 3; ++i) add(misc, "MISC/", "Letter " + std::to_string(i) + ".rtf", "RTF.rtf");
    for (int i = 10; i < 30; ++i) add(root, "", "ROOT" + std::to_string(i) + ".TXT", "Text1.txt");
  }
  const TestKit::ExfatGeometry g = TestKit::dumpExfatGeometry(path);
  Bytes image = wholeFile(path);
  const std::uint64_t clusterSize = std::uint64_t{512} << g.ClusterBits;
  const std::uint64_t root = std::uint64_t{g.HeapOffset} * 512 + std::uint64_t{g.RootCluster - 2} * clusterSize;
  std::map<std::string, std::string> expected;
  for (const auto& [original, data] : files) {
    if (original.rfind("DCIM/", 0) == 0) expected[original] = "Lost folders/" + std::to_string(dcim) + original.substr(4);
    else if (original.rfind("MISC/", 0) == 0) expected[original] = "Lost folders/" + std::to_string(misc) + original.substr(4);
    else if (entrySetOf(image, root, clusterSize, original) >= root + 512) expected[original] = original;
  }
  EXPECT_GE(expected.size(), files.size() - 5);
  if (!unreadable) std::fill_n(image.begin() + static_cast<std::ptrdiff_t>(root), 512, 0);
  TestKit::FaultyDataView device(image);
  if (unreadable) device.failRange(root, root + 512);
  for (int level = 0; level < 3; ++level) {
    SCOPED_TRACE(level);
    const VolumeScanKit::Scan scan = scanAt(device, level);
    ASSERT_NE(scan.Result, nullptr);
    expectAllReachable(*scan.Result);
    const auto paths = allPaths(*scan.Result);
    std::map<std::string, const VolumeObject*> delivered;
    for (const auto& [found, object] : paths)
      if (!object->isDirectory()) delivered[found] = object;
    for (const auto& [original, found] : expected) {
      SCOPED_TRACE(original);
      const auto it = delivered.find(found);
      ASSERT_NE(it, delivered.end()) << found;
      EXPECT_TRUE(dataOf(image, scan.FirstSector, *it->second) == files.at(original));
      delivered.erase(it);
    }
    for (const auto& [found, object] : delivered) ADD_FAILURE() << "unexpected " << found;
  }
}

INSTANTIATE_TEST_SUITE_P(Damage, ExfatLostFolderTest, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "RootUnreadable" : "RootZeroed"); });

}  // namespace
}  // namespace LostFoldersTestFile

}  // namespace FileSystems
