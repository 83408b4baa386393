// File-system scans of damaged and hostile cards through the engine: folder
// trees nested thousands deep, odd directory entries, unreadable sectors.
// Every case compares the files delivered, byte for byte, with what was put
// on the card (checked clean by fsck where the card is sound).
#include "Engine/Korvex.h"
#include "Support/ScanFixture.h"
#include "TestKit/DeepTree.h"
#include "TestKit/ExfatImage.h"
#include "TestKit/FatImage.h"
#include "TestKit/FatVolume.h"
#include "TestKit/Fixtures.h"
#include "TestKit/LogCapture.h"
#include "TestKit/ScopedEnv.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace HostileVolumeScanTestFile {

namespace {

using namespace EngineTest;
using Bytes = std::vector<std::uint8_t>;

Bytes sample(const std::string& name) { return TestKit::readFileBytes(TestKit::samplePath(name)); }

// The application's three file-system scans: (layout, volume) levels.
struct Level {
  const char* Name;
  std::uint32_t Layout;
  std::uint32_t Volume;
};
constexpr Level kLevels[] = {{"Quick", 1, 0}, {"DataArea", 1, 1}, {"Thorough", 2, 2}};

class HostileVolumeScanTest : public ScanFixture {
 protected:
  // Scans at the level and answers the delivered files by path and name;
  // `listed`, when given, receives the names listed only.
  std::map<std::string, Bytes> scanFiles(VX::Device* device, const Level& level, ErrorCodes::EResult expected,
                                         std::vector<RecoveredFile>* listed = nullptr) {
    RecordingHandler handler;
    EXPECT_EQ(FEngine.setScanMode(1), ErrorCodes::resOK);
    EXPECT_EQ(FEngine.setLayoutAnalysisLevel(level.Layout), ErrorCodes::resOK);
    EXPECT_EQ(FEngine.setVolumeAnalysisLevel(level.Volume), ErrorCodes::resOK);
    FEngine.setEventHandler(&handler);
    EXPECT_EQ(FEngine.scan(device), expected);
    FEngine.setEventHandler(nullptr);
    EXPECT_EQ(handler.outstanding(), 0u);
    for (const std::string& v : handler.violations()) ADD_FAILURE() << v;
    std::map<std::string, Bytes> files;
    for (const RecoveredFile& f : handler.completed()) {
      if (f.FListedOnly) {
        if (listed != nullptr) listed->push_back(f);
        continue;
      }
      EXPECT_TRUE(files.emplace(f.FPath + f.FName, f.FBytes).second) << "twice: " << f.FPath + f.FName;
    }
    return files;
  }
};

// Each expected file once, intact.
void expectFiles(const std::map<std::string, Bytes>& delivered, const std::map<std::string, Bytes>& expected) {
  for (const auto& [path, data] : expected) {
    const auto it = delivered.find(path);
    if (it == delivered.end()) {
      ADD_FAILURE() << "not delivered: " << path.substr(0, 80) << (path.size() > 80 ? "..." : "");
      continue;
    }
    EXPECT_TRUE(it->second == data) << path.substr(0, 80) << ": " << it->second.size() << " bytes of " << data.size();
  }
  for (const auto& [path, data] : delivered)
    if (expected.count(path) == 0) ADD_FAILURE() << "unexpected: " << path.substr(0, 80);
}

// ---------------------------------------------------------------------------
// Deep trees: a disk may nest folders as deep as its clusters allow. Walking,
// dumping and freeing the tree must not use the thread's stack per level.

TEST_F(HostileVolumeScanTest, DeepFolderTreesComeBackWhole) {
  struct Tree {
    const char* Name;
    bool ExFAT;
    unsigned Levels;
  };
  for (const Tree& tree : {Tree{"FAT32", false, 8000}, Tree{"ExFAT", true, 6000}}) {
    SCOPED_TRACE(tree.Name);
    const std::vector<TestKit::DeepTreeFile> files{{0, "TOP.JPG", sample("Google.jpg")},
                                                   {tree.Levels / 2, "MIDDLE.PDF", sample("PDF.pdf")},
                                                   {tree.Levels, "DEEP.JPG", sample("Canon.jpg")}};
    TestKit::TempDir dir;
    const std::string path = dir.file("deep.img");
    ASSERT_TRUE(tree.ExFAT ? TestKit::makeDeepExfatTree(path, 8192, tree.Levels, files)
                           : TestKit::makeDeepFatTree(path, tree.Levels, files));
    std::map<std::string, Bytes> expected;
    for (const TestKit::DeepTreeFile& f : files) expected[TestKit::deepTreePath(f.Level) + f.Name] = f.Data;
    VX::Device* device = addDevice(std::make_shared<Bytes>(TestKit::readFileBytes(path)));
    for (const Level& level : kLevels) {
      SCOPED_TRACE(level.Name);
      expectFiles(scanFiles(device, level, ErrorCodes::resOK), expected);
    }
  }
}

// ---------------------------------------------------------------------------
// Odd entries in known folders: a folder reached through the boot sector or
// a cluster chain is a folder; one bad entry costs that entry at most, never
// its sector's neighbours or the rest of the folder.

// Distinct contents over one or two clusters, so each file is told by its bytes.
Bytes numbered(unsigned n) {
  Bytes data(300 + 97 * (n % 7));
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(n * 31 + i * 7 + i / 256);
  return data;
}

// A FAT16 card (one sector per cluster): 30 short-named pictures in the root
// region and 30 in DCIM, whose entries fill a chain of two clusters.
struct NamedCard {
  std::vector<std::uint8_t> Image;
  std::map<std::string, Bytes> Files;
};

NamedCard makeNamedCard() {
  NamedCard card;
  TestKit::FatImage image({16, 512, 1, 16384});
  for (const std::string folder : {"", "DCIM"}) {
    if (!folder.empty()) {
      EXPECT_TRUE(image.makeDirectory(folder));
    }
    std::vector<std::pair<std::string, Bytes>> files;
    for (unsigned i = 0; i < 30; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "PHOTO%02u.JPG", i + (folder.empty() ? 0 : 50));
      files.emplace_back(name, numbered(i + (folder.empty() ? 0 : 50)));
      card.Files[(folder.empty() ? "" : folder + "/") + name] = files.back().second;
    }
    EXPECT_TRUE(image.addFiles(folder, files));
  }
  card.Image = image.bytes();
  return card;
}

