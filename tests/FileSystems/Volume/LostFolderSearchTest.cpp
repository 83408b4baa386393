// The bound on guessing lost folders, on cards whose free space is filled
// with directory-like clusters (TestKit/DirectoryLikeCard.h): each is a
// folder no entry names, whose entries name real photos again, data outside
// the volume, impossible sizes and plausible data of their own. The search
// keeps at most the folders and entries its limits allow, drops entries that
// name nothing new, says that it stopped, and the real photos still come
// back at their paths. Below the limits it keeps every lost folder, and a
// folder that a live entry names is read even where the search had stopped
// guessing.

#include "FileSystems/Volume/LostFolderBudget.h"
#include "FileSystems/Volume/VolumeAnalyzer.h"
#include "FileSystems/Volume/VolumeImpl.h"
#include "FileSystems/Volume/VolumeObject.h"
#include "FileSystems/Volume/VolumeScanKit.h"
#include "TestKit/BorrowedDataView.h"
#include "TestKit/ByteWriters.h"
#include "TestKit/DirectoryLikeCard.h"
#include "TestKit/ExfatImage.h"
#include "TestKit/FatImage.h"
#include "TestKit/FatVolume.h"
#include "TestKit/Fixtures.h"
#include "TestKit/Noise.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace FileSystems {

