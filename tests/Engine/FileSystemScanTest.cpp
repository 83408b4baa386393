// File-system scans through the engine, end to end: cards that mkfs.vfat or
// mkfs.exfat made and mtools (or the test kit, for exFAT) filled with real
// samples, some deleted, scanned with the application's three combinations
// of levels. Every file comes back byte for byte with its folder, name,
// deleted flag and modification time; damaged and hostile cards; cancel and
// pause in each phase; the quick file-system count.
#include "Engine/Device.h"
#include "Engine/Korvex.h"
#include "Support/ScanFixture.h"
#include "TestKit/ExfatImage.h"
#include "TestKit/FatImage.h"
#include "TestKit/FatVolume.h"
#include "TestKit/Fixtures.h"
#include "TestKit/LogCapture.h"
#include "TestKit/RunTool.h"
#include "TestKit/ScopedEnv.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <future>
#include <map>

namespace FileSystemScanTestFile {

namespace {

using namespace EngineTest;
using Bytes = std::vector<std::uint8_t>;

Bytes sample(const std::string& name) { return TestKit::readFileBytes(TestKit::samplePath(name)); }

// "YYYY-MM-DD HH:MM:SS" in UTC (the tests run with TZ=UTC, and FAT keeps
// local time), in microseconds.
std::uint64_t utcMicroseconds(const std::string& when) {
  std::tm parts{};
  std::sscanf(when.c_str(), "%d-%d-%d %d:%d:%d", &parts.tm_year, &parts.tm_mon, &parts.tm_mday, &parts.tm_hour,
              &parts.tm_min, &parts.tm_sec);
  parts.tm_year -= 1900;
  parts.tm_mon -= 1;
  return static_cast<std::uint64_t>(timegm(&parts)) * 1000000ull;
}

struct ExpectedFile {
  Bytes Data;
  bool Deleted = false;
  std::uint64_t ModifiedUS = 0;
};

// A card's image and what a scan must deliver of it, by path and name as the
// engine gives them ("DCIM/100CANON/IMG_0001.JPG").
struct Card {
  std::shared_ptr<std::vector<std::uint8_t>> Image;
  std::map<std::string, ExpectedFile> Files;
  std::string FileSystem;
};

// The FAT card: long, Unicode and case-flag names in the root, DCIM/100CANON
// and MUSIC folders, a file fragmented around a deleted one's reused clusters,
// an empty file; then deletions: an 8.3 picture (it loses its first
// character), a long-named document, a song, and the folder OLD with its
// letter. Every file dated, each differently.
Card makeFatCard(const TestKit::FatFormat& format, const char* fileSystem) {
  Card card;
  card.FileSystem = fileSystem;
  TestKit::FatImage image(format);
  int day = 1;
  auto add = [&](const std::string& path, const std::string& from) {
    const std::string when = "2021-03-" + std::string(day < 10 ? "0" : "") + std::to_string(day) + " 10:20:30";
    ++day;
    const Bytes data = sample(from);
    EXPECT_TRUE(image.addDated(path, data, when));
    card.Files[path] = {data, false, utcMicroseconds(when)};
  };
  auto remove = [&](const std::string& path, const std::string& foundAs) {
    EXPECT_TRUE(image.remove(path));
    ExpectedFile file = card.Files.at(path);
    file.Deleted = true;
    card.Files.erase(path);
    card.Files[foundAs] = file;
  };
  add("Google.jpg", "Google.jpg");
  add("\xE5\x86\x99\xE7\x9C\x9F Gr\xC3\xB6\xC3\x9F" "e am Meer.jpg", "ExifTool.jpg");
  add("PDF.pdf", "PDF.pdf");  // upper-case name, lower-case extension: case flags, no long name
  add("report 2021.docx", "OOXML.docx");
  EXPECT_TRUE(image.add("EMPTY.TXT", {}));  // no data: never offered
  EXPECT_TRUE(image.makeDirectory("DCIM"));
  EXPECT_TRUE(image.makeDirectory("DCIM/100CANON"));
  add("DCIM/100CANON/IMG_0001.JPG", "Canon.jpg");
  add("DCIM/100CANON/IMG_0002.JPG", "Kodak.jpg");
  add("DCIM/100CANON/IMG_0003.JPG", "NikonD70.jpg");
  add("DCIM/100CANON/holiday movie.mov", "QuickTime.mov");
  EXPECT_TRUE(image.makeDirectory("MUSIC"));
  add("MUSIC/Vorbis song.ogg", "Vorbis.ogg");
  add("MUSIC/QuickTime.m4a", "QuickTime.m4a");
  EXPECT_TRUE(image.makeDirectory("OLD"));
  add("OLD/LETTER.PDF", "PDF2.pdf");
  add("GAP.BIN", "FujiFilm.raf");
  add("AFTER.JPG", "Minolta.jpg");
  // GAP.BIN's clusters and entry go to SPLIT.CR3, which goes on after AFTER.JPG.
  EXPECT_TRUE(image.remove("GAP.BIN"));
  card.Files.erase("GAP.BIN");
  add("SPLIT.CR3", "CanonRaw.cr3");

  remove("DCIM/100CANON/IMG_0002.JPG", "DCIM/100CANON/?MG_0002.JPG");
  remove("report 2021.docx", "report 2021.docx");
  remove("MUSIC/Vorbis song.ogg", "MUSIC/Vorbis song.ogg");
  EXPECT_TRUE(image.removeTree("OLD"));
  ExpectedFile letter = card.Files.at("OLD/LETTER.PDF");
  letter.Deleted = true;
  card.Files.erase("OLD/LETTER.PDF");
  card.Files["?LD/?ETTER.PDF"] = letter;

  std::string report;
  EXPECT_EQ(TestKit::runToolWithIO({"fsck.fat", "-n", image.path()}, "", report), 0) << report;
  card.Image = std::make_shared<std::vector<std::uint8_t>>(image.bytes());
  return card;
}

// The exFAT card (4 KiB clusters): a chained, fragmented raw file, a name
// beyond the BMP, folders with and without a chain, deletions in the root, in
// a folder and a whole folder.
Card makeExfatCard() {
  Card card;
  card.FileSystem = "ExFAT";
  TestKit::TempDir dir;
  const std::string path = dir.file("card.img");
  EXPECT_TRUE(TestKit::formatExfat(path, 8192, "4K"));
  {
    TestKit::ExfatImage image(path);
    EXPECT_TRUE(image.ok());
    if (!image.ok()) return card;
    using Entry = TestKit::ExfatImage::Entry;
    std::uint32_t hour = 1;
    auto add = [&](std::uint32_t folder, const std::string& prefix, Entry entry, const std::string& from) {
      // 2024-05-17, one hour apart.
      entry.Timestamp = 44u << 25 | 5u << 21 | 17u << 16 | hour << 11;
      const std::uint64_t when = utcMicroseconds("2024-05-17 " + std::string(hour < 10 ? "0" : "") +
                                                 std::to_string(hour) + ":00:00");
      ++hour;
      const Bytes data = sample(from);
      EXPECT_NE(image.addFile(folder, entry, data), 0u) << entry.Name;
      card.Files[prefix + entry.Name] = {data, false, when};
    };
    const std::uint32_t root = image.rootCluster();
    add(root, "", {"Google.jpg"}, "Google.jpg");
    Entry raw{"CanonRaw.cr3"};
    raw.Chained = raw.Fragmented = true;
    add(root, "", raw, "CanonRaw.cr3");
    add(root, "", {"\xE5\x86\x99\xE7\x9C\x9F \xF0\x9F\x93\xB7 Ferien.jpg"}, "ExifTool.jpg");
    add(root, "", {"report 2021.docx"}, "OOXML.docx");
    const std::uint32_t dcim = image.makeDirectory(root, {"DCIM"});
    const std::uint32_t canon = image.makeDirectory(dcim, {"100CANON"}, 2);
    add(canon, "DCIM/100CANON/", {"IMG_0001.JPG"}, "Canon.jpg");
    add(canon, "DCIM/100CANON/", {"IMG_0002.JPG"}, "Kodak.jpg");
    add(canon, "DCIM/100CANON/", {"holiday movie.mov"}, "QuickTime.mov");
    Entry music{"MUSIC"};
    music.Chained = music.Fragmented = true;
    const std::uint32_t songs = image.makeDirectory(root, music, 2);
    add(songs, "MUSIC/", {"Vorbis song.ogg"}, "Vorbis.ogg");
    add(songs, "MUSIC/", {"QuickTime.m4a"}, "QuickTime.m4a");
    const std::uint32_t old = image.makeDirectory(root, {"OLD"});
    add(old, "OLD/", {"LETTER.PDF"}, "PDF2.pdf");

    EXPECT_TRUE(image.remove(old, "LETTER.PDF"));
    EXPECT_TRUE(image.remove(root, "OLD"));
    EXPECT_TRUE(image.remove(root, "report 2021.docx"));
    EXPECT_TRUE(image.remove(canon, "IMG_0002.JPG"));
    EXPECT_TRUE(image.remove(songs, "Vorbis song.ogg"));
    for (const char* deleted : {"OLD/LETTER.PDF", "report 2021.docx", "DCIM/100CANON/IMG_0002.JPG", "MUSIC/Vorbis song.ogg"})
      card.Files.at(deleted).Deleted = true;
  }
  std::string report;
  EXPECT_EQ(TestKit::runToolWithIO({"fsck.exfat", "-n", path}, "", report), 0) << report;
  card.Image = std::make_shared<std::vector<std::uint8_t>>(TestKit::readFileBytes(path));
  return card;
}

// The application's three scans.
struct Combination {
  const char* Name;
  bool DeletedOnly;
  std::uint32_t LayoutLevel;
  std::uint32_t VolumeLevel;
};
constexpr Combination kCombinations[] = {
    {"DeletedOnly", true, 1, 0}, {"AllFiles", false, 1, 1}, {"Thorough", false, 2, 2}};

void setFileSystemScan(VX::Korvex& engine, const Combination& c) {
  ASSERT_EQ(engine.setScanMode(1), ErrorCodes::resOK);
  ASSERT_EQ(engine.setDeletedFilesOnly(c.DeletedOnly), ErrorCodes::resOK);
  ASSERT_EQ(engine.setLayoutAnalysisLevel(c.LayoutLevel), ErrorCodes::resOK);
  ASSERT_EQ(engine.setVolumeAnalysisLevel(c.VolumeLevel), ErrorCodes::resOK);
}

std::string keyOf(const RecoveredFile& f) { return f.FPath + f.FName; }

// The delivered files are exactly the expected ones (deleted ones only, if
// so asked), each once and intact; paths under `lost` may be missing.
void expectDelivered(const RecordingHandler& handler, const Card& card, bool deletedOnly,
                     const std::vector<std::string>& lost = {}) {
  for (const std::string& v : handler.violations()) ADD_FAILURE() << v;
  EXPECT_EQ(handler.outstanding(), 0u);
  EXPECT_EQ(handler.canceled(), 0);
  std::map<std::string, RecoveredFile> delivered;
  for (const RecoveredFile& f : handler.completed())
    EXPECT_TRUE(delivered.emplace(keyOf(f), f).second) << "twice: " << keyOf(f);
  for (const auto& [path, expected] : card.Files) {
    SCOPED_TRACE(path);
    if (deletedOnly && !expected.Deleted) {
      EXPECT_EQ(delivered.count(path), 0u) << "not deleted, but delivered";
      continue;
    }
    const bool isLost =
        std::any_of(lost.begin(), lost.end(), [&path = path](const std::string& l) { return path.rfind(l, 0) == 0; });
    const auto it = delivered.find(path);
    if (it == delivered.end()) {
      if (!isLost) ADD_FAILURE() << "not delivered";
      continue;
    }
    const RecoveredFile& f = it->second;
    EXPECT_TRUE(f.FBytes == expected.Data) << f.FBytes.size() << " bytes of " << expected.Data.size();
    EXPECT_EQ(f.FSize, expected.Data.size());
    EXPECT_EQ(f.FDeleted, expected.Deleted);
    EXPECT_EQ(f.FState, expected.Deleted ? VX::rsDeleted : VX::rsLive);
    EXPECT_EQ(f.FVolumeIndex, 1u);
    EXPECT_EQ(f.FModifiedUS, expected.ModifiedUS);
    EXPECT_EQ(f.FFileSystem, card.FileSystem);
    EXPECT_EQ(f.FType, FileInf::ftUnknown);
    EXPECT_TRUE(f.FNamed);
    EXPECT_FALSE(f.FContent);
    delivered.erase(it);
  }
  for (const auto& [path, f] : delivered) ADD_FAILURE() << "unexpected file " << path;
}

void expectProgressToTheEnd(const RecordingHandler& handler) {
  const std::vector<ProgressEvent> progress = handler.progress();
  ASSERT_FALSE(progress.empty());
  for (std::size_t i = 0; i < progress.size(); ++i) {
    EXPECT_EQ(progress[i].FEnd, 300000u);
    if (i > 0) {
      EXPECT_GE(progress[i].FPosition, progress[i - 1].FPosition);
    }
  }
  EXPECT_EQ(progress.back().FPosition, 300000u);
}

struct CardCase {
  const char* Name;
  TestKit::FatFormat Format;  // FatBits 0: the exFAT card
  const char* FileSystem;
};

class FileSystemCardTest : public ::testing::TestWithParam<CardCase> {};

TEST_P(FileSystemCardTest, EveryCombinationDeliversItsFilesIntact) {
  const TestKit::ScopedEnv zone("TZ", "UTC");
  const CardCase& c = GetParam();
  const Card card = c.Format.FatBits == 0 ? makeExfatCard() : makeFatCard(c.Format, c.FileSystem);
  ASSERT_TRUE(card.Image);
  FakeDeviceManager manager;
  FakeDeviceSetup setup;
  setup.FIdentifier = "card";
  setup.FBytes = card.Image;
  manager.addVirtual(setup);
  VX::Korvex engine(&manager);
  ASSERT_EQ(engine.refreshDevices(), ErrorCodes::resOK);
  for (const Combination& combination : kCombinations) {
    SCOPED_TRACE(combination.Name);
    setFileSystemScan(engine, combination);
    RecordingHandler handler;
    engine.setEventHandler(&handler);
    ASSERT_EQ(engine.scan(engine.virtualDevice(0)), ErrorCodes::resOK);
    expectDelivered(handler, card, combination.DeletedOnly);
    expectProgressToTheEnd(handler);
  }
  std::int32_t sure = -1, other = -1;
  EXPECT_EQ(engine.detectFileSystems("card", &sure, &other), ErrorCodes::resOK);
  EXPECT_EQ(sure, 1);
  EXPECT_EQ(other, 0);
}

INSTANTIATE_TEST_SUITE_P(Cards, FileSystemCardTest,
                         ::testing::Values(CardCase{"FAT12", {12, 512, 4, 4000}, "FAT12"},
                                           CardCase{"FAT16", {16, 512, 2, 16384}, "FAT16"},
                                           CardCase{"FAT16Sectors4K", {16, 4096, 1, 65536}, "FAT16"},
                                           CardCase{"FAT32", {32, 512, 1, 40000}, "FAT32"},
                                           CardCase{"ExFAT", {0, 0, 0, 0}, "ExFAT"}),
                         [](const auto& i) { return std::string(i.param.Name); });

// ---------------------------------------------------------------------------
// Damaged cards.

class FileSystemScanTest : public ScanFixture {
 protected:
  ErrorCodes::EResult scanWith(VX::Device* device, const Combination& c) {
    setFileSystemScan(FEngine, c);
    return scan(device);
  }
};

void zero(std::vector<std::uint8_t>& bytes, std::uint64_t at, std::uint64_t length) {
  std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + length), 0);
}

