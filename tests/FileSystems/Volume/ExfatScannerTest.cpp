// exFAT volumes that mkfs.exfat made and the test kit filled the way a driver
// would (folders with and without FAT chain, several clusters, long and
// Unicode names, a fragmented chained file, times, deletions), each checked
// by fsck.exfat, then found by the layout analysis and scanned by the volume
// analyzer at the engine's three levels: every file comes back with its
// folder, name, size, deleted flag, time and bytes.

#include "FileSystems/FileSystemInfo.h"
#include "FileSystems/LayoutTestKit.h"
#include "FileSystems/Volume/FSScannerExFAT.h"
#include "FileSystems/Volume/VolumeAnalyzer.h"
#include "FileSystems/Volume/VolumeImpl.h"
#include "FileSystems/Volume/VolumeObject.h"
#include "FileSystems/Volume/VolumeScanKit.h"
#include "TestKit/BorrowedDataView.h"
#include "TestKit/ByteWriters.h"
#include "TestKit/ExfatImage.h"
#include "TestKit/FaultyDataView.h"
#include "TestKit/FatVolume.h"
#include "TestKit/RunTool.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace FileSystems {

namespace ExfatScannerTestFile {
namespace {

using LayoutTestKit::wholeFile;
using VolumeScanKit::collect;
using VolumeScanKit::dataOf;
using VolumeScanKit::Found;
using VolumeScanKit::noise;

struct Expected {
  std::vector<std::uint8_t> Data;
  bool Deleted = false;
  bool Directory = false;
};

// The card: files in the root (one fragmented in a chain, one with a long
// Unicode name beyond the BMP, one with a time 10 ms past, UTC+1), DCIM with
// 100CANON (two clusters, no chain, enough long names to fill more than one
// 4 KiB cluster), MUSIC (two chained clusters, fragmented), and deletions:
// a file in the root, one in 100CANON, and the folder OLD with its file.
struct Card {
  TestKit::TempDir Dir;
  std::string Path;
  std::map<std::string, Expected> Files;  // by path, "/" separated
  std::uint32_t ClusterSize = 0;
};

std::unique_ptr<Card> makeCard(std::uint64_t kibibytes, const std::string& clusterSize) {
  auto card = std::make_unique<Card>();
  card->Path = card->Dir.file("card.img");
  EXPECT_TRUE(TestKit::formatExfat(card->Path, kibibytes, clusterSize));
  TestKit::ExfatImage image(card->Path);
  EXPECT_TRUE(image.ok());
  if (!image.ok()) return card;
  card->ClusterSize = image.clusterSize();
  using Entry = TestKit::ExfatImage::Entry;
  const std::uint32_t root = image.rootCluster();
  std::uint64_t seed = 1;
  auto add = [&](std::uint32_t dir, const std::string& folder, Entry e, std::size_t size) {
    const std::vector<std::uint8_t> data = noise(size, seed++);
    image.addFile(dir, e, data);
    card->Files[folder + e.Name] = {data, false, false};
  };
  const std::size_t c = card->ClusterSize;
  add(root, "", {"PHOTO.JPG"}, 3 * c + 100);
  Entry clip{"CLIP.MOV"};
  clip.Chained = clip.Fragmented = true;
  add(root, "", clip, 5 * c - 7);
  add(root, "", {"\xE5\x86\x99\xE7\x9C\x9F \xF0\x9F\x93\xB7 Ferien am Meer im Sommer 2024.jpg"}, c / 2);
  Entry timed{"TIMED.TXT"};
  timed.Timestamp = 44u << 25 | 6u << 21 | 15u << 16 | 13u << 11 | 45u << 5 | 10u;  // 2024-06-15 13:45:20
  timed.TenMilliseconds = 150;                                                        // + 1.5 s
  timed.UtcOffset = 0x80 | 4;                                                         // UTC+1
  add(root, "", timed, 10);
  add(root, "", {"EMPTY.TXT"}, 0);

  const std::uint32_t dcim = image.makeDirectory(root, {"DCIM"});
  card->Files["DCIM"] = {{}, false, true};
  const std::uint32_t canon = image.makeDirectory(dcim, {"100CANON"}, 2);
  card->Files["DCIM/100CANON"] = {{}, false, true};
  for (int i = 0; i < 30; ++i)
    add(canon, "DCIM/100CANON/", {"holiday picture number " + std::to_string(100 + i) + " of the trip.jpg"}, 2000);
  Entry music{"MUSIC"};
  music.Chained = music.Fragmented = true;
  const std::uint32_t songs = image.makeDirectory(root, music, 2);
  card->Files["MUSIC"] = {{}, false, true};
  for (int i = 0; i < 3; ++i) add(songs, "MUSIC/", {"SONG" + std::to_string(i) + ".MP3"}, c + 1);

  Entry oldClip{"OLDCLIP.MOV"};
  oldClip.Chained = oldClip.Fragmented = true;
  add(root, "", oldClip, 4 * c + 3);

  const std::uint32_t old = image.makeDirectory(root, {"OLD"});
  add(old, "OLD/", {"LETTER.DOC"}, 900);
  EXPECT_TRUE(image.remove(old, "LETTER.DOC"));
  EXPECT_TRUE(image.remove(root, "OLD"));
  card->Files["OLD"] = {{}, true, true};
  card->Files["OLD/LETTER.DOC"].Deleted = true;
  EXPECT_TRUE(image.remove(root, "PHOTO.JPG"));
  card->Files["PHOTO.JPG"].Deleted = true;
  EXPECT_TRUE(image.remove(canon, "holiday picture number 105 of the trip.jpg"));
  card->Files["DCIM/100CANON/holiday picture number 105 of the trip.jpg"].Deleted = true;
  // A driver keeps a deleted file's chain in the FAT: it is read along it.
  EXPECT_TRUE(image.remove(root, "OLDCLIP.MOV"));
  card->Files["OLDCLIP.MOV"].Deleted = true;
  return card;
}

class ExfatCardTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ExfatCardTest, EveryFileComesBackAtEveryLevel) {
  const auto card = makeCard(GetParam() == std::string("128K") ? 16384 : 8192, GetParam());
  ASSERT_NE(card->ClusterSize, 0u);
  std::string report;
  EXPECT_EQ(TestKit::runToolWithIO({"fsck.exfat", "-n", card->Path}, "", report), 0) << report;
  const std::vector<std::uint8_t> bytes = wholeFile(card->Path);
  TestKit::BorrowedDataView device(bytes);
  const std::vector<FileSystemInfo> records = LayoutTestKit::analyzeLayout(device, 1);
  ASSERT_EQ(records.size(), 1u);