namespace LostFolderSearchTestFile {
namespace {

using VolumeScanKit::allPaths;
using VolumeScanKit::dataOf;
using VolumeScanKit::expectAllReachable;
using VolumeScanKit::scanAt;
using Bytes = std::vector<std::uint8_t>;

constexpr LostFolderLimits kTestLimits{40, 300, 0};

struct FillCase {
  const char* Name;
  TestKit::FatFormat Format;
  bool Chained;  // the filled clusters are chains no entry names (else free)
  int Level;
};

class DirectoryLikeFillTest : public ::testing::TestWithParam<FillCase> {};

// What the search kept and the volume holds, with the real photos checked
// byte for byte at their paths.
TEST_P(DirectoryLikeFillTest, GuessingStopsWithinItsLimitsAndTheRealPhotosComeBack) {
  const FillCase& c = GetParam();
  const auto card = TestKit::makeDirectoryLikeCard(c.Format, 6, {0, c.Chained});
  ASSERT_NE(card->Geometry.BytesPerCluster, 0u);
  // Far more directory-like clusters than the limits let the search read.
  ASSERT_GT(card->Filled.size(), 10 * kTestLimits.Folders);
  const Bytes image = card->Image->bytes();
  TestKit::BorrowedDataView device(image);
  const VolumeScanKit::Scan scan = scanAt(device, c.Level, 1, kTestLimits);
  ASSERT_NE(scan.Result, nullptr);
  expectAllReachable(*scan.Result);

  const LostFolderNote& note = scan.Result->lostFolderNote();
  EXPECT_TRUE(note.Stopped);
  EXPECT_LE(note.Folders, kTestLimits.Folders);
  EXPECT_LE(note.Entries, kTestLimits.Entries);
  EXPECT_GT(note.Duplicates, 0u);
  EXPECT_GT(note.Outside, 0u);
  EXPECT_GT(note.Implausible, 0u);

  const auto paths = allPaths(*scan.Result);
  std::size_t lostFolders = 0;
  std::size_t lostFiles = 0;
  std::set<std::pair<std::uint64_t, std::uint64_t>> lostData;
  const std::uint64_t volumeBytes = card->Geometry.TotalSectors * card->Geometry.BytesPerSector;
  for (const auto& [path, object] : paths) {
    if (path.rfind("Lost folders/", 0) != 0) continue;
    if (object->isDirectory()) {
      ++lostFolders;
      continue;
    }
    ++lostFiles;
    EXPECT_LE(object->size(), volumeBytes) << path;
    if (object->extentList().empty()) continue;
    const std::uint64_t start = object->extentList().begin()->begin();
    EXPECT_LT(start, volumeBytes) << path;
    EXPECT_TRUE(lostData.emplace(start, object->size()).second) << "the same data again: " << path;
  }
  EXPECT_GT(lostFolders, 0u);
  EXPECT_LE(lostFolders, kTestLimits.Folders);
  EXPECT_LE(lostFiles, kTestLimits.Entries);
  EXPECT_LE(scan.Result->fileCount(), card->Files.size() + kTestLimits.Entries);

  for (const auto& [path, bytes] : card->Files) {
    const auto it = paths.find(path);
    ASSERT_NE(it, paths.end()) << path;
    EXPECT_FALSE(it->second->isDeleted()) << path;
    EXPECT_TRUE(dataOf(image, scan.FirstSector, *it->second) == bytes) << path;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cards, DirectoryLikeFillTest,
    ::testing::Values(FillCase{"Fat16FreeDataArea", {16, 512, 4, 16384}, false, 1},
                      FillCase{"Fat16ChainsNoEntryNames", {16, 512, 1, 8192}, true, 0},
                      FillCase{"Fat16ChainsDataArea", {16, 512, 1, 8192}, true, 1},
                      FillCase{"Fat32FreeDataArea", {32, 512, 1, 34000}, false, 1},
                      FillCase{"Fat32FreeSectorSet", {32, 512, 1, 34000}, false, 2}),
    [](const auto& info) { return std::string(info.param.Name); });

// A few such clusters are what a card may really hold: every one comes back
// as a lost folder, with each entry that names data of its own.
TEST(DirectoryLikeFewTest, BelowTheLimitsEveryLostFolderIsKept) {
  const auto card = TestKit::makeDirectoryLikeCard({16, 512, 4, 16384}, 6, {12, false});
  ASSERT_EQ(card->Filled.size(), 12u);
  const Bytes image = card->Image->bytes();
  TestKit::BorrowedDataView device(image);
  const VolumeScanKit::Scan scan = scanAt(device, 1);
  ASSERT_NE(scan.Result, nullptr);
  const LostFolderNote& note = scan.Result->lostFolderNote();
  EXPECT_FALSE(note.Stopped);
  EXPECT_EQ(note.Folders, card->Filled.size());
  const auto paths = allPaths(*scan.Result);
  const unsigned slots = card->Geometry.BytesPerCluster / 32 - 2;
  for (const std::uint32_t cluster : card->Filled) {
    const std::string folder = "Lost folders/" + std::to_string(cluster);
    ASSERT_TRUE(paths.count(folder)) << folder;
    // The slots that name data of their own (every fourth); the first
    // folder also keeps the copies of the photos' entries.
    std::size_t files = 0;
    for (const auto& [path, object] : paths)
      if (path.rfind(folder + "/", 0) == 0 && !object->isDirectory()) ++files;
    EXPECT_EQ(files, slots / 4 + (cluster == card->Filled.front() ? card->Files.size() : 0)) << folder;
  }
  for (const auto& [path, bytes] : card->Files) {
    const auto it = paths.find(path);
    ASSERT_NE(it, paths.end()) << path;
    EXPECT_TRUE(dataOf(image, scan.FirstSector, *it->second) == bytes) << path;
  }
}

// P/C lies in the middle of directory-like clusters, before its parent P,
// on a card whose allocation table was wiped, and the copies name the data
// of its photo too. With the test's limits the search reaches C as a guess
// after it stopped guessing, and reads it once P's live entry names it; at
// the program's limits it reads C as a guess that P then owns. Either way
// C keeps its photo at its own path.
class DirectoryLikeStopTest : public ::testing::TestWithParam<bool> {};

TEST_P(DirectoryLikeStopTest, AFolderALiveEntryNamesKeepsItsFilesAfterGuessing) {
  const bool stops = GetParam();
  TestKit::FatImage image(TestKit::FatFormat{32, 512, 1, 34000});
  const Bytes photo = TestKit::readFileBytes(TestKit::samplePath("Canon.jpg"));
  Bytes deep = TestKit::readFileBytes(TestKit::samplePath("Nikon.jpg"));
  ASSERT_TRUE(image.add("FILL0.BIN", Bytes(256 << 10, 0x5A)));
  ASSERT_TRUE(image.add("HOLE.BIN", Bytes(256 << 10, 0xA5)));
  ASSERT_TRUE(image.add("FILL1.BIN", Bytes(64 << 10, 0x5A)));
  ASSERT_TRUE(image.makeDirectory("P"));
  ASSERT_TRUE(image.addFiles("P", {{"KEEP.JPG", photo}}));
  ASSERT_TRUE(image.remove("HOLE.BIN"));
  ASSERT_TRUE(image.allocateFromStart());
  ASSERT_TRUE(image.makeDirectory("P/C"));
  ASSERT_TRUE(image.addFiles("P/C", {{"DEEP.JPG", deep}}));
  ASSERT_TRUE(image.remove("FILL0.BIN"));
  ASSERT_TRUE(image.remove("FILL1.BIN"));
  const TestKit::FatGeometry g = TestKit::fsckFatGeometry(image.path());
  const auto deepRuns = image.clusterRuns("P/C/DEEP.JPG");
  const auto c = image.clusterRuns("P/C");
  const auto p = image.clusterRuns("P");
  ASSERT_FALSE(deepRuns.empty() || c.empty() || p.empty());
  ASSERT_LT(c.front().first, p.front().first);
  Bytes bytes = image.bytes();
  const auto filled = TestKit::fillFreeClustersWithDirectories(
      bytes, g, {{static_cast<std::uint32_t>((deepRuns.front().first - g.DataByte) / g.BytesPerCluster + 2),
                  static_cast<std::uint32_t>(deep.size())}},
      {});
  // Some lie before C, enough to stop the guessing there.
  ASSERT_GT(std::count_if(filled.begin(), filled.end(),
                          [&](std::uint32_t cluster) {
                            return g.DataByte + std::uint64_t{cluster - 2} * g.BytesPerCluster < c.front().first;
                          }),
            10 * kTestLimits.Folders);
  // The table wiped: every cluster is searched, in order.
  for (std::uint32_t copy = 0; copy < g.FatCount; ++copy)
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(g.FirstFatByte + copy * g.BytesPerFat + 8),
                g.BytesPerFat - 8, 0);
  TestKit::BorrowedDataView device(bytes);
  const VolumeScanKit::Scan scan = stops ? scanAt(device, 1, 1, kTestLimits) : scanAt(device, 1);
  ASSERT_NE(scan.Result, nullptr);
  // The program's limits stop the guessing too, but far behind P.
  if (stops) EXPECT_TRUE(scan.Result->lostFolderNote().Stopped);
  EXPECT_GT(scan.Result->lostFolderNote().Folders, 0u);
  const auto paths = allPaths(*scan.Result);
  for (const auto& [path, expected] : std::map<std::string, const Bytes*>{{"P/KEEP.JPG", &photo}, {"P/C/DEEP.JPG", &deep}}) {
    const auto it = paths.find(path);
    ASSERT_NE(it, paths.end()) << path;
    EXPECT_FALSE(it->second->isDeleted()) << path;
    EXPECT_TRUE(dataOf(bytes, scan.FirstSector, *it->second) == *expected) << path;
  }
}

INSTANTIATE_TEST_SUITE_P(Limits, DirectoryLikeStopTest, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "Test" : "Program"); });