TEST_F(FileSystemScanTest, ZeroedBootSectorsAreFoundByTheirCopyOrRebuilt) {
  const TestKit::ScopedEnv zone("TZ", "UTC");
  struct Damage {
    const char* Name;
    Card Damaged;
    std::vector<std::uint64_t> ZeroedSectors;
    const Combination& Scan;
  };
  const Card fat32 = makeFatCard({32, 512, 1, 40000}, "FAT32");
  const Card exfat = makeExfatCard();
  // FAT32 keeps a copy of its boot sector at sector 6, exFAT one at sector
  // 12: with the copy left, the usual scan finds the file system by it; with
  // no boot sector left, the thorough scan rebuilds it.
  Damage damages[] = {{"FAT16", makeFatCard({16, 512, 2, 16384}, "FAT16"), {0}, kCombinations[2]},
                      {"FAT32CopyLeft", fat32, {0}, kCombinations[1]},
                      {"FAT32", fat32, {0, 6}, kCombinations[2]},
                      {"ExFATCopyLeft", exfat, {0}, kCombinations[1]},
                      {"ExFAT", exfat, {0}, kCombinations[2]}};
  for (Damage& d : damages) {
    SCOPED_TRACE(d.Name);
    ASSERT_TRUE(d.Damaged.Image);
    d.Damaged.Image = std::make_shared<std::vector<std::uint8_t>>(*d.Damaged.Image);
    for (const std::uint64_t sector : d.ZeroedSectors) zero(*d.Damaged.Image, sector * 512, 512);
    VX::Device* device = addDevice(d.Damaged.Image);
    RecordingHandler handler;
    FEngine.setEventHandler(&handler);
    setFileSystemScan(FEngine, d.Scan);
    ASSERT_EQ(FEngine.scan(device), ErrorCodes::resOK);
    expectDelivered(handler, d.Damaged, false);
  }
}