  // The engine's levels: options 1, 0 and 2.
  const std::uint64_t levels[3][3] = {{0, 0, 0}, {0, 1, 1}, {1, 1, 1}};
  for (int level = 0; level < 3; ++level) {
    SCOPED_TRACE(level);
    VolumeAnalyzer analyzer(&device);
    EXPECT_EQ(analyzer.setOption(vaoSectorSet, levels[level][0]), ErrorCodes::resOK);
    EXPECT_EQ(analyzer.setOption(vaoDataArea, levels[level][1]), ErrorCodes::resOK);
    EXPECT_EQ(analyzer.setOption(vaoPassedOn, levels[level][2]), ErrorCodes::resOK);
    ASSERT_EQ(analyzer.addFileSystem(records[0]), ErrorCodes::resOK);
    ASSERT_EQ(analyzer.prepare(), ErrorCodes::resOK);
    unsigned steps = 0;
    while (analyzer.state() == 1 && steps++ < 1000000) ASSERT_EQ(analyzer.step(), ErrorCodes::resOK);
    ASSERT_EQ(analyzer.state(), 2u);
    const Volume* volume = analyzer.volume(0);
    ASSERT_NE(volume, nullptr);
    ASSERT_NE(volume->rootDirectory(), nullptr);
    EXPECT_EQ(volume->detachedDirectoryCount(), 0u);

    const std::map<std::string, const VolumeObject*> byPath = VolumeScanKit::byPath(volume->rootDirectory());
    EXPECT_EQ(byPath.size(), card->Files.size());
    for (const auto& [path, expected] : card->Files) {
      SCOPED_TRACE(path);
      const auto it = byPath.find(path);
      ASSERT_NE(it, byPath.end());
      const VolumeObject& object = *it->second;
      EXPECT_EQ(object.isDirectory(), expected.Directory);
      EXPECT_EQ(object.isDeleted(), expected.Deleted);
      EXPECT_FLOAT_EQ(object.score(), expected.Deleted ? 0.5f : 1.0f);
      if (expected.Directory) continue;
      EXPECT_EQ(object.size(), expected.Data.size());
      EXPECT_TRUE(dataOf(bytes, records[0].FirstSector, object) == expected.Data);
      // The entry's own run or a whole chain: nothing guessed.
      EXPECT_FALSE(object.isDataGuessed());
    }
    // 2024-06-15 13:45:21.50 at UTC+1 is 12:45:21.50 UTC.
    EXPECT_EQ(byPath.at("TIMED.TXT")->modifyTime().getUnixTimeMS(), 1718455521500u);
    EXPECT_EQ(byPath.at("TIMED.TXT")->createTime().getUnixTimeMS(), 1718455521500u);
    // Without offset the time counts as stated.
    EXPECT_EQ(byPath.at("DCIM")->modifyTime().getUnixTime(), 1704067200u);
  }
}

INSTANTIATE_TEST_SUITE_P(Clusters, ExfatCardTest, ::testing::Values("4K", "32K", "128K"),
                         [](const auto& info) { return std::string(info.param); });

// Runs the volume scan of the card's one file system at a level; answers
// null when the layout analysis finds none.
struct Scan {
  std::unique_ptr<VolumeAnalyzer> Analyzer;
  const Volume* Result = nullptr;
};

Scan scanAt(TestKit::BorrowedDataView& device, int level) {
  Scan scan;
  const std::vector<FileSystemInfo> records = LayoutTestKit::analyzeLayout(device, 1);
  if (records.empty()) return scan;
  scan.Analyzer = std::make_unique<VolumeAnalyzer>(&device);
  EXPECT_EQ(scan.Analyzer->setOption(vaoSectorSet, level == 2 ? 1 : 0), ErrorCodes::resOK);
  EXPECT_EQ(scan.Analyzer->setOption(vaoDataArea, level >= 1 ? 1 : 0), ErrorCodes::resOK);
  for (const FileSystemInfo& r : records) EXPECT_EQ(scan.Analyzer->addFileSystem(r), ErrorCodes::resOK);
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
  std::vector<Found> found;
  unsigned directories = 0;
  if (volume.rootDirectory() != nullptr) {
    ++directories;
    collect(volume.rootDirectory(), "", found);
  }
  for (unsigned i = 0; i < volume.detachedDirectoryCount(); ++i) {
    ++directories;
    collect(volume.detachedDirectory(i), "", found);
  }
  for (const Found& f : found) directories += f.Object->isDirectory() ? 1 : 0;
  EXPECT_EQ(directories, volume.directoryCount());
  EXPECT_EQ(found.size() + volume.detachedDirectoryCount() + (volume.rootDirectory() != nullptr ? 1 : 0),
            volume.directoryCount() + volume.fileCount());
}

// Offset of the stream extension entry of the set named `name` (ASCII), in
// use or deleted.
std::size_t streamEntryOf(const std::vector<std::uint8_t>& bytes, const std::string& name) {
  for (std::uint8_t type : {0xC1, 0x41}) {
    std::vector<std::uint8_t> pattern{type, 0x00};
    for (char ch : name) pattern.insert(pattern.end(), {static_cast<std::uint8_t>(ch), 0});
    const auto it = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
    if (it != bytes.end()) return static_cast<std::size_t>(it - bytes.begin()) - 32;
  }
  ADD_FAILURE() << "no entry named " << name;
  return 0;
}

using TestKit::putLE32;

// Folder entries that point at the folder they stand in, or at the root;
// a NoFatChain file far longer than the heap; a file whose first cluster
// lies past it. The scan ends, keeps every object reachable, and no extent
// leaves the heap.
TEST(ExfatHostileTest, LoopsAndRunsPastTheHeap) {
  TestKit::TempDir dir;
  const std::string path = dir.file("card.img");
  ASSERT_TRUE(TestKit::formatExfat(path, 8192, "4K"));
  std::uint32_t canon = 0;
  {
    TestKit::ExfatImage image(path);
    ASSERT_TRUE(image.ok());
    const std::uint32_t dcim = image.makeDirectory(image.rootCluster(), {"DCIM"});
    canon = image.makeDirectory(dcim, {"CANON"});
    image.addFile(canon, {"IMG1.JPG"}, noise(5000, 1));
    image.makeDirectory(canon, {"SELF"});
    image.makeDirectory(dcim, {"UP"});
    image.addFile(image.rootCluster(), {"LONG.MOV"}, noise(100, 2));
    image.addFile(image.rootCluster(), {"FAR.MOV"}, noise(100, 3));
    image.makeDirectory(image.rootCluster(), {"TWIN"});
    image.remove(image.rootCluster(), "TWIN");
  }
  std::vector<std::uint8_t> bytes = wholeFile(path);
  const TestKit::ExfatGeometry g = TestKit::dumpExfatGeometry(path);
  putLE32(bytes, streamEntryOf(bytes, "SELF") + 20, canon);
  putLE32(bytes, streamEntryOf(bytes, "UP") + 20, g.RootCluster);
  const std::size_t longStream = streamEntryOf(bytes, "LONG.MOV");
  putLE32(bytes, longStream + 8, 0x40000000), putLE32(bytes, longStream + 24, 0x40000000);  // 1 GiB
  putLE32(bytes, streamEntryOf(bytes, "FAR.MOV") + 20, g.ClusterCount + 10);
  // A deleted folder entry naming CANON's cluster as well.
  putLE32(bytes, streamEntryOf(bytes, "TWIN") + 20, canon);
  TestKit::BorrowedDataView device(bytes);
  const std::uint64_t heapEnd = (std::uint64_t{g.HeapOffset} + (std::uint64_t{g.ClusterCount} << g.ClusterBits)) * 512;

  for (int level : {0, 1, 2}) {
    SCOPED_TRACE(level);
    const Scan scan = scanAt(device, level);
    ASSERT_NE(scan.Result, nullptr);
    ASSERT_NE(scan.Result->rootDirectory(), nullptr);
    expectAllReachable(*scan.Result);
    std::vector<Found> found;
    collect(scan.Result->rootDirectory(), "", found);
    std::map<std::string, const VolumeObject*> byPath;
    for (const Found& f : found) byPath.emplace(f.Path, f.Object);
    EXPECT_EQ(byPath.count("DCIM/CANON/IMG1.JPG"), 1u);
    ASSERT_EQ(byPath.count("LONG.MOV"), 1u);
    ASSERT_FALSE(byPath.at("LONG.MOV")->extentList().empty());
    for (const Found& f : found)
      for (const Utils::Extent& e : f.Object->extentList()) EXPECT_LE(e.end(), heapEnd) << f.Path;
    ASSERT_EQ(byPath.count("FAR.MOV"), 1u);
    EXPECT_TRUE(byPath.at("FAR.MOV")->extentList().empty());
    // The entry in use owns CANON's entries; the deleted twin is its duplicate.
    ASSERT_EQ(byPath.count("TWIN"), 1u);
    EXPECT_TRUE(byPath.at("TWIN")->isDeleted());
    EXPECT_EQ(byPath.at("TWIN")->duplicateOf(), byPath.at("DCIM/CANON"));
    EXPECT_EQ(byPath.at("TWIN")->childCount(), 0u);
  }
}

// A deleted file stored in a chain whose FAT entries were cleared (as some
// drivers do): its data is guessed as one run of its length from the first
// cluster, and says so; the file that keeps its chain is read along it.
TEST(ExfatDeletedChainTest, ClearedChainGivesOneGuessedRun) {
  TestKit::TempDir dir;
  const std::string path = dir.file("card.img");
  ASSERT_TRUE(TestKit::formatExfat(path, 8192, "4K"));
  std::uint32_t cleared = 0;
  const std::size_t length = 3 * 4096 + 10;
  {
    TestKit::ExfatImage image(path);
    ASSERT_TRUE(image.ok());
    TestKit::ExfatImage::Entry entry{"CLEARED.MOV"};
    entry.Chained = entry.Fragmented = true;
    cleared = image.addFile(image.rootCluster(), entry, noise(length, 1));
    entry.Name = "KEPT.MOV";
    image.addFile(image.rootCluster(), entry, noise(length, 2));
    ASSERT_TRUE(image.remove(image.rootCluster(), "CLEARED.MOV"));
    ASSERT_TRUE(image.remove(image.rootCluster(), "KEPT.MOV"));
  }
  ASSERT_NE(cleared, 0u);
  std::vector<std::uint8_t> bytes = wholeFile(path);
  const TestKit::ExfatGeometry g = TestKit::dumpExfatGeometry(path);
  const std::size_t fat = std::size_t{g.FatOffset} << g.SectorBits;
  for (std::uint32_t c = cleared; c >= 2 && c < g.ClusterCount + 2;) {
    const std::size_t at = fat + std::size_t{c} * 4;
    const std::uint32_t next = bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | std::uint32_t{bytes[at + 3]} << 24;
    putLE32(bytes, at, 0);
    c = next;
  }
  TestKit::BorrowedDataView device(bytes);
  const Scan scan = scanAt(device, 1);
  ASSERT_NE(scan.Result, nullptr);
  ASSERT_NE(scan.Result->rootDirectory(), nullptr);
  std::vector<Found> found;
  collect(scan.Result->rootDirectory(), "", found);
  std::map<std::string, const VolumeObject*> byPath;
  for (const Found& f : found) byPath.emplace(f.Path, f.Object);
  ASSERT_EQ(byPath.count("CLEARED.MOV"), 1u);
  const VolumeObject& guessed = *byPath.at("CLEARED.MOV");
  EXPECT_TRUE(guessed.isDataGuessed());
  ASSERT_EQ(guessed.extentList().size(), 1u);
  const std::uint64_t heap = std::uint64_t{g.HeapOffset} << g.SectorBits;
  EXPECT_EQ(guessed.extentList().begin()->begin(), heap + std::uint64_t{cleared - 2} * 4096);
  EXPECT_EQ(guessed.extentList().begin()->size(), 4u * 4096);
  ASSERT_EQ(byPath.count("KEPT.MOV"), 1u);
  EXPECT_FALSE(byPath.at("KEPT.MOV")->isDataGuessed());
  EXPECT_TRUE(dataOf(bytes, 0, *byPath.at("KEPT.MOV")) == noise(length, 2));
}

// A deleted file's chain is taken while it is self-consistent: a
// fragmented one whose chain is intact comes back byte-exact; one whose
// clusters a live file took since (stored without chain, so the FAT still
// holds the old chain whole) is one guessed run, not the live file's bytes
// under the deleted name.
TEST(ExfatDeletedChainTest, ChainUnderALiveFileIsAGuess) {
  TestKit::TempDir dir;
  const std::string path = dir.file("card.img");
  ASSERT_TRUE(TestKit::formatExfat(path, 8192, "4K"));
  const std::size_t length = 3 * 4096 + 10;
  std::vector<std::uint32_t> reusedClusters;
  std::vector<std::uint32_t> liveClusters;
  {
    TestKit::ExfatImage image(path);
    ASSERT_TRUE(image.ok());
    TestKit::ExfatImage::Entry entry{"REUSED.MOV"};
    entry.Chained = true;
    ASSERT_NE(image.addFile(image.rootCluster(), entry, noise(length, 3)), 0u);
    reusedClusters = image.lastClusters();
    entry.Name = "INTACT.MOV";
    entry.Fragmented = true;
    ASSERT_NE(image.addFile(image.rootCluster(), entry, noise(length, 4)), 0u);
    ASSERT_TRUE(image.remove(image.rootCluster(), "REUSED.MOV"));
    ASSERT_TRUE(image.remove(image.rootCluster(), "INTACT.MOV"));
    ASSERT_NE(image.addFile(image.rootCluster(), TestKit::ExfatImage::Entry{"LIVE.JPG"}, noise(length, 5)), 0u);
    liveClusters = image.lastClusters();
  }
  ASSERT_EQ(liveClusters.front(), reusedClusters.front()) << "the live file did not take the freed clusters";
  const std::vector<std::uint8_t> bytes = wholeFile(path);
  TestKit::BorrowedDataView device(bytes);
  const Scan scan = scanAt(device, 1);
  ASSERT_NE(scan.Result, nullptr);
  ASSERT_NE(scan.Result->rootDirectory(), nullptr);
  std::vector<Found> found;
  collect(scan.Result->rootDirectory(), "", found);
  std::map<std::string, const VolumeObject*> byPath;
  for (const Found& f : found) byPath.emplace(f.Path, f.Object);
  ASSERT_EQ(byPath.count("INTACT.MOV"), 1u);
  EXPECT_FALSE(byPath.at("INTACT.MOV")->isDataGuessed());
  EXPECT_GT(byPath.at("INTACT.MOV")->extentList().size(), 1u);
  EXPECT_TRUE(dataOf(bytes, 0, *byPath.at("INTACT.MOV")) == noise(length, 4));
  ASSERT_EQ(byPath.count("REUSED.MOV"), 1u);
  EXPECT_TRUE(byPath.at("REUSED.MOV")->isDataGuessed());
  ASSERT_EQ(byPath.count("LIVE.JPG"), 1u);
  EXPECT_TRUE(dataOf(bytes, 0, *byPath.at("LIVE.JPG")) == noise(length, 5));
}

// Cut short anywhere and with single bits flipped in the boot region, the
// table, the root directory and a folder: the scan finishes with every
// object reachable (run under the sanitizer build too).
TEST(ExfatHostileTest, CutsAndBitFlips) {
  const auto card = makeCard(8192, "4K");
  ASSERT_NE(card->ClusterSize, 0u);
  const std::vector<std::uint8_t> original = wholeFile(card->Path);
  const TestKit::ExfatGeometry g = TestKit::dumpExfatGeometry(card->Path);
  const std::uint64_t heap = std::uint64_t{g.HeapOffset} * 512;
  const std::uint64_t root = heap + std::uint64_t{g.RootCluster - 2} * card->ClusterSize;
  for (std::uint64_t cut : {std::uint64_t{600}, std::uint64_t{g.FatOffset} * 512 + 100, heap + 10, root + 700,
                            root + card->ClusterSize + 4096, std::uint64_t{original.size()} - 3}) {
    const std::vector<std::uint8_t> bytes(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(cut));
    TestKit::BorrowedDataView device(bytes);
    for (int level : {0, 2}) {
      const Scan scan = scanAt(device, level);
      if (scan.Result != nullptr) expectAllReachable(*scan.Result);
    }
  }
  std::vector<std::uint8_t> bytes = original;
  std::vector<std::uint64_t> positions;
  for (std::uint64_t at = 64; at < 120; at += 3) positions.push_back(at);                // boot sector fields
  for (std::uint64_t at = 0; at < 64; at += 5) positions.push_back(g.FatOffset * 512 + at);  // table
  for (std::uint64_t at = 0; at < 1024; at += 7) positions.push_back(root + at);         // root entries
  unsigned run = 0;
  for (std::uint64_t at : positions) {
    const auto mask = static_cast<std::uint8_t>(1u << (at % 8));
    bytes[at] ^= mask;
    TestKit::BorrowedDataView device(bytes);
    const Scan scan = scanAt(device, run++ % 4 == 0 ? 2 : 0);
    if (scan.Result != nullptr) expectAllReachable(*scan.Result);
    bytes[at] ^= mask;
  }
}

struct StampCase {
  std::uint32_t Stamp;
  std::uint8_t TenMs;
  std::uint8_t Offset;
  std::int64_t UnixMs;  // -1: no time
};

// The search of the data area walks the clusters the bitmap marks free; of
// those in use it reads what no live entry names: a live movie's clusters
// hold the movie, read when it is copied, not here. A folder whose entry set
// is gone still comes back from its clusters in use.
TEST(ExfatDataAreaTest, SearchLeavesNamedClustersInUseAlone) {
  TestKit::TempDir dir;
  const std::string path = dir.file("card.img");
  ASSERT_TRUE(TestKit::formatExfat(path, 8192, "4K"));
  {
    TestKit::ExfatImage image(path);
    ASSERT_TRUE(image.ok());
    const std::uint32_t lost = image.makeDirectory(image.rootCluster(), {"LOST"});
    image.addFile(lost, {"LETTER.DOC"}, noise(900, 2));
    image.addFile(image.rootCluster(), {"MOVIE.MOV"}, noise(64 * 4096, 1));
  }
  std::vector<std::uint8_t> bytes = wholeFile(path);
  // LOST's entry set (file, stream, name) goes: only a search finds it.
  const std::size_t stream = streamEntryOf(bytes, "LOST");
  ASSERT_GE(stream, 32u);
  std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(stream - 32), 96, 0);
  TestKit::FaultyDataView device(bytes);