// The checksum of the exFAT entry set at `at` (its file entry's secondary
// count + 1 entries), bytes 2 and 3 of the file entry left out.
std::uint16_t entrySetChecksum(const Bytes& image, std::uint64_t at) {
  const unsigned entries = image[at + 1] + 1u;
  std::uint16_t sum = 0;
  for (unsigned i = 0; i < entries * 32; ++i) {
    if (i == 2 || i == 3) continue;
    sum = static_cast<std::uint16_t>(((sum & 1) ? 0x8000 : 0) + (sum >> 1) + image[at + i]);
  }
  return sum;
}

// An exFAT card with DCIM/100CANON of real photos and a folder OLD of 40
// files of a cluster each; OLD's cluster is copied into every free cluster
// (left free, or marked in use in the bitmap: clusters no entry names), each
// copy's files pointing at clusters of their own. The guessing keeps within
// its limits at both levels, and the photos come back.
class ExfatDirectoryLikeTest : public ::testing::TestWithParam<bool> {};

TEST_P(ExfatDirectoryLikeTest, GuessingStopsWithinItsLimitsAndTheRealPhotosComeBack) {
  const bool inUse = GetParam();
  TestKit::TempDir dir;
  const std::string path = dir.file("card.img");
  ASSERT_TRUE(TestKit::formatExfat(path, 16384, "4K"));
  std::map<std::string, Bytes> photos;
  std::uint32_t old = 0;
  std::uint32_t bitmap = 0;
  {
    TestKit::ExfatImage image(path);
    ASSERT_TRUE(image.ok());
    const std::uint32_t root = image.rootCluster();
    const std::uint32_t canon = image.makeDirectory(image.makeDirectory(root, {"DCIM"}), {"100CANON"});
    const char* sources[] = {"Canon.jpg", "Nikon.jpg", "Apple.jpg"};
    for (int i = 0; i < 3; ++i) {
      const std::string name = "IMG_000" + std::to_string(i + 1) + ".JPG";
      photos["DCIM/100CANON/" + name] = TestKit::readFileBytes(TestKit::samplePath(sources[i]));
      image.addFile(canon, {name}, photos["DCIM/100CANON/" + name]);
    }
    old = image.makeDirectory(root, {"OLD"});
    for (int i = 0; i < 40; ++i) image.addFile(old, {"F" + std::to_string(i) + ".JPG"}, TestKit::noise(1000, i + 1));
  }
  const TestKit::ExfatGeometry g = TestKit::dumpExfatGeometry(path);
  Bytes bytes = TestKit::readFileBytes(path);
  const std::uint64_t clusterSize = std::uint64_t{512} << g.ClusterBits;
  const auto at = [&](std::uint32_t cluster) { return std::uint64_t{g.HeapOffset} * 512 + (cluster - 2) * clusterSize; };
  // The bitmap is the root's first entry of type 0x81.
  for (std::uint64_t e = at(g.RootCluster); e < at(g.RootCluster) + clusterSize; e += 32)
    if (bytes[e] == 0x81) bitmap = bytes[e + 20] | bytes[e + 21] << 8 | bytes[e + 22] << 16 | bytes[e + 23] << 24;
  ASSERT_NE(bitmap, 0u);
  const Bytes model(bytes.begin() + static_cast<std::ptrdiff_t>(at(old)),
                    bytes.begin() + static_cast<std::ptrdiff_t>(at(old) + clusterSize));
  std::size_t copies = 0;
  for (std::uint32_t c = 2; c < g.ClusterCount + 2; ++c) {
    const std::uint64_t bit = at(bitmap) + (c - 2) / 8;
    if (bytes[bit] >> ((c - 2) % 8) & 1) continue;
    std::copy(model.begin(), model.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at(c)));
    unsigned k = 0;
    for (std::uint64_t e = at(c); e < at(c) + clusterSize; e += 32) {
      if (bytes[e] != 0x85) continue;
      TestKit::putLE32(bytes, e + 32 + 20, 2 + (c + ++k) % g.ClusterCount);
      TestKit::putLE16(bytes, e + 2, entrySetChecksum(bytes, e));
    }
    if (inUse) bytes[bit] = static_cast<std::uint8_t>(bytes[bit] | 1 << ((c - 2) % 8));
    ++copies;
  }
  ASSERT_GT(copies, 10 * kTestLimits.Folders);
  TestKit::BorrowedDataView device(bytes);
  for (int level = 0; level < 2; ++level) {
    SCOPED_TRACE(level);
    const VolumeScanKit::Scan scan = scanAt(device, level, 1, kTestLimits);
    ASSERT_NE(scan.Result, nullptr);
    const LostFolderNote& note = scan.Result->lostFolderNote();
    // Free copies are searched at level 1 only.
    if (!inUse && level == 0) {
      EXPECT_FALSE(note.Stopped);
      continue;
    }
    EXPECT_TRUE(note.Stopped);
    EXPECT_LE(note.Folders, kTestLimits.Folders);
    EXPECT_LE(note.Entries, kTestLimits.Entries);
    const auto paths = allPaths(*scan.Result);
    std::size_t lost = 0;
    for (const auto& [found, object] : paths)
      if (found.rfind("Lost folders/", 0) == 0 && !object->isDirectory()) ++lost;
    EXPECT_GT(lost, 0u);
    EXPECT_LE(lost, kTestLimits.Entries);
    for (const auto& [name, data] : photos) {
      const auto it = paths.find(name);
      ASSERT_NE(it, paths.end()) << name;
      EXPECT_TRUE(dataOf(bytes, scan.FirstSector, *it->second) == data) << name;
    }
    EXPECT_TRUE(paths.count("OLD/F0.JPG")) << "the folder a live entry names is read";
  }
}

INSTANTIATE_TEST_SUITE_P(Copies, ExfatDirectoryLikeTest, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "InUse" : "Free"); });

}  // namespace
}  // namespace LostFolderSearchTestFile

}  // namespace FileSystems