TEST_F(FileSystemScanTest, ACutCardDeliversWhatLiesOnTheDevice) {
  const TestKit::ScopedEnv zone("TZ", "UTC");
  Card card = makeFatCard({16, 512, 2, 16384}, "FAT16");
  ASSERT_TRUE(card.Image);
  // The card ends in the middle of the raw file that comes last.
  const Bytes& raw = card.Files.at("SPLIT.CR3").Data;
  const auto at = std::search(card.Image->begin(), card.Image->end(), raw.begin() + 9000, raw.begin() + 9512);
  ASSERT_NE(at, card.Image->end());
  const std::size_t cut = static_cast<std::size_t>(at - card.Image->begin()) + 300;
  card.Image->resize(cut);
  VX::Device* device = addDevice(card.Image);
  ASSERT_EQ(scanWith(device, kCombinations[1]), ErrorCodes::resOK);
  const std::vector<RecoveredFile> files = FHandler.completed();
  const auto split = std::find_if(files.begin(), files.end(), [](const RecoveredFile& f) { return f.FName == "SPLIT.CR3"; });
  ASSERT_NE(split, files.end());
  // Announced as long as delivered, and its own bytes up to the cut.
  EXPECT_EQ(split->FSize, split->FBytes.size());
  ASSERT_EQ(split->FBytes.size(), 9300u);
  EXPECT_TRUE(std::equal(split->FBytes.begin(), split->FBytes.end(), raw.begin()));
  card.Files.erase("SPLIT.CR3");
  // Whatever lay before the cut is intact.
  for (const RecoveredFile& f : files) {
    const auto it = card.Files.find(keyOf(f));
    if (it != card.Files.end()) {
      EXPECT_TRUE(f.FBytes == it->second.Data) << keyOf(f);
    }
  }
  for (const std::string& v : FHandler.violations()) ADD_FAILURE() << v;
}