TEST_F(HostileVolumeScanTest, OneFlippedBitInANameCostsNoOtherFile) {
  const NamedCard card = makeNamedCard();
  ASSERT_FALSE(card.Image.empty());
  struct Flip {
    const char* Name;
    const char* Entry;  // the 11 bytes of the short entry
    unsigned Byte;
    unsigned Bit;
  };
  const Flip flips[] = {
      {"LowerCaseInRoot", "PHOTO03 JPG", 0, 5},     // "pHOTO03"
      {"ControlByteInRoot", "PHOTO17 JPG", 1, 6},   // 0x08
      {"SpaceInsideName", "PHOTO20 JPG", 5, 4},     // "PHOTO 0"
      {"AsteriskInDcim", "PHOTO52 JPG", 6, 3},      // "PHOTO5*"
      {"LowerExtensionInDcim", "PHOTO50 JPG", 8, 5},  // first entry of the folder's first sector
      {"ControlByteInDcimChain", "PHOTO77 JPG", 2, 6},  // a later cluster of the chain
  };
  for (const Flip& flip : flips) {
    SCOPED_TRACE(flip.Name);
    auto damaged = std::make_shared<Bytes>(card.Image);
    const std::string entry = flip.Entry;
    const auto at = std::search(damaged->begin(), damaged->end(), entry.begin(), entry.end());
    ASSERT_NE(at, damaged->end());
    *(at + flip.Byte) ^= static_cast<std::uint8_t>(1u << flip.Bit);
    std::string flipped = entry.substr(0, 7);
    flipped.erase(flipped.find_last_not_of(' ') + 1);
    flipped += ".JPG";
    VX::Device* device = addDevice(damaged);
    for (const Level& level : kLevels) {
      SCOPED_TRACE(level.Name);
      std::map<std::string, Bytes> delivered = scanFiles(device, level, ErrorCodes::resOK);
      // The renamed file comes back with its data under whatever name the
      // flip gave it; every other one exactly as it was.
      std::map<std::string, Bytes> expected = card.Files;
      const std::string folder = std::string(flip.Name).find("Dcim") != std::string::npos ? "DCIM/" : "";
      const Bytes renamedData = expected.at(folder + flipped);
      expected.erase(folder + flipped);
      const auto renamed = std::find_if(delivered.begin(), delivered.end(), [&](const auto& f) {
        return expected.count(f.first) == 0 && f.second == renamedData;
      });
      EXPECT_NE(renamed, delivered.end()) << "the renamed file is lost";
      if (renamed != delivered.end()) delivered.erase(renamed);
      expectFiles(delivered, expected);
    }
  }
}

