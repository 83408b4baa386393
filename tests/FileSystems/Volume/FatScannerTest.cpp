// FAT12, FAT16 and FAT32 volumes that mkfs.vfat made and mtools filled the
// way a user does (folders, long, Unicode and lower-case names, a dated file,
// a file fragmented by a deletion, deleted files and a deleted folder tree),
// checked by fsck.fat, found by the layout analysis and scanned by the volume
// analyzer at the engine's three levels: every file comes back with its
// folder, name, size, deleted flag, time and bytes. Then the same volumes
// damaged: copies of the table zeroed or random, a folder overwritten, loops,
// cuts and bit flips.

#include "FileSystems/FATDirectoryEntry.h"
#include "FileSystems/FileSystemInfo.h"
#include "FileSystems/LayoutTestKit.h"
#include "FileSystems/Volume/FSScannerFAT.h"
#include "FileSystems/Volume/VolumeAnalyzer.h"
#include "FileSystems/Volume/VolumeImpl.h"
#include "FileSystems/Volume/VolumeObject.h"
#include "FileSystems/Volume/VolumeScanKit.h"
#include "TestKit/BorrowedDataView.h"
#include "TestKit/ByteWriters.h"
#include "TestKit/FatImage.h"
#include "TestKit/FatVolume.h"
#include "TestKit/FaultyDataView.h"
#include "TestKit/RunTool.h"
#include "TestKit/ScopedEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