// Bit flips in the file-system structures (boot sector, tables, folders): the
// scan ends, hands every file it took back, and announces each as long as
// what it delivers.
TEST_F(FileSystemScanTest, FlippedBitsInTheStructuresNeverBreakTheScan) {
  const Card cards[] = {makeFatCard({16, 512, 2, 16384}, "FAT16"), makeExfatCard()};
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  auto next = [&] {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    return state;
  };
  for (const Card& card : cards) {
    ASSERT_TRUE(card.Image);
    // The structures lie in the first 192 KiB of both cards (table, root,
    // the folders made first).
    const std::size_t span = std::min<std::size_t>(card.Image->size(), 192 * 1024);
    for (int variant = 0; variant < 6; ++variant) {
      SCOPED_TRACE(card.FileSystem + " variant " + std::to_string(variant));
      auto flipped = std::make_shared<std::vector<std::uint8_t>>(*card.Image);
      for (int flip = 0; flip < 64; ++flip) (*flipped)[next() % span] ^= static_cast<std::uint8_t>(1u << (next() % 8));
      VX::Device* device = addDevice(flipped);
      RecordingHandler handler;
      FEngine.setEventHandler(&handler);
      setFileSystemScan(FEngine, kCombinations[variant % 3]);
      EXPECT_EQ(FEngine.scan(device), ErrorCodes::resOK);
      EXPECT_EQ(handler.outstanding(), 0u);
      for (const std::string& v : handler.violations()) ADD_FAILURE() << v;
    }
  }
}