// mtools writes U+FEFF into a long name as it comes; a driver reads it back.
TEST_F(HostileVolumeScanTest, ByteOrderMarksInALongNameKeepTheFile) {
  const TestKit::ScopedEnv zone("TZ", "UTC");
  TestKit::FatImage image({16, 512, 1, 16384});
  const std::string marked = "\xEF\xBB\xBFholiday \xEF\xBB\xBF photo.jpg";
  std::map<std::string, Bytes> expected;
  std::vector<std::pair<std::string, Bytes>> files;
  for (const std::string& name : {std::string("before the mark.jpg"), marked, std::string("after the mark.jpg")}) {
    files.emplace_back(name, numbered(static_cast<unsigned>(files.size())));
    expected[name] = files.back().second;
  }
  ASSERT_TRUE(image.addFiles("", files));
  VX::Device* device = addDevice(std::make_shared<Bytes>(image.bytes()));
  for (const Level& level : kLevels) {
    SCOPED_TRACE(level.Name);
    expectFiles(scanFiles(device, level, ErrorCodes::resOK), expected);
  }
}

// ---------------------------------------------------------------------------
// A full destination: the writer's failure is an error event with its
// reason; the files written before stay whole.

TEST_F(HostileVolumeScanTest, AFullDestinationEndsTheScanWithItsReason) {
  const NamedCard card = makeNamedCard();
  ASSERT_FALSE(card.Image.empty());
  VX::Device* device = addDevice(std::make_shared<Bytes>(card.Image));
  for (const bool goOn : {false, true}) {
    SCOPED_TRACE(goOn ? "HandlerGoesOn" : "HandlerStops");
    RecordingHandler handler;
    handler.FDestinationRoom = std::make_shared<std::atomic<std::uint64_t>>(12000);
    handler.FGoOnAfterWriteFailure = goOn;
    ASSERT_EQ(FEngine.setScanMode(1), ErrorCodes::resOK);
    ASSERT_EQ(FEngine.setLayoutAnalysisLevel(1), ErrorCodes::resOK);
    ASSERT_EQ(FEngine.setVolumeAnalysisLevel(0), ErrorCodes::resOK);
    FEngine.setEventHandler(&handler);
    EXPECT_EQ(FEngine.scan(device), goOn ? ErrorCodes::resOK : ErrorCodes::resOutOfSpace);
    FEngine.setEventHandler(nullptr);
    EXPECT_EQ(handler.outstanding(), 0u);
    for (const std::string& v : handler.violations()) ADD_FAILURE() << v;
    const auto failures = handler.writeFailures();
    ASSERT_FALSE(failures.empty());
    for (const auto& [name, result] : failures) EXPECT_EQ(result, ErrorCodes::resOutOfSpace) << name;
    // Only the few files already queued when the disk filled are tried.
    if (!goOn) {
      EXPECT_LE(failures.size(), 5u);
    }
    const std::vector<RecoveredFile> completed = handler.completed();
    EXPECT_GE(completed.size(), 10u);
    for (const RecoveredFile& f : completed) EXPECT_TRUE(f.FBytes == card.Files.at(f.FPath + f.FName)) << f.FName;
    EXPECT_EQ(static_cast<int>(completed.size()) + handler.canceled(), handler.offered());
    if (goOn) {
      EXPECT_EQ(handler.offered(), static_cast<int>(card.Files.size()));
    }
  }
}

// ---------------------------------------------------------------------------
// Names no file may have on Linux are written under defused names, never
// skipped: "." and ".." (in exFAT a real folder may bear them), a NUL inside
// a name, a surrogate without its partner.

