// The wizard's scan over a FAT32 camera card with a history, as the Scan
// page drives it with the shipped OEM file (the file-system part on): every
// live file and every deleted file that still holds its bytes is found once,
// under its name and folder; the deleted photos written over are flagged,
// listed without a work file and never ticked; the card is not written to.

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Support/ControllerMachine.h"
#include "TestKit/CardHistory.h"
#include "TestKit/Fixtures.h"

namespace MergedCardScanTestFile {

namespace {

using Bytes = std::vector<std::uint8_t>;
using TestKit::CardHistory;
using VXAppTest::Machine;

Bytes sample(const std::string& name) { return TestKit::readFileBytes(TestKit::samplePath(name)); }
Bytes fixture(const std::string& name) { return TestKit::readFileBytes(TestKit::fixturePath(name)); }

const std::string kCamera = "DCIM/100CAMRA/";
const std::string kMovies = "DCIM/101CAMRA/";

// Photos one after another; three deleted in the camera; a movie written
// into the holes (live, in pieces around the photos kept), a second one
// into the rest of them and behind, deleted again; the notes deleted.
void shoot(CardHistory& card) {
  card.makeFolder("DCIM");
  card.makeFolder("DCIM/100CAMRA");
  card.makeFolder("DCIM/101CAMRA");
  card.write(kCamera, "IMG_0001.JPG", sample("Google.jpg"));
  card.write(kCamera, "IMG_0002.JPG", sample("ExifTool.jpg"));
  card.write(kCamera, "IMG_0003.JPG", sample("Minolta.jpg"));
  card.write(kCamera, "IMG_0004.JPG", fixture("defrag/plasma-restart.jpg"));
  card.write(kCamera, "IMG_0005.JPG", sample("XMP.jpg"));
  card.write(kCamera, "IMG_0006.JPG", fixture("defrag/gradient.jpg"));
  card.write(kCamera, "IMG_0007.JPG", sample("Olympus2.jpg"));
  const std::string notes = "Holiday 2024: beach, old town, the boat trip.\n";
  card.write("", "NOTES.TXT", Bytes(notes.begin(), notes.end()));
  for (const char* shot : {"IMG_0002.JPG", "IMG_0004.JPG", "IMG_0006.JPG"}) card.remove(kCamera, shot);
  card.remove("", "NOTES.TXT");
  card.write(kMovies, "MVI_0008.MOV", fixture("quicktime/gaps-mjpeg.mov"), true);
  card.write(kMovies, "MVI_0009.MP4", fixture("quicktime/gaps-avc.mp4"), true);
  card.remove(kMovies, "MVI_0009.MP4");
}

TEST(MergedCardScanTest, TheScanPageFindsEveryFileOnceUnderItsNameAndLeavesTheCardAlone) {
  const std::unique_ptr<CardHistory> card = CardHistory::fat32(260 * 1024, 8);
  ASSERT_NO_FATAL_FAILURE(shoot(*card));
  const std::uint64_t before = card->digest();

  Machine m;
  auto& c = *m.controller;
  ASSERT_TRUE(c.isFileSystemScanEnabled()) << "the shipped OEM file starts with the file systems on";
  ASSERT_NE(c.addImageFileDevice(card->path()), nullptr);
  c.setSelectedDevice(card->path());
  // What the Scan page does when it opens.
  c.setScanMode(VXApp::smContentOverlapping);
  c.applyFileTypeSelection();
  c.startScan();
  ASSERT_TRUE(m.pumpUntil([&] { return !c.isBusy(); }));
  VXApp::ScanResult& result = *c.scanResult();
  EXPECT_EQ(result.errorCode(), ErrorCodes::resOK);

  std::multimap<Bytes, const VXApp::ScanResultItem*> found;
  std::size_t overwritten = 0;
  for (std::size_t i = 0; i < result.count(); ++i) {
    VXApp::ScanResultItem* item = result.item(i);
    if (item->recoveredState() == VX::rsOverwritten) {
      // Listed, never copied: no work file, and it cannot be ticked.
      ++overwritten;
      EXPECT_EQ(item->recoveryState(), VXApp::irsListed) << item->originalName();
      EXPECT_FALSE(item->holdsWorkFile());
      EXPECT_FALSE(item->keep()) << item->originalName() << " is no good file";
      EXPECT_FALSE(item->setKeep(true));
      EXPECT_FALSE(item->keep());
      continue;
    }
    ASSERT_EQ(item->recoveryState(), VXApp::irsRecovered) << item->targetFileName();
    EXPECT_TRUE(item->keep());
    found.emplace(VXAppTest::itemBytes(*item), item);
  }
  std::size_t deleted = 0;
  std::size_t writtenOver = 0;
  for (const CardHistory::File& file : card->files()) {
    SCOPED_TRACE(file.Folder + file.Name);
    if (file.Deleted && !card->intact(file)) {
      ++writtenOver;
      continue;
    }
    ASSERT_EQ(found.count(file.Data), 1u) << "not found once, byte for byte";
    const VXApp::ScanResultItem& item = *found.find(file.Data)->second;
    EXPECT_TRUE(item.isNamed());
    // A deleted short name lost its first letter on the card; the target
    // name gets it back for a camera's photos and keeps the "?" elsewhere.
    EXPECT_EQ(item.originalName(), file.Deleted ? "?" + file.Name.substr(1) : file.Name);
    const bool lostLetter = file.Deleted && file.Name.rfind("IMG_", 0) != 0;
    EXPECT_EQ(item.targetFileName(), lostLetter ? "?" + file.Name.substr(1) : file.Name);
    EXPECT_EQ(item.originalPath(), file.Folder);
    EXPECT_EQ(item.volumeLabel(), "VX5TEST");
    EXPECT_EQ(item.recoveredState(), file.Deleted ? VX::rsDeleted : VX::rsLive);
    if (file.Deleted) ++deleted;
    if (file.Name.rfind("MVI_", 0) == 0) {
      EXPECT_GT(file.Clusters.size(), 1u) << "the movie is not in pieces";
    }
  }
  // Flagged: the deleted photos whose clusters the movies took.
  EXPECT_EQ(overwritten, writtenOver);
  // What the history was meant to give: the deleted movie in pieces and the
  // notes whole, the photos of the holes written over.
  EXPECT_EQ(deleted, 2u);
  EXPECT_EQ(writtenOver, 3u);
  EXPECT_EQ(card->digest(), before) << "the scanned card was written to";
}

}  // namespace

}  // namespace MergedCardScanTestFile