// ---------------------------------------------------------------------------
// Hostile names: whatever a directory entry says, no name or folder of a
// delivered file can lead out of the folder the files are written into.

TEST_F(FileSystemScanTest, HostileNamesAreMadeHarmless) {
  TestKit::FatImage image(TestKit::FatFormat{16, 512, 2, 16384});
  const Bytes escape = sample("Canon.jpg");
  const Bytes inner = sample("Kodak.jpg");
  const Bytes bell = sample("GIF.gif");
  const Bytes dots = sample("PDF.pdf");
  ASSERT_TRUE(image.add("qqXXXxq.jpg", escape));
  ASSERT_TRUE(image.makeDirectory("qqWWzzyy"));
  ASSERT_TRUE(image.add("qqWWzzyy/inner.jpg", inner));
  ASSERT_TRUE(image.add("qqBELLb.gif", bell));
  ASSERT_TRUE(image.add("qqDOTSdd", dots));
  auto bytes = std::make_shared<std::vector<std::uint8_t>>(image.bytes());
  // The long names become "../../x.jpg", "zz/../..", "qq" BEL LF DEL "/x.gif"
  // and "..".
  TestKit::setLongName(*bytes, "qqXXXxq.jpg", u"../../x.jpg");
  TestKit::setLongName(*bytes, "qqWWzzyy", u"zz/../..");
  TestKit::setLongName(*bytes, "qqBELLb.gif", u"qq\a\n\x7f/x.gif");
  TestKit::setLongName(*bytes, "qqDOTSdd", u"..");
  VX::Device* device = addDevice(bytes);
  ASSERT_EQ(scanWith(device, kCombinations[1]), ErrorCodes::resOK);
  expectCleanHandOver();
  std::map<std::string, Bytes> delivered;
  for (const RecoveredFile& f : FHandler.completed()) {
    for (const std::string& part : {f.FPath, f.FName}) {
      EXPECT_EQ(part.find_first_of(std::string("\a\n\x7f", 3)), std::string::npos) << part;
      EXPECT_NE(part.rfind("/", 0), 0u) << "absolute: " << part;
    }
    EXPECT_EQ(f.FName.find('/'), std::string::npos) << f.FName;
    // Every folder of the path is one harmless part, ended by "/".
    std::string path = f.FPath;
    for (std::size_t slash; (slash = path.find('/')) != std::string::npos; path.erase(0, slash + 1)) {
      const std::string part = path.substr(0, slash);
      EXPECT_TRUE(part != "" && part != "." && part != "..") << f.FPath;
    }
    EXPECT_TRUE(path.empty()) << f.FPath;
    EXPECT_TRUE(f.FName != "" && f.FName != "." && f.FName != "..") << f.FName;
    delivered[keyOf(f)] = f.FBytes;
  }
  EXPECT_EQ(delivered[".._.._x.jpg"], escape);
  EXPECT_EQ(delivered["zz_.._../inner.jpg"], inner);
  EXPECT_EQ(delivered["qq____x.gif"], bell);
  // A file calling itself ".." is a file, not the folder's parent entry: it
  // comes back under a harmless name.
  EXPECT_EQ(delivered["_."], dots);
  EXPECT_EQ(delivered.size(), 4u) << ::testing::PrintToString(delivered.size());
}

// ---------------------------------------------------------------------------
// The edges of the scan itself.

TEST_F(FileSystemScanTest, ADeviceWithoutFileSystemsEndsWellAndOffersNothing) {
  for (const std::size_t size : {std::size_t{300}, std::size_t{4} << 20}) {
    SCOPED_TRACE(size);
    RecordingHandler handler;
    FEngine.setEventHandler(&handler);
    VX::Device* device = addDevice(std::make_shared<std::vector<std::uint8_t>>(size, 0));
    setFileSystemScan(FEngine, kCombinations[2]);
    ASSERT_EQ(FEngine.scan(device), ErrorCodes::resOK);
    EXPECT_EQ(handler.offered(), 0);
    expectProgressToTheEnd(handler);
    std::int32_t sure = -1, other = -1;
    EXPECT_EQ(FEngine.detectFileSystems(device->identifier(), &sure, &other), ErrorCodes::resOK);
    EXPECT_EQ(sure + other, 0);
  }
}