TEST_F(HostileVolumeScanTest, DotNamesAndBrokenUnicodeAreRenamedAndKept) {
  const std::string replacement = "\xEF\xBF\xBD";  // U+FFFD
  std::map<std::string, Bytes> exfatFiles;
  TestKit::TempDir dir;
  const std::string path = dir.file("names.img");
  ASSERT_TRUE(TestKit::formatExfat(path, 4096, "4K"));
  {
    TestKit::ExfatImage image(path);
    ASSERT_TRUE(image.ok());
    const std::uint32_t root = image.rootCluster();
    unsigned n = 0;
    auto add = [&](std::uint32_t folder, const std::string& name, const std::string& deliveredAs) {
      const Bytes data = numbered(n++);
      EXPECT_NE(image.addFile(folder, {name}, data), 0u) << deliveredAs;
      exfatFiles[deliveredAs] = data;
    };
    add(image.makeDirectory(root, {"."}), "a.jpg", "_/a.jpg");
    add(image.makeDirectory(root, {".."}), "b.jpg", "_./b.jpg");
    add(root, ".", "_");
    add(root, "..", "_.");
    add(root, std::string("ab\0cd.jpg", 9), "ab" + replacement + "cd.jpg");
    add(root, "x\xED\xA0\x80y.jpg", "x" + replacement + "y.jpg");    // a high surrogate alone
    add(root, "\xED\xB0\x80.jpg", replacement + ".jpg");              // a low one alone
  }
  // FAT keeps "." and ".." as folder entries; a long name may still say so.
  TestKit::FatImage fat({16, 512, 1, 16384});
  ASSERT_TRUE(fat.add("Dot-One.jpg", numbered(20)));
  ASSERT_TRUE(fat.add("Dot-Two.jpg", numbered(21)));
  Bytes fatImage = fat.bytes();
  TestKit::setLongName(fatImage, "Dot-One.jpg", u".");
  TestKit::setLongName(fatImage, "Dot-Two.jpg", u"..");
  const std::map<std::string, Bytes> fatFiles{{"_", numbered(20)}, {"_.", numbered(21)}};

  struct Card {
    const char* Name;
    std::shared_ptr<Bytes> Image;
    const std::map<std::string, Bytes>& Files;
  };
  for (const Card& card : {Card{"ExFAT", std::make_shared<Bytes>(TestKit::readFileBytes(path)), exfatFiles},
                           Card{"FAT16", std::make_shared<Bytes>(fatImage), fatFiles}}) {
    SCOPED_TRACE(card.Name);
    VX::Device* device = addDevice(card.Image);
    for (const Level& level : kLevels) {
      SCOPED_TRACE(level.Name);
      expectFiles(scanFiles(device, level, ErrorCodes::resOK), card.Files);
    }
  }
}

// ---------------------------------------------------------------------------
// Unreadable sectors: each costs itself only. The sectors around it in the
// same read are read one by one; a bad boot sector leaves its copy, a bad
// first FAT the second.