namespace FileSystems {

namespace FatScannerTestFile {
namespace {

using LayoutTestKit::wholeFile;
using VolumeScanKit::byPath;
using VolumeScanKit::dataOf;
using VolumeScanKit::noise;

struct Expected {
  std::vector<std::uint8_t> Data;
  bool Deleted = false;
  bool Directory = false;
  bool CheckData = true;  // false where the clusters were given to another file
};

struct Card {
  std::unique_ptr<TestKit::FatImage> Image;
  TestKit::FatGeometry Geometry;
  std::map<std::string, Expected> Files;  // by path, "/" separated
};

// 2021-06-01 12:00:00, as stated (FAT keeps no zone).
constexpr std::uint64_t kDatedUnixTime = 1622548800;

// The root holds a long name, a Unicode long name, a lower-case 8.3 name
// (case flags, no long name), a code-page name, a dated file, an empty file
// and a file fragmented around a deleted one's released clusters; DCIM/100CANON
// holds enough long names to need several directory clusters; OLD with its
// letter is deleted as a tree; PHOTO.JPG (8.3 only) and one picture are
// deleted with their clusters left intact.
std::unique_ptr<Card> makeCard(const TestKit::FatFormat& format) {
  auto card = std::make_unique<Card>();
  card->Image = std::make_unique<TestKit::FatImage>(format);
  TestKit::FatImage& image = *card->Image;
  card->Geometry = TestKit::fsckFatGeometry(image.path());
  const std::size_t c = card->Geometry.BytesPerCluster;
  if (c == 0) return card;
  std::uint64_t seed = 1;
  auto add = [&](const std::string& path, std::size_t size) {
    const std::vector<std::uint8_t> data = noise(size, seed++);
    EXPECT_TRUE(image.add(path, data));
    card->Files[path] = {data};
  };
  auto folder = [&](const std::string& path) {
    EXPECT_TRUE(image.makeDirectory(path));
    card->Files[path] = {{}, false, true};
  };
  add("PHOTO.JPG", 3 * c + 100);
  add("Ferien am Meer im Sommer 2024.jpg", c / 2);
  // mtools writes no surrogate pairs: the name keeps to the BMP.
  add("\xE5\x86\x99\xE7\x9C\x9F Gr\xC3\xB6\xC3\x9F" "e.jpg", 2 * c);
  add("notes.txt", 700);
  add("CAF\xC3\x89.TXT", 20);
  add("EMPTY.TXT", 0);
  const std::vector<std::uint8_t> dated = noise(300, seed++);
  EXPECT_TRUE(image.addDated("DATED.TXT", dated, "2021-06-01 12:00:00"));
  card->Files["DATED.TXT"] = {dated};
  add("GAP.BIN", 2 * c);
  add("AFTER.BIN", c);
  folder("DCIM");
  folder("DCIM/100CANON");
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> pictures;
  for (int i = 0; i < 24; ++i) {
    const std::string name = "holiday picture number " + std::to_string(100 + i) + " of the trip.jpg";
    pictures.emplace_back(name, noise(1500 + 37 * static_cast<std::size_t>(i), seed++));
    card->Files["DCIM/100CANON/" + name] = {pictures.back().second};
  }
  EXPECT_TRUE(image.addFiles("DCIM/100CANON", pictures));
  folder("OLD");
  add("OLD/LETTER.DOC", 900);
  // GAP.BIN's clusters (and its entry) go to the next file, which then
  // continues after AFTER.BIN.
  EXPECT_TRUE(image.remove("GAP.BIN"));
  card->Files.erase("GAP.BIN");
  add("SPLIT.MOV", 5 * c - 9);

  EXPECT_TRUE(image.removeTree("OLD"));
  card->Files["?LD"] = {{}, true, true};
  card->Files["?LD/?ETTER.DOC"] = {card->Files["OLD/LETTER.DOC"].Data, true};
  card->Files.erase("OLD");
  card->Files.erase("OLD/LETTER.DOC");
  EXPECT_TRUE(image.remove("PHOTO.JPG"));
  // An 8.3 name without long name loses its first character with the deletion.
  card->Files["?HOTO.JPG"] = card->Files["PHOTO.JPG"];
  card->Files["?HOTO.JPG"].Deleted = true;
  card->Files.erase("PHOTO.JPG");
  EXPECT_TRUE(image.remove("DCIM/100CANON/holiday picture number 105 of the trip.jpg"));
  card->Files["DCIM/100CANON/holiday picture number 105 of the trip.jpg"].Deleted = true;
  return card;
}

struct Scan {
  std::unique_ptr<VolumeAnalyzer> Analyzer;
  std::uint64_t FirstSector = 0;
  const Volume* Result = nullptr;
};

// The layout analysis and the volume scan at one of the engine's levels:
// options (SR, data area) = (0, 0), (0, 1), (1, 1).
Scan scanAt(TestKit::BorrowedDataView& device, int level, int layoutLevel = 1) {
  Scan scan;
  const std::vector<FileSystemInfo> records = LayoutTestKit::analyzeLayout(device, layoutLevel);
  if (records.empty()) return scan;
  scan.FirstSector = records[0].FirstSector;
  scan.Analyzer = std::make_unique<VolumeAnalyzer>(&device);
  EXPECT_EQ(scan.Analyzer->setOption(vaoSectorSet, level == 2 ? 1 : 0), ErrorCodes::resOK);
  EXPECT_EQ(scan.Analyzer->setOption(vaoDataArea, level >= 1 ? 1 : 0), ErrorCodes::resOK);
  EXPECT_EQ(scan.Analyzer->addFileSystem(records[0]), ErrorCodes::resOK);
  EXPECT_EQ(scan.Analyzer->prepare(), ErrorCodes::resOK);
  // One step serves at least one sector: more steps than sectors is a hang.
  for (std::uint64_t i = 0; i <= scan.Analyzer->endProgress() + 1 && scan.Analyzer->state() == 1; ++i)
    EXPECT_EQ(scan.Analyzer->step(), ErrorCodes::resOK);
  EXPECT_EQ(scan.Analyzer->state(), 2u);
  scan.Result = scan.Analyzer->volume(0);
  return scan;
}

// Every object the volume counts hangs in its root or a detached tree.
void expectAllReachable(const Volume& volume) {
  unsigned objects = 0;
  std::vector<const VolumeObject*> stack;
  if (volume.rootDirectory() != nullptr) stack.push_back(volume.rootDirectory());
  for (unsigned i = 0; i < volume.detachedDirectoryCount(); ++i) stack.push_back(volume.detachedDirectory(i));
  while (!stack.empty()) {
    const VolumeObject* object = stack.back();
    stack.pop_back();
    ASSERT_LT(++objects, 1000000u) << "a loop in the tree";
    for (unsigned i = 0; i < object->childCount(); ++i) {
      EXPECT_EQ(object->child(i)->parent(), object);
      stack.push_back(object->child(i));
    }
  }
  EXPECT_EQ(objects, volume.directoryCount() + volume.fileCount());
}

std::vector<std::string> names(const std::map<std::string, const VolumeObject*>& paths) {
  std::vector<std::string> out;
  for (const auto& entry : paths) out.push_back(entry.first);
  return out;
}

void expectCard(const Card& card, const std::vector<std::uint8_t>& bytes, const Scan& scan,
                const std::vector<std::string>& lost = {}) {
  ASSERT_NE(scan.Result, nullptr);
  ASSERT_NE(scan.Result->rootDirectory(), nullptr);
  expectAllReachable(*scan.Result);
  const auto paths = byPath(scan.Result->rootDirectory());
  for (const auto& [path, expected] : card.Files) {
    SCOPED_TRACE(path);
    const bool isLost = std::any_of(lost.begin(), lost.end(), [&path = path](const std::string& l) { return path.rfind(l, 0) == 0; });
    const auto it = paths.find(path);
    if (isLost) continue;
    ASSERT_NE(it, paths.end()) << ::testing::PrintToString(names(paths));
    const VolumeObject& object = *it->second;
    EXPECT_EQ(object.isDirectory(), expected.Directory);
    EXPECT_EQ(object.isDeleted(), expected.Deleted);
    EXPECT_FLOAT_EQ(object.score(), expected.Deleted ? 0.5f : 1.0f);
    if (expected.Directory) continue;
    EXPECT_EQ(object.size(), expected.Data.size());
    // A deletion frees the chain: the data is then one run guessed from the
    // first cluster.
    if (!expected.Data.empty()) {
      EXPECT_EQ(object.isDataGuessed(), expected.Deleted);
    }
    if (expected.CheckData) {
      EXPECT_TRUE(dataOf(bytes, scan.FirstSector, object) == expected.Data);
    }
  }
  if (lost.empty()) {
    EXPECT_EQ(paths.size(), card.Files.size());
    ASSERT_EQ(paths.count("DATED.TXT"), 1u);
    EXPECT_EQ(paths.at("DATED.TXT")->modifyTime().getUnixTime(), kDatedUnixTime);
    ASSERT_EQ(paths.count("notes.txt"), 1u);
    // Written by case flags alone, without a long name.
    EXPECT_EQ(paths.at("notes.txt")->alternativeName(), nullptr);
  }
}

struct FormatCase {
  const char* Name;
  TestKit::FatFormat Format;
};

class FatCardTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FatCardTest, EveryFileComesBackAtEveryLevel) {
  const TestKit::ScopedEnv zone("TZ", "UTC");
  const auto card = makeCard(GetParam().Format);
  ASSERT_NE(card->Geometry.BytesPerCluster, 0u);
  std::string report;
  EXPECT_EQ(TestKit::runToolWithIO({"fsck.fat", "-n", card->Image->path()}, "", report), 0) << report;
  const std::vector<std::uint8_t> bytes = wholeFile(card->Image->path());
  TestKit::BorrowedDataView device(bytes);
  for (int level = 0; level < 3; ++level) {
    SCOPED_TRACE(level);
    const Scan scan = scanAt(device, level);
    expectCard(*card, bytes, scan);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, FatCardTest,
    ::testing::Values(FormatCase{"FAT12", {12, 512, 4, 4000}}, FormatCase{"FAT16", {16, 512, 1, 16384}},
                      FormatCase{"FAT16Big", {16, 512, 16, 65536}}, FormatCase{"FAT32", {32, 512, 1, 40000}},
                      FormatCase{"FAT16Sectors4K", {16, 4096, 1, 65536}}),
    [](const auto& info) { return std::string(info.param.Name); });

void zero(std::vector<std::uint8_t>& bytes, std::uint64_t at, std::uint64_t length) {
  std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + length), 0);
}

// Where the first cluster of a folder's data lies, from its 8.3 entry in the
// root region or root cluster (found by name).
std::uint64_t folderData(const std::vector<std::uint8_t>& bytes, const TestKit::FatGeometry& g, const char* name11) {
  const std::string pattern(name11, 11);
  const auto it = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
  EXPECT_NE(it, bytes.end()) << name11;
  if (it == bytes.end()) return 0;
  const auto at = static_cast<std::size_t>(it - bytes.begin());
  const std::uint32_t cluster = static_cast<std::uint32_t>(bytes[at + 26] | bytes[at + 27] << 8 | bytes[at + 20] << 16 |
                                                           bytes[at + 21] << 24);
  return g.DataByte + std::uint64_t{cluster - 2} * g.BytesPerCluster;
}

// The damage a user's card suffers, each on a fresh copy of the same FAT32
// and FAT16 cards: what survives the damage comes back intact.
TEST(FatDamagedCardTest, WhatSurvivesComesBack) {
  const TestKit::ScopedEnv zone("TZ", "UTC");
  for (const TestKit::FatFormat& format : {TestKit::FatFormat{32, 512, 1, 40000}, TestKit::FatFormat{16, 512, 2, 16384}}) {
    SCOPED_TRACE(format.FatBits);
    const auto card = makeCard(format);
    const TestKit::FatGeometry& g = card->Geometry;
    ASSERT_NE(g.BytesPerCluster, 0u);
    const std::vector<std::uint8_t> original = wholeFile(card->Image->path());
    {
      SCOPED_TRACE("first table copy zeroed: the second one's chains are used");
      std::vector<std::uint8_t> bytes = original;
      zero(bytes, g.FirstFatByte, g.BytesPerFat);
      TestKit::BorrowedDataView device(bytes);
      for (int level : {0, 1}) expectCard(*card, bytes, scanAt(device, level));
    }
    {
      SCOPED_TRACE("first table copy random");
      std::vector<std::uint8_t> bytes = original;
      const std::vector<std::uint8_t> random = noise(g.BytesPerFat, 99);
      std::copy(random.begin(), random.end(), bytes.begin() + static_cast<std::ptrdiff_t>(g.FirstFatByte));
      TestKit::BorrowedDataView device(bytes);
      expectCard(*card, bytes, scanAt(device, 1));
    }
    {
      SCOPED_TRACE("a folder's first cluster overwritten: its files alone are lost");
      std::vector<std::uint8_t> bytes = original;
      const std::uint64_t canon = folderData(bytes, g, "100CANON   ");
      const std::vector<std::uint8_t> random = noise(g.BytesPerCluster, 7);
      std::copy(random.begin(), random.end(), bytes.begin() + static_cast<std::ptrdiff_t>(canon));
      TestKit::BorrowedDataView device(bytes);
      for (int level : {0, 1, 2}) {
        const Scan scan = scanAt(device, level);
        expectCard(*card, bytes, scan, {"DCIM/100CANON/"});
      }
    }
  }
}

TEST(FatDamagedCardTest, ZeroedBootSectorIsRebuiltAtTheFullLevel) {
  const TestKit::ScopedEnv zone("TZ", "UTC");
  const auto card = makeCard({16, 512, 2, 16384});
  ASSERT_NE(card->Geometry.BytesPerCluster, 0u);
  std::vector<std::uint8_t> bytes = wholeFile(card->Image->path());
  zero(bytes, 0, 512);
  TestKit::BorrowedDataView device(bytes);
  const Scan scan = scanAt(device, 2, 2);
  ASSERT_NE(scan.Result, nullptr);
  expectCard(*card, bytes, scan);
}

using TestKit::putLE16;
using TestKit::putLE32;

// A folder chain that loops onto itself, a subfolder whose entry names its
// own parent (a cycle through ".."), files whose first cluster lies past the
// heap or whose size runs past it: the scan ends, the tree has no loop, no
// extent leaves the heap.
TEST(FatHostileTest, LoopsAndRunsPastTheHeap) {
  TestKit::FatImage image(TestKit::FatFormat{16, 512, 1, 16384});
  ASSERT_TRUE(image.makeDirectory("DCIM"));
  ASSERT_TRUE(image.makeDirectory("DCIM/CANON"));
  ASSERT_TRUE(image.add("DCIM/CANON/IMG1.JPG", noise(5000, 1)));
  ASSERT_TRUE(image.makeDirectory("DCIM/CANON/UP"));
  ASSERT_TRUE(image.add("FAR.MOV", noise(100, 2)));
  ASSERT_TRUE(image.add("LONG.MOV", noise(100, 3)));
  const TestKit::FatGeometry g = TestKit::fsckFatGeometry(image.path());
  std::vector<std::uint8_t> bytes = image.bytes();
  auto entryOf = [&](const char* name11) {
    const std::string pattern(name11, 11);
    const auto it = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
    EXPECT_NE(it, bytes.end()) << name11;
    return static_cast<std::uint64_t>(it - bytes.begin());
  };
  const std::uint64_t dcimEntry = entryOf("DCIM       ");
  const std::uint16_t dcimCluster = static_cast<std::uint16_t>(bytes[dcimEntry + 26] | bytes[dcimEntry + 27] << 8);
  // UP names DCIM: DCIM -> CANON -> UP -> DCIM.
  putLE16(bytes, entryOf("UP         ") + 26, dcimCluster);
  putLE16(bytes, entryOf("FAR     MOV") + 26, static_cast<std::uint16_t>(g.DataClusters + 5));
  putLE32(bytes, entryOf("LONG    MOV") + 28, 0x40000000);
  // DCIM's chain loops onto itself in both copies.
  for (std::uint32_t copy = 0; copy < g.FatCount; ++copy)
    putLE16(bytes, g.FirstFatByte + copy * g.BytesPerFat + 2u * dcimCluster, dcimCluster);
  const std::uint64_t heapEnd = g.DataByte + g.DataClusters * g.BytesPerCluster;
  TestKit::BorrowedDataView device(bytes);
  for (int level : {0, 1, 2}) {
    SCOPED_TRACE(level);
    const Scan scan = scanAt(device, level);
    ASSERT_NE(scan.Result, nullptr);
    ASSERT_NE(scan.Result->rootDirectory(), nullptr);
    expectAllReachable(*scan.Result);
    const auto paths = byPath(scan.Result->rootDirectory());
    EXPECT_EQ(paths.count("DCIM/CANON/IMG1.JPG"), 1u);
    ASSERT_EQ(paths.count("FAR.MOV"), 1u);
    EXPECT_TRUE(paths.at("FAR.MOV")->extentList().empty());
    ASSERT_EQ(paths.count("LONG.MOV"), 1u);
    ASSERT_FALSE(paths.at("LONG.MOV")->extentList().empty());
    for (const auto& [path, object] : paths)
      for (const Utils::Extent& e : object->extentList()) EXPECT_LE(e.end(), heapEnd) << path;
  }
}

// Cut short anywhere and with single bits flipped in the boot sector, the
// tables, the root directory and a folder: the scan finishes with every
// object reachable (run under the sanitizer build too).
TEST(FatHostileTest, CutsAndBitFlips) {
  for (const TestKit::FatFormat& format : {TestKit::FatFormat{12, 512, 4, 4000}, TestKit::FatFormat{32, 512, 1, 40000}}) {
    SCOPED_TRACE(format.FatBits);
    const auto card = makeCard(format);
    const TestKit::FatGeometry& g = card->Geometry;
    ASSERT_NE(g.BytesPerCluster, 0u);
    const std::vector<std::uint8_t> original = wholeFile(card->Image->path());
    const std::uint64_t root = format.FatBits == 32 ? g.DataByte : g.RootDirByte;
    const std::uint64_t canon = folderData(original, g, "100CANON   ");
    for (std::uint64_t cut : {std::uint64_t{600}, g.FirstFatByte + 100, g.DataByte + 10, root + 700,
                              canon + g.BytesPerCluster / 2, std::uint64_t{original.size()} - 3}) {
      const std::vector<std::uint8_t> bytes(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(cut));
      TestKit::BorrowedDataView device(bytes);
      for (int level : {0, 2}) {
        const Scan scan = scanAt(device, level);
        if (scan.Result != nullptr) expectAllReachable(*scan.Result);
      }
    }
    std::vector<std::uint8_t> bytes = original;
    std::vector<std::uint64_t> positions;
    for (std::uint64_t at = 11; at < 90; at += 7) positions.push_back(at);              // boot sector fields
    for (std::uint64_t at = 0; at < 64; at += 9) positions.push_back(g.FirstFatByte + at);  // table
    for (std::uint64_t at = 0; at < 1024; at += 47) positions.push_back(root + at);     // root entries
    for (std::uint64_t at = 0; at < 512; at += 41) positions.push_back(canon + at);     // a folder
    unsigned run = 0;
    for (std::uint64_t at : positions) {
      const auto mask = static_cast<std::uint8_t>(1u << (at % 8));
      bytes[at] ^= mask;
      TestKit::BorrowedDataView device(bytes);
      const Scan scan = scanAt(device, run++ % 8 == 0 ? 2 : 0);
      if (scan.Result != nullptr) expectAllReachable(*scan.Result);
      bytes[at] ^= mask;
    }
  }
}

FATDirectoryEntry shortEntry(const char* name11, std::uint8_t caseFlags) {
  FATDirectoryEntry e;
  std::copy(name11, name11 + 11, e.FBytes.begin());
  e.FBytes[11] = 0x20;
  e.FBytes[12] = caseFlags;
  return e;
}

// The search of the data area for folders whose entries are lost reads the
// clusters that no whole chain of the table accounts for: a live movie's
// clusters hold the movie, read when it is copied, not here. A deleted
// folder whose entry is gone too still comes back from the free clusters.
TEST(FatDataAreaTest, SearchesTheClustersNoChainHolds) {
  for (const TestKit::FatFormat& format : {TestKit::FatFormat{32, 512, 1, 40000}, TestKit::FatFormat{16, 512, 4, 16384}}) {
    SCOPED_TRACE(format.FatBits);
    TestKit::FatImage image(format);
    const std::size_t cluster = std::size_t{format.SectorSize} * format.SectorsPerCluster;
    ASSERT_TRUE(image.makeDirectory("OLD"));
    ASSERT_TRUE(image.add("OLD/LETTER.DOC", noise(900, 2)));
    ASSERT_TRUE(image.add("MOVIE.MOV", noise(64 * cluster, 1)));
    ASSERT_TRUE(image.removeTree("OLD"));
    std::vector<std::uint8_t> bytes = image.bytes();
    // OLD's deleted entry in the root goes too: only the search can find it.
    const std::vector<std::uint8_t> entry = {0xE5, 'L', 'D', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    const auto it = std::search(bytes.begin(), bytes.end(), entry.begin(), entry.end());
    ASSERT_NE(it, bytes.end());
    std::fill_n(it, 32, 0);
    TestKit::FaultyDataView device(bytes);

    // The movie's reads past its first sector: the search adds none, and
    // finds the folder.
    const auto plain = VolumeScanKit::scanCountingReads(device, 0, "MOVIE.MOV");
    const auto searched = VolumeScanKit::scanCountingReads(device, 1, "MOVIE.MOV");
    ASSERT_TRUE(plain && searched);
    EXPECT_EQ(searched->Reads, plain->Reads);
    EXPECT_TRUE(std::any_of(searched->Paths.begin(), searched->Paths.end(), [](const std::string& found) {
      return found.rfind("Lost folders/", 0) == 0 && found.find("?ETTER.DOC") != std::string::npos;
    })) << ::testing::PrintToString(searched->Paths);
  }
}

TEST(FatShortNameTest, CaseFlagsCodePageAndDeletedMark) {
  struct Case {
    const char* Stored;
    std::uint8_t Flags;
    const char* Name;
  };
  for (const Case c : {Case{"PHOTO   JPG", 0x18, "photo.jpg"}, Case{"PHOTO   JPG", 0x08, "photo.JPG"},
                       Case{"README     ", 0x00, "README"}, Case{"CAF\x90    TXT", 0x00, "CAF\xC3\x89.TXT"},
                       Case{"\xE5HOTO   JPG", 0x00, "?HOTO.JPG"}, Case{"\x05" "BC     TXT", 0x00, "\xC3\x95" "BC.TXT"},
                       Case{"\x9A" "BER    DOC", 0x08, "\xC3\x9C" "ber.DOC"}}) {
    EXPECT_EQ(fatShortName(shortEntry(c.Stored, c.Flags)), c.Name) << c.Stored;
  }
}

}  // namespace
}  // namespace FatScannerTestFile

}  // namespace FileSystems