TEST_F(FileSystemScanTest, LevelsOutOfRangeAreRefusedBeforeTheirPhase) {
  const Card card = makeFatCard({12, 512, 4, 4000}, "FAT12");
  VX::Device* device = addDevice(card.Image);
  ASSERT_EQ(FEngine.setLayoutAnalysisLevel(3), ErrorCodes::resOK);
  ASSERT_EQ(FEngine.setScanMode(1), ErrorCodes::resOK);
  EXPECT_EQ(scan(device), ErrorCodes::resInvalidConfiguration);
  EXPECT_EQ(faults().FReads.load(), 0u);

  ASSERT_EQ(FEngine.setLayoutAnalysisLevel(1), ErrorCodes::resOK);
  ASSERT_EQ(FEngine.setVolumeAnalysisLevel(3), ErrorCodes::resOK);
  EXPECT_EQ(scan(device), ErrorCodes::resInvalidConfiguration);
  EXPECT_GT(faults().FReads.load(), 0u);  // after the layout analysis
  EXPECT_EQ(FHandler.offered(), 0);
  expectCleanHandOver();
}

TEST_F(FileSystemScanTest, FilesWithoutAWriterAreSkippedAndTheRestComeBack) {
  const TestKit::ScopedEnv zone("TZ", "UTC");
  const Card card = makeFatCard({12, 512, 4, 4000}, "FAT12");
  VX::Device* device = addDevice(card.Image);
  FHandler.FGiveWriters = false;
  ASSERT_EQ(scanWith(device, kCombinations[1]), ErrorCodes::resOK);
  EXPECT_EQ(FHandler.offered(), static_cast<int>(card.Files.size()));
  EXPECT_TRUE(FHandler.completed().empty());
  expectProgressToTheEnd(FHandler);
}

TEST_F(FileSystemScanTest, ScanRangeOverOnePartitionOfADisk) {
  const TestKit::ScopedEnv zone("TZ", "UTC");
  TestKit::TempDir dir;
  const std::string disk = dir.file("disk.img");
  // Two primary partitions of 8 MiB, FAT16 in each.
  ASSERT_TRUE(TestKit::partitionDisk(disk, 20u << 20, "label: dos\nstart=2048, size=16384, type=6\n"
                                                      "start=20480, size=16384, type=6\n"));
  const std::vector<TestKit::PartitionEntry> parts = TestKit::sfdiskPartitions(disk);
  ASSERT_EQ(parts.size(), 2u);
  for (const auto& p : parts) {
    TestKit::FatFormat format{16, 512, 1, p.Size / 2, 0, p.Start};
    ASSERT_TRUE(TestKit::formatFat(disk, format));
  }
  const Bytes picture = sample("Canon.jpg");
  ASSERT_EQ(TestKit::runTool({"mcopy", "-i", disk + "@@" + std::to_string(parts[1].Start * 512),
                              TestKit::samplePath("Canon.jpg"), "::PIC.JPG"}),
            0);
  VX::Device* device = addDevice(std::make_shared<std::vector<std::uint8_t>>(TestKit::readFileBytes(disk)));
  std::int32_t sure = -1, other = -1;
  EXPECT_EQ(FEngine.detectFileSystems(device->identifier(), &sure, &other), ErrorCodes::resOK);
  EXPECT_EQ(sure, 2);
  EXPECT_EQ(other, 0);

  // Only the second partition: its file system starts the range.
  ASSERT_EQ(FEngine.setScanRange(4096, parts[1].Start, parts[1].Start + parts[1].Size), ErrorCodes::resOK);
  ASSERT_EQ(scanWith(device, kCombinations[1]), ErrorCodes::resOK);
  const std::vector<RecoveredFile> files = FHandler.completed();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].FName, "PIC.JPG");
  EXPECT_TRUE(files[0].FBytes == picture);
  EXPECT_EQ(files[0].FFileSystem, "FAT16");
}

// The same cards behind a GPT as behind an MBR: an exFAT card laid out as
// Windows lays out a GPT disk (a 16 MiB Microsoft reserved partition first),
// and a FAT32 volume behind an ext4 partition. Every file named, intact.
struct GptLayoutCase {
  const char* Name;
  bool Exfat;
  const char* Label;
  const char* Before;  // the partition before the card's: type and size, or none
  const char* CardType;
  std::uint64_t CardStart;
  bool Ext4;  // mkfs.ext4 writes the partition before
  bool ZeroMbr = false;  // the protective MBR lost: the GPT is found by its header
};

class GptLayoutTest : public FileSystemScanTest, public ::testing::WithParamInterface<GptLayoutCase> {};