TEST_F(HostileVolumeScanTest, BadSectorsCostOnlyThemselves) {
  TestKit::FatImage image({32, 512, 1, 40000});
  std::map<std::string, Bytes> all;
  auto add = [&](const std::string& path, const std::string& from) {
    all[path] = sample(from);
    EXPECT_TRUE(image.add(path, all[path]));
  };
  add("ROOT1.JPG", "Canon.jpg");
  add("GAP.BIN", "FujiFilm.raf");
  add("AFTER.JPG", "Minolta.jpg");
  ASSERT_TRUE(image.remove("GAP.BIN"));  // SPLIT.CR3 fills its clusters, then goes on after AFTER.JPG
  all.erase("GAP.BIN");
  add("SPLIT.CR3", "CanonRaw.cr3");
  ASSERT_TRUE(image.makeDirectory("DCIM"));
  add("DCIM/IMG1.JPG", "Kodak.jpg");
  add("DCIM/IMG2.JPG", "NikonD70.jpg");
  const TestKit::FatGeometry g = TestKit::fsckFatGeometry(image.path());
  auto bytes = std::make_shared<Bytes>(image.bytes());
  const std::uint64_t sectors = bytes->size() / 512;
  const std::uint64_t root = g.DataByte / 512;  // cluster 2
  const std::uint64_t fat = g.FirstFatByte / 512;

  struct BadCase {
    const char* Name;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> Bad;  // sectors [begin, end)
    Level Scan;
    std::vector<std::string> Lost;  // and DCIM/ files come back without their folder's name
  };
  std::vector<std::pair<std::uint64_t, std::uint64_t>> freeSpace;
  for (unsigned i = 0; i < 20; ++i) freeSpace.push_back({sectors - 4000 + 160 * i, sectors - 4000 + 160 * i + 8});
  const BadCase cases[] = {
      {"TwentyRangesInFreeSpace", freeSpace, kLevels[1], {}},
      {"BootSector", {{0, 1}}, kLevels[0], {}},
      {"FirstFat", {{fat, fat + 64}}, kLevels[0], {}},
      {"RootFolder", {{root, root + 1}}, kLevels[1], {"ROOT1.JPG", "AFTER.JPG", "SPLIT.CR3"}},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.Name);
    VX::Device* device = addDevice(bytes);
    for (const auto& [begin, end] : c.Bad) faults(FFakes.size() - 1).add(begin, end, ErrorCodes::resIOError);
    RecordingHandler handler;
    ASSERT_EQ(FEngine.setScanMode(1), ErrorCodes::resOK);
    ASSERT_EQ(FEngine.setLayoutAnalysisLevel(c.Scan.Layout), ErrorCodes::resOK);
    ASSERT_EQ(FEngine.setVolumeAnalysisLevel(c.Scan.Volume), ErrorCodes::resOK);
    FEngine.setEventHandler(&handler);
    EXPECT_EQ(FEngine.scan(device), ErrorCodes::resOK);
    FEngine.setEventHandler(nullptr);
    EXPECT_EQ(handler.outstanding(), 0u);
    // Every file that does not lie behind a bad sector, byte for byte (by
    // content: a folder whose entry is lost comes back detached).
    std::multiset<Bytes> delivered;
    for (const RecoveredFile& f : handler.completed()) delivered.insert(f.FBytes);
    for (const auto& [path, data] : all) {
      const bool lost = std::find(c.Lost.begin(), c.Lost.end(), path) != c.Lost.end();
      EXPECT_EQ(delivered.count(data), lost ? 0u : 1u) << path;
    }
    // The bad sectors are told, and nothing else.
    const auto defects = handler.defects();
    EXPECT_FALSE(defects.empty());
    for (const auto& [first, count] : defects) {
      const bool inside = std::any_of(c.Bad.begin(), c.Bad.end(), [&first = first, &count = count](const auto& bad) {
        return first >= bad.first && first + count <= bad.second;
      });
      EXPECT_TRUE(inside) << "blocks " << first << "+" << count;
    }
  }
}

// ---------------------------------------------------------------------------
// Runaway output: entries that name one file's data many times over, or far
// more data than there is.

