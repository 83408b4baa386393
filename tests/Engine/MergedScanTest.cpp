// The merged scan over memory cards built at test time, as a camera and its
// user leave them (FAT32 by mkfs.vfat and mtools, exFAT by mkfs.exfat and
// the test kit's driver): real photos, shots deleted, ffmpeg's movies
// written into the holes (so the file system stores them in pieces around
// the photos kept), one of them deleted again. The engine scans the image
// file as the application will: merged scan, layout and volume levels 1,
// reassembly on at the card's cluster size. Every live file and every
// deleted file that still holds its bytes comes out once, byte for byte,
// under its name and folder; the deleted photos written over are flagged;
// nothing else is named; the image is not written to. The same with the
// boot sector zeroed (the layout analysis finds the backup).

#include "Engine/Device.h"
#include "Engine/FileTypeFunctions.h"
#include "Engine/Korvex.h"
#include "Engine/TypeFamily.h"
#include "Support/RecordingHandler.h"
#include "TestKit/CardHistory.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace MergedScanTestFile {

namespace {

using Bytes = std::vector<std::uint8_t>;
using TestKit::CardHistory;

Bytes sample(const std::string& name) { return TestKit::readFileBytes(TestKit::samplePath(name)); }
Bytes fixture(const std::string& name) { return TestKit::readFileBytes(TestKit::fixturePath(name)); }

const std::string kCamera = "DCIM/100CAMRA/";
// The movies' folder: new entries would take the deleted photos' slots in
// theirs (mtools reuses them), and a deleted entry written over has no name
// left to find.
const std::string kMovies = "DCIM/101CAMRA/";

// The card's history. Photos one after another; four of them deleted in the
// camera (holes of 26, 69, 10 and 46 KB); a movie written into the holes
// (the first hole and part of the second: live, in two pieces), a second one
// into the rest (three pieces around two photos kept), then deleted; the
// deleted photos of the holes are overwritten, the ones behind stay whole.
void shoot(CardHistory& card) {
  card.makeFolder("DCIM");
  card.makeFolder("DCIM/100CAMRA");
  card.makeFolder("DCIM/101CAMRA");
  card.makeFolder("MISC");
  card.write(kCamera, "IMG_0001.JPG", sample("Google.jpg"));
  card.write(kCamera, "IMG_0002.JPG", sample("ExifTool.jpg"));
  card.write(kCamera, "IMG_0003.JPG", sample("Minolta.jpg"));
  card.write(kCamera, "IMG_0004.JPG", fixture("defrag/plasma-restart.jpg"));
  card.write(kCamera, "IMG_0005.JPG", sample("XMP.jpg"));
  card.write(kCamera, "IMG_0006.JPG", sample("IPTC.jpg"));
  card.write(kCamera, "IMG_0007.JPG", sample("Canon1DmkIII.jpg"));
  card.write(kCamera, "IMG_0008.JPG", fixture("defrag/gradient.jpg"));
  card.write(kCamera, "IMG_0009.JPG", sample("Olympus2.jpg"));
  card.write(kCamera, "IMG_0010.JPG", fixture("defrag/plasma.jpg"));
  card.write(kCamera, "IMG_0011.JPG", sample("OlympusE1.jpg"));
  const std::string notes = "Holiday 2024: beach, old town, the boat trip.\n";
  card.write("", "NOTES.TXT", Bytes(notes.begin(), notes.end()));
  const std::string readme = "Camera firmware 1.2\n";
  card.write("MISC/", "README.TXT", Bytes(readme.begin(), readme.end()));
  for (const char* shot : {"IMG_0002.JPG", "IMG_0004.JPG", "IMG_0006.JPG", "IMG_0008.JPG", "IMG_0011.JPG"})
    card.remove(kCamera, shot);
  card.remove("", "NOTES.TXT");
  card.write(kMovies, "MVI_0012.MOV", fixture("quicktime/gaps-mjpeg.mov"), true);
  card.write(kMovies, "MVI_0013.MP4", fixture("quicktime/gaps-avc.mp4"), true);
  card.remove(kMovies, "MVI_0013.MP4");
}

struct Scanned {
  std::vector<EngineTest::RecoveredFile> FFiles;
  std::vector<std::string> FViolations;
};

// The scan as the application runs it on an image file.
void scanMerged(const std::string& path, Scanned& out, bool deletedOnly = false) {
  VX::Korvex engine;
  ASSERT_EQ(engine.addVirtualDevice(path.c_str(), 512, 0, 0), ErrorCodes::resOK);
  ASSERT_EQ(engine.refreshDevices(), ErrorCodes::resOK);
  VX::Device* device = engine.findVirtualDevice(path.c_str());
  ASSERT_NE(device, nullptr);
  ASSERT_EQ(engine.setMergedScan(true), ErrorCodes::resOK);
  ASSERT_EQ(engine.setLayoutAnalysisLevel(1), ErrorCodes::resOK);
  ASSERT_EQ(engine.setVolumeAnalysisLevel(1), ErrorCodes::resOK);
  engine.setFragmentedEnabled(true);
  ASSERT_EQ(engine.setDeletedFilesOnly(deletedOnly), ErrorCodes::resOK);
  EngineTest::RecordingHandler handler;
  engine.setEventHandler(&handler);
  ASSERT_EQ(engine.scan(device), ErrorCodes::resOK);
  engine.setEventHandler(nullptr);
  EXPECT_EQ(handler.outstanding(), 0u);
  out.FFiles = handler.completed();
  out.FViolations = handler.violations();
}

// The name a deleted entry keeps: FAT marks an 8.3 name deleted in its
// first byte.
std::string nameAfterDeletion(const CardHistory::File& file, bool fat) {
  return file.Deleted && fat ? "?" + file.Name.substr(1) : file.Name;
}

void expectCard(const CardHistory& card, const Scanned& scanned, bool fat, const std::string& label) {
  for (const std::string& v : scanned.FViolations) ADD_FAILURE() << v;
  std::map<std::string, std::vector<const EngineTest::RecoveredFile*>> named;
  for (const EngineTest::RecoveredFile& f : scanned.FFiles)
    if (f.FNamed) named[f.FPath + f.FName].push_back(&f);

  unsigned intactDeleted = 0;
  unsigned overwritten = 0;
  unsigned split = 0;
  for (const CardHistory::File& file : card.files()) {
    const std::string path = file.Folder + nameAfterDeletion(file, fat);
    SCOPED_TRACE(path);
    const auto it = named.find(path);
    ASSERT_NE(it, named.end()) << "not named; named are:" << [&] {
      std::string list;
      for (const auto& [name, files] : named) list += " " + name;
      return list;
    }();
    ASSERT_EQ(it->second.size(), 1u) << "named twice";
    const EngineTest::RecoveredFile& found = *it->second.front();
    EXPECT_EQ(found.FVolumeLabel, label);
    EXPECT_EQ(found.FVolumeIndex, 1u);
    const bool intact = card.intact(file);
    if (!file.Deleted) {
      EXPECT_EQ(found.FState, VX::rsLive);
      EXPECT_TRUE(found.FBytes == file.Data) << "not byte-exact";
      if (file.Clusters.size() > 1) ++split;
    } else if (intact) {
      ++intactDeleted;
      EXPECT_EQ(found.FState, VX::rsDeleted);
      EXPECT_TRUE(found.FBytes == file.Data) << "not byte-exact";
    } else {
      ++overwritten;
      EXPECT_EQ(found.FState, VX::rsOverwritten);
    }
    // The content's type for what the content scan recognized: photos and
    // movies, not the notes.
    if (found.FState != VX::rsOverwritten) {
      const bool media = VX::nameExtension(file.Name) != "txt";
      EXPECT_EQ(found.FContent, media);
      if (media) {
        EXPECT_EQ(VX::fileTypeFamily(found.FType), VX::typeFamily(VX::nameExtension(file.Name)))
            << VX::fileTypeName(found.FType);
      }
    }
  }
  // What the history was meant to give.
  EXPECT_EQ(split, 1u) << "the live movie in pieces";
  EXPECT_EQ(intactDeleted, 3u) << "a photo, the notes and the movie in pieces";
  EXPECT_EQ(overwritten, 4u) << "the photos of the holes";
  EXPECT_EQ(named.size(), card.files().size()) << "named files the card does not hold";

  // Nothing comes out twice: no payload of the card's files among the
  // carved ones either.
  for (const CardHistory::File& file : card.files()) {
    const auto copies = std::count_if(scanned.FFiles.begin(), scanned.FFiles.end(),
                                      [&](const EngineTest::RecoveredFile& f) { return f.FBytes == file.Data; });
    if (file.Deleted && !card.intact(file)) continue;
    EXPECT_EQ(copies, 1) << file.Folder << file.Name;
  }
}

struct CardCase {
  const char* FName;
  bool FFat;
  bool FBootZeroed;
};

class MergedScanTest : public ::testing::TestWithParam<CardCase> {};

TEST_P(MergedScanTest, EveryFileOnceUnderItsNameAndTheOverwrittenFlagged) {
  const CardCase& c = GetParam();
  // FAT32 in clusters of 512 bytes (the smallest FAT32 mkfs.vfat makes),
  // exFAT in 4 KiB.
  const std::unique_ptr<CardHistory> card =
      c.FFat ? CardHistory::fat32(260 * 1024, 8) : CardHistory::exfat(16 * 1024, "4K", "HOLIDAY");
  ASSERT_NO_FATAL_FAILURE(shoot(*card));
  if (c.FBootZeroed) {
    // The first sector only: FAT32 keeps a copy at sector 6, exFAT at 12.
    TestKit::patchFile(card->path(), 0, Bytes(512, 0));
  }
  const std::uint64_t before = card->digest();

  Scanned scanned;
  ASSERT_NO_FATAL_FAILURE(scanMerged(card->path(), scanned));
  expectCard(*card, scanned, c.FFat, c.FFat ? "VX5TEST" : "HOLIDAY");
  EXPECT_EQ(card->digest(), before) << "the scanned image was written to";
}

// Deleted files only: of the named files, the live ones are left out, the
// deleted ones come as the whole scan gives them.
TEST(MergedScan, DeletedFilesOnlyLeavesTheLiveFilesOut) {
  const std::unique_ptr<CardHistory> card = CardHistory::fat32(260 * 1024, 8);
  ASSERT_NO_FATAL_FAILURE(shoot(*card));
  Scanned all;
  ASSERT_NO_FATAL_FAILURE(scanMerged(card->path(), all));
  Scanned deleted;
  ASSERT_NO_FATAL_FAILURE(scanMerged(card->path(), deleted, true));
  for (const std::string& v : deleted.FViolations) ADD_FAILURE() << v;
  std::map<std::string, VX::ERecoveredState> expected;
  for (const EngineTest::RecoveredFile& f : all.FFiles)
    if (f.FNamed && f.FState != VX::rsLive) expected[f.FPath + f.FName] = f.FState;
  std::map<std::string, VX::ERecoveredState> named;
  for (const EngineTest::RecoveredFile& f : deleted.FFiles)
    if (f.FNamed) named[f.FPath + f.FName] = f.FState;
  EXPECT_EQ(named, expected);
  EXPECT_EQ(expected.size(), 7u) << "three intact deleted files, four overwritten";
}

INSTANTIATE_TEST_SUITE_P(Cards, MergedScanTest,
                         ::testing::Values(CardCase{"Fat32", true, false}, CardCase{"Fat32BootZeroed", true, true},
                                           CardCase{"Exfat", false, false},
                                           CardCase{"ExfatBootZeroed", false, true}),
                         [](const auto& info) { return std::string(info.param.FName); });

}  // namespace

}  // namespace MergedScanTestFile