TEST_P(GptLayoutTest, NamesTheCardsFiles) {
  const TestKit::ScopedEnv zone("TZ", "UTC");
  const GptLayoutCase& c = GetParam();
  const Card card = c.Exfat ? makeExfatCard() : makeFatCard({32, 512, 1, 40000}, "FAT32");
  ASSERT_TRUE(card.Image);
  const std::uint64_t cardSectors = card.Image->size() / 512;
  TestKit::TempDir dir;
  const std::string disk = dir.file("disk.img");
  std::string script = std::string("label: ") + c.Label + "\n";
  if (std::string(c.Label) == "gpt") script += "first-lba: 34\n";
  if (c.Before != nullptr) script += c.Before;
  script += "start=" + std::to_string(c.CardStart) + ", size=" + std::to_string(cardSectors) + ", type=" + c.CardType + "\n";
  ASSERT_TRUE(TestKit::partitionDisk(disk, (c.CardStart + cardSectors + 2048) * 512, script));
  if (c.Ext4)
    ASSERT_EQ(TestKit::runTool({"mkfs.ext4", "-q", "-F", "-E", "offset=" + std::to_string(2048 * 512), disk, "8M"}), 0);
  TestKit::patchFile(disk, c.CardStart * 512, *card.Image);
  if (c.ZeroMbr) TestKit::patchFile(disk, 0, std::vector<std::uint8_t>(512, 0));
  VX::Device* device = addDevice(std::make_shared<std::vector<std::uint8_t>>(TestKit::readFileBytes(disk)));
  ASSERT_EQ(scanWith(device, kCombinations[1]), ErrorCodes::resOK);
  expectDelivered(FHandler, card, false);
}

constexpr const char* kMsr = "start=34, size=32768, type=E3C9E316-0B5C-4DB8-817D-F92DF00215AE\n";
constexpr const char* kExt4Gpt = "start=2048, size=16384, type=0FC63DAF-8483-4772-8E79-3D69D8477DE4\n";
constexpr const char* kExt4Mbr = "start=2048, size=16384, type=83\n";
constexpr const char* kBasicData = "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7";

INSTANTIATE_TEST_SUITE_P(
    Layouts, GptLayoutTest,
    ::testing::Values(GptLayoutCase{"MbrExfat", true, "dos", nullptr, "7", 34816, false},
                      GptLayoutCase{"GptExfatReservedFirst", true, "gpt", kMsr, kBasicData, 34816, false},
                      GptLayoutCase{"MbrFat32BehindExt4", false, "dos", kExt4Mbr, "c", 18432, true},
                      GptLayoutCase{"GptFat32BehindExt4", false, "gpt", kExt4Gpt, kBasicData, 18432, true},
                      GptLayoutCase{"GptExfatMbrLost", true, "gpt", kMsr, kBasicData, 34816, false, true}),
    [](const auto& i) { return std::string(i.param.Name); });

TEST_F(FileSystemScanTest, DetectionAnswersForWhatItCannotCount) {
  VX::Device* device = addDevice(std::make_shared<std::vector<std::uint8_t>>(4096, 0));
  std::int32_t sure = 5, other = 5;
  EXPECT_EQ(FEngine.detectFileSystems("no such device", &sure, &other), ErrorCodes::resNotFound);
  EXPECT_EQ(sure, 0);
  EXPECT_EQ(other, 0);
  other = 5;
  EXPECT_EQ(FEngine.detectFileSystems(device->identifier(), nullptr, &other), ErrorCodes::resInvalidParameter);
  EXPECT_EQ(other, 5);
  FakeDeviceSetup unready;
  unready.FReady = false;
  VX::Device* notReady = addDevice(std::make_shared<std::vector<std::uint8_t>>(4096, 0), unready);
  EXPECT_EQ(FEngine.detectFileSystems(notReady->identifier(), &sure, &other), ErrorCodes::resNotReady);
  FakeDeviceSetup refusing;
  refusing.FOpenResult = ErrorCodes::resAccessDenied;
  VX::Device* closed = addDevice(std::make_shared<std::vector<std::uint8_t>>(4096, 0), refusing);
  EXPECT_EQ(FEngine.detectFileSystems(closed->identifier(), &sure, &other), ErrorCodes::resAccessDenied);
}

// ---------------------------------------------------------------------------
// Cancel and pause in each phase, on a FAT32 card of 40 MB whose files lie in
// its first megabytes: a read from 16 MiB on comes from the volume analysis
// (the layout analysis reads the first 2 MiB and what the cache reads ahead).

constexpr std::uint64_t kPhase2Block = (16u << 20) / 512;

class FileSystemPhaseTest : public FileSystemScanTest {
 protected:
  void SetUp() override {
    FCard = makeFatCard({32, 512, 1, 40000}, "FAT32");
    ASSERT_TRUE(FCard.Image);
    FDevice = addDevice(FCard.Image);
    setFileSystemScan(FEngine, kCombinations[1]);
  }
  Card FCard;
  VX::Device* FDevice = nullptr;
};