TEST_F(HostileVolumeScanTest, EntriesSharingOneFilesDataGiveOneFile) {
  TestKit::TempDir dir;
  const std::string path = dir.file("crosslinked.img");
  ASSERT_TRUE(TestKit::formatExfat(path, 8192, "4K"));
  const Bytes data = sample("Canon.jpg");
  {
    TestKit::ExfatImage image(path);
    ASSERT_TRUE(image.ok());
    ASSERT_NE(image.addFile(image.rootCluster(), {"ORIGINAL.JPG"}, data), 0u);
    ASSERT_NE(image.makeDirectory(image.rootCluster(), {"MANY"}, 16), 0u);
  }
  const TestKit::ExfatGeometry g = TestKit::dumpExfatGeometry(path);
  Bytes bytes = TestKit::readFileBytes(path);
  auto utf16 = [](const std::string& ascii) {
    Bytes units;
    for (char c : ascii) units.insert(units.end(), {static_cast<std::uint8_t>(c), 0});
    return units;
  };
  const Bytes originalName = utf16("ORIGINAL.JPG");
  const Bytes manyName = utf16("MANY");
  const auto original = std::search(bytes.begin(), bytes.end(), originalName.begin(), originalName.end());
  const auto many = std::search(bytes.begin(), bytes.end(), manyName.begin(), manyName.end());
  ASSERT_TRUE(original != bytes.end() && many != bytes.end());
  const Bytes set(original - 2 - 64, original - 2 + 32);  // file, stream and name entries
  ASSERT_EQ(set[0], 0x85);
  const std::size_t manyStream = static_cast<std::size_t>(many - bytes.begin()) - 2 - 32;
  const std::uint32_t manyCluster = bytes[manyStream + 20] | bytes[manyStream + 21] << 8 |
                                    bytes[manyStream + 22] << 16 | static_cast<std::uint32_t>(bytes[manyStream + 23]) << 24;
  const std::uint64_t folder = (std::uint64_t{g.HeapOffset} << g.SectorBits) +
                               (std::uint64_t{manyCluster - 2} << (g.SectorBits + g.ClusterBits));
  // 600 more entry sets in MANY, each naming ORIGINAL.JPG's clusters.
  for (unsigned k = 0; k < 600; ++k) {
    Bytes copy = set;
    copy[64 + 2] = static_cast<std::uint8_t>('A' + k % 26);
    copy[64 + 4] = static_cast<std::uint8_t>('A' + k / 26);
    std::copy(copy.begin(), copy.end(), bytes.begin() + static_cast<std::ptrdiff_t>(folder + 96ull * k));
  }
  VX::Device* device = addDevice(std::make_shared<Bytes>(bytes));
  for (const Level& level : kLevels) {
    SCOPED_TRACE(level.Name);
    // Written once; every other name listed as the same data.
    std::vector<RecoveredFile> listed;
    expectFiles(scanFiles(device, level, ErrorCodes::resOK, &listed), {{"ORIGINAL.JPG", data}});
    std::set<std::string> names;
    for (const RecoveredFile& f : listed) {
      EXPECT_EQ(f.FRelation, VX::relSameData) << f.FName;
      EXPECT_EQ(f.FRelatedName, "ORIGINAL.JPG") << f.FName;
      EXPECT_EQ(f.FPath, "MANY/");
      names.insert(f.FName);
    }
    EXPECT_EQ(names.size(), 600u);
  }
}

// A file renamed or moved by a tool that writes a new entry leaves the old
// one behind, deleted but naming the same clusters: the live entry is the
// one written, also where the walk meets the deleted one first.
TEST_F(HostileVolumeScanTest, ALiveEntryWinsOverADeletedOneNamingTheSameData) {
  TestKit::FatImage image({16, 512, 1, 16384});
  const Bytes data = sample("Canon.jpg");
  ASSERT_TRUE(image.add("FIRST.JPG", numbered(1)));
  ASSERT_TRUE(image.add("LIVE.JPG", data));
  Bytes bytes = image.bytes();
  const auto entryOf = [&bytes](const std::string& name) {
    return std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
  };
  const auto first = entryOf("FIRST   JPG");
  const auto live = entryOf("LIVE    JPG");
  ASSERT_TRUE(first < live && live != bytes.end());
  std::copy(live, live + 32, first);
  *first = 0xE5;
  VX::Device* device = addDevice(std::make_shared<Bytes>(bytes));
  for (const Level& level : kLevels) {
    SCOPED_TRACE(level.Name);
    RecordingHandler handler;
    ASSERT_EQ(FEngine.setScanMode(1), ErrorCodes::resOK);
    ASSERT_EQ(FEngine.setLayoutAnalysisLevel(level.Layout), ErrorCodes::resOK);
    ASSERT_EQ(FEngine.setVolumeAnalysisLevel(level.Volume), ErrorCodes::resOK);
    FEngine.setEventHandler(&handler);
    EXPECT_EQ(FEngine.scan(device), ErrorCodes::resOK);
    FEngine.setEventHandler(nullptr);
    const std::vector<RecoveredFile> files = handler.completed();
    ASSERT_EQ(files.size(), 2u);
    const bool liveFirst = !files[0].FListedOnly;
    const RecoveredFile& live = files[liveFirst ? 0 : 1];
    const RecoveredFile& old = files[liveFirst ? 1 : 0];
    EXPECT_EQ(live.FName, "LIVE.JPG");
    EXPECT_FALSE(live.FDeleted);
    EXPECT_TRUE(live.FBytes == data);
    // The old entry is listed, as a name of the same data.
    EXPECT_TRUE(old.FListedOnly);
    EXPECT_TRUE(old.FDeleted);
    EXPECT_EQ(old.FRelation, VX::relSameData);
    EXPECT_EQ(old.FRelatedName, "LIVE.JPG");
  }
}