  // The movie's reads past its first sector: the search adds none.
  const auto plain = VolumeScanKit::scanCountingReads(device, 0, "MOVIE.MOV");
  const auto searched = VolumeScanKit::scanCountingReads(device, 1, "MOVIE.MOV");
  ASSERT_TRUE(plain && searched);
  EXPECT_EQ(searched->Reads, plain->Reads);
  for (const auto* scan : {&*plain, &*searched}) {
    EXPECT_TRUE(std::any_of(scan->Paths.begin(), scan->Paths.end(), [](const std::string& found) {
      return found.rfind("Lost folders/", 0) == 0 && found.find("LETTER.DOC") != std::string::npos;
    }));
  }
}

TEST(ExfatTimeStampTest, DateTimeTenMillisecondsAndOffset) {
  const std::uint32_t noon = 44u << 25 | 2u << 21 | 29u << 16 | 12u << 11;  // 2024-02-29 12:00:00
  for (const StampCase c : {StampCase{noon, 0, 0, 1709208000000}, StampCase{noon, 199, 0, 1709208001990},
                            StampCase{noon, 0, 0x80 | 0x7C, 1709208000000 + 3600000},  // UTC-1
                            StampCase{noon, 0, 0x80 | 8, 1709208000000 - 7200000},     // UTC+2
                            StampCase{noon, 0, 8, 1709208000000},                      // offset not valid
                            StampCase{45u << 25 | 2u << 21 | 29u << 16, 0, 0, -1},     // 2025-02-29
                            StampCase{44u << 25 | 13u << 21 | 1u << 16, 0, 0, -1},     // month 13
                            StampCase{44u << 25 | 1u << 21, 0, 0, -1}}) {              // day 0
    const auto t = exFATTimeStamp(c.Stamp, c.TenMs, c.Offset);
    if (c.UnixMs < 0) {
      EXPECT_FALSE(t.has_value()) << c.Stamp;
    } else {
      ASSERT_TRUE(t.has_value()) << c.Stamp;
      EXPECT_EQ(*t / 1000, static_cast<std::uint64_t>(c.UnixMs)) << c.Stamp;
    }
  }
}

}  // namespace
}  // namespace ExfatScannerTestFile

}  // namespace FileSystems