TEST_F(FileSystemPhaseTest, CancelInEachPhaseEndsTheScanAndHandsEverythingBack) {
  const TestKit::ScopedEnv zone("TZ", "UTC");
  for (int phase = 1; phase <= 3; ++phase) {
    SCOPED_TRACE(phase);
    RecordingHandler handler;
    std::atomic<bool> fired{false};
    int seen = 0;
    if (phase == 1) {
      handler.FOnReadCompleted = [&](std::uint64_t, std::uint32_t) {
        fired = true;
        return false;
      };
    } else if (phase == 2) {
      handler.FOnReadCompleted = [&](std::uint64_t first, std::uint32_t) {
        if (first < kPhase2Block) return true;
        fired = true;
        return false;
      };
    } else {
      handler.FOnRecoverable = [&](const VX::RecoveredFileInfo&) {
        if (++seen < 3) return true;
        fired = true;
        return false;
      };
    }
    FEngine.setEventHandler(&handler);
    EXPECT_EQ(FEngine.scan(FDevice), ErrorCodes::resCancelled);
    EXPECT_TRUE(fired);
    EXPECT_EQ(handler.offered(), phase == 3 ? 3 : 0);
    EXPECT_LE(handler.completed().size(), 2u);
    EXPECT_EQ(handler.outstanding(), 0u);
    for (const std::string& v : handler.violations()) ADD_FAILURE() << v;
    EXPECT_FALSE(FEngine.scanning());
  }
}

TEST_F(FileSystemPhaseTest, AFileTakenWhileACancelArrivesComesBackCanceled) {
  TestKit::LogCapture log;
  std::atomic<bool> offered{false};
  std::atomic<bool> canceled{false};
  // The second file waits in its callback until the test has cancelled, then
  // takes the file: it can no longer be queued.
  int seen = 0;
  FHandler.FOnRecoverable = [&](const VX::RecoveredFileInfo&) {
    if (++seen < 2) return true;
    offered = true;
    EXPECT_TRUE(TestKit::waitUntil([&] { return canceled.load(); }));
    return true;
  };
  FEngine.setEventHandler(&FHandler);
  std::future<ErrorCodes::EResult> result = std::async(std::launch::async, [&] { return FEngine.scan(FDevice); });
  ASSERT_TRUE(TestKit::waitUntil([&] { return offered.load(); }));
  EXPECT_EQ(FEngine.cancelScan(), ErrorCodes::resOK);
  canceled = true;
  EXPECT_EQ(result.get(), ErrorCodes::resCancelled);
  EXPECT_EQ(FHandler.offered(), 2);
  EXPECT_GE(FHandler.canceled(), 1);
  expectCleanHandOver();
  const std::vector<std::string> messages = log.messages();
  EXPECT_TRUE(std::any_of(messages.begin(), messages.end(),
                          [](const std::string& m) { return m.find("Cancel detected") != std::string::npos; }));
}

TEST_F(FileSystemPhaseTest, PauseInEachPhaseHoldsTheScanUntilResumed) {
  const TestKit::ScopedEnv zone("TZ", "UTC");
  for (int phase = 1; phase <= 3; ++phase) {
    SCOPED_TRACE(phase);
    RecordingHandler handler;
    std::atomic<bool> paused{false};
    auto pauseOnce = [&] {
      bool expected = false;
      if (paused.compare_exchange_strong(expected, true)) {
        EXPECT_EQ(FEngine.pauseScan(), ErrorCodes::resOK);
      }
    };
    if (phase == 1) {
      handler.FOnReadCompleted = [&](std::uint64_t, std::uint32_t) { return pauseOnce(), true; };
    } else if (phase == 2) {
      handler.FOnReadCompleted = [&](std::uint64_t first, std::uint32_t) {
        if (first >= kPhase2Block) pauseOnce();
        return true;
      };
    } else {
      handler.FOnRecoverable = [&](const VX::RecoveredFileInfo&) { return pauseOnce(), true; };
    }
    FEngine.setEventHandler(&handler);
    std::future<ErrorCodes::EResult> result = std::async(std::launch::async, [&] { return FEngine.scan(FDevice); });
    ASSERT_TRUE(TestKit::waitUntil([&] { return paused.load(); }));
    EXPECT_TRUE(waitUntilStill(FEngine, handler)) << "the paused scan does not stand still";
    const int reads = handler.readsCompleted();
    const int offered = handler.offered();
    EXPECT_TRUE(waitForPauseLooks(FEngine, 3)) << "the paused scan stops looking whether it may go on";
    EXPECT_EQ(handler.readsCompleted(), reads);
    EXPECT_EQ(handler.offered(), offered);
    EXPECT_EQ(offered, phase == 3 ? 1 : 0);
    EXPECT_TRUE(FEngine.scanning());
    EXPECT_EQ(FEngine.resumeScan(), ErrorCodes::resOK);
    EXPECT_EQ(result.get(), ErrorCodes::resOK);
    expectDelivered(handler, FCard, false);
  }
}

}  // namespace

}  // namespace FileSystemScanTestFile