TEST_F(HostileVolumeScanTest, SizeFieldsOfFourGibibytesWriteNoMoreThanThereIs) {
  TestKit::FatImage image({16, 512, 1, 16384});
  const Bytes live = sample("Canon.jpg");
  ASSERT_TRUE(image.add("LIVE.JPG", live));
  std::vector<std::pair<std::string, Bytes>> doomed;
  for (unsigned i = 0; i < 20; ++i) doomed.emplace_back("GONE" + std::to_string(i) + ".BIN", numbered(i));
  ASSERT_TRUE(image.addFiles("", doomed));
  for (const auto& [name, data] : doomed) ASSERT_TRUE(image.remove(name));
  auto bytes = std::make_shared<Bytes>(image.bytes());
  // Every entry of the root claims 4 GiB: the live one keeps its chain; the
  // deleted ones (no chain left) would each run to the end of the heap.
  const TestKit::FatGeometry g = TestKit::fsckFatGeometry(image.path());
  unsigned patched = 0;
  for (std::uint64_t at = g.RootDirByte; at < g.RootDirByte + 32ull * g.RootEntries; at += 32) {
    const std::uint8_t first = (*bytes)[at];
    if (first == 0 || (*bytes)[at + 11] == 0x0F || ((*bytes)[at + 11] & 0x18) != 0) continue;
    for (unsigned b = 0; b < 4; ++b) (*bytes)[at + 28 + b] = 0xFF;
    ++patched;
  }
  ASSERT_EQ(patched, 21u);
  VX::Device* device = addDevice(bytes);
  RecordingHandler handler;
  ASSERT_EQ(FEngine.setScanMode(1), ErrorCodes::resOK);
  ASSERT_EQ(FEngine.setLayoutAnalysisLevel(1), ErrorCodes::resOK);
  ASSERT_EQ(FEngine.setVolumeAnalysisLevel(0), ErrorCodes::resOK);
  FEngine.setEventHandler(&handler);
  EXPECT_EQ(FEngine.scan(device), ErrorCodes::resOK);
  FEngine.setEventHandler(nullptr);
  std::uint64_t written = 0;
  bool liveFound = false;
  for (const RecoveredFile& f : handler.completed()) {
    written += f.FBytes.size();
    if (f.FName != "LIVE.JPG") continue;
    liveFound = true;
    // Its chain's whole clusters, as a reader following the chain gets them.
    EXPECT_EQ(f.FBytes.size(), (live.size() + g.BytesPerCluster - 1) / g.BytesPerCluster * g.BytesPerCluster);
    EXPECT_TRUE(std::equal(live.begin(), live.end(), f.FBytes.begin()));
  }
  EXPECT_TRUE(liveFound);
  EXPECT_LE(written, 4 * bytes->size() + (64u << 20));
}

// The small volumes kept as fuzz seeds (tools/fixtures/
// make-hostile-volume-fixtures.sh) give every file at every level.
TEST_F(HostileVolumeScanTest, TheSeedVolumesComeBackWhole) {
  const TestKit::ScopedEnv zone("TZ", "UTC");
  auto head = [](const std::string& from, std::size_t length) {
    Bytes data = sample(from);
    data.resize(length);
    return data;
  };
  std::map<std::string, Bytes> badEntry;
  for (unsigned i = 0; i < 20; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%cHOTO%02u.JPG", i == 7 ? 'p' : 'P', i);
    badEntry[name] = head("Google.jpg", 300 + 37 * i);
  }
  badEntry["holiday \xEF\xBB\xBF photo.jpg"] = head("Kodak.jpg", 900);
  const std::pair<const char*, std::map<std::string, Bytes>> volumes[] = {
      {"volumes/deep-tree.img", {{TestKit::deepTreePath(80) + "DEEP.BIN", head("Canon.jpg", 700)}}},
      {"volumes/bad-entry.img", badEntry},
  };
  for (const auto& [name, files] : volumes) {
    SCOPED_TRACE(name);
    VX::Device* device = addDevice(std::make_shared<Bytes>(TestKit::readFileBytes(TestKit::fixturePath(name))));
    for (const Level& level : kLevels) {
      SCOPED_TRACE(level.Name);
      expectFiles(scanFiles(device, level, ErrorCodes::resOK), files);
    }
  }
}

}  // namespace

}  // namespace HostileVolumeScanTestFile
