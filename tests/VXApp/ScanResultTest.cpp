#include "VXApp/ScanResult.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Foundation/RandomAccessStream.h"

#include "Engine/Korvex.h"
#include "Foundation/ErrorCodes.h"
#include "TestKit/FatImage.h"
#include "TestKit/Fixtures.h"
#include "TestKit/ScopedEnv.h"
#include "TestKit/TempDir.h"
#include "TestKit/WorkFiles.h"
#include "VXApp/ScanResultItem.h"
#include "VXApp/ScanResultKit.h"
#include "Recovery/ScanThread.h"
#include "Recovery/WorkDirectories.h"

namespace ScanResultTestFile {

namespace {

using VXApp::ScanResult;
using VXApp::ScanResultItem;
using VXAppTests::ScanResultHarness;

TEST(ScanResultCapacityTest, SmallBudgetsAreRaisedWithoutWrapping) {
  struct Case {
    const char* what;
    bool thumbnail;
    std::uint32_t megabytes, width, height;
    std::uint32_t expected;
  };
  const std::uint32_t most = std::numeric_limits<std::uint32_t>::max();
  const Case cases[] = {
      // 30 thumbnails of 76,800 bytes need 2,304,000: room for 40 is 2 MiB.
      {"thumbnails, 1 MiB at 160 x 120", true, 1, 160, 120, 2},
      {"thumbnails, 3 MiB hold 30", true, 3, 160, 120, 3},
      {"previews, 0 MiB at 1024 x 768", false, 0, 1024, 768, 24},
      {"previews, 16 MiB hold 5", false, 16, 1024, 768, 16},
      // 32-bit arithmetic would wrap 65536 x 65536 x 4 x 30 to 0 and keep 1 MiB.
      {"thumbnails, 65536 x 65536", true, 1, 65536, 65536, 655360},
      {"previews, 65536 x 65536", false, 64, 65536, 65536, 131072},
      {"thumbnails, largest sizes", true, 0, most, most, most},
      {"no size at all keeps the budget", true, 5, 0, 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::uint32_t capacity = c.thumbnail ? ScanResult::thumbnailCacheCapacity(c.megabytes, c.width, c.height)
                                               : ScanResult::previewCacheCapacity(c.megabytes, c.width, c.height);
    EXPECT_EQ(capacity, c.expected);
  }
  // The cache's own minimum of 4 MiB applies after the raise: 4 MiB hold 54.
  ScanResult result(1, 160, 120, 0, 1024, 768, "/nonexistent/VazArad");
  EXPECT_EQ(result.thumbnailCacheMaxImages(), 54u);
}

TEST(ScanResultTest, NumbersAndNamesAreKeptPerResult) {
  ScanResultHarness h;
  ScanResult& result = *h.FResult;
  EXPECT_EQ(result.getNextFileIndex("File", "jpg"), 1);
  EXPECT_EQ(result.getNextFileIndex("File", "jpg"), 2);
  EXPECT_EQ(result.getNextFileIndex("File", "png"), 1);
  EXPECT_EQ(result.getNextFileIndex("File;jpg", ""), 1) << "base and extension are kept apart";
  ScanResultItem* item = h.foundInFileSystem("File001.jpg");
  EXPECT_TRUE(result.isTargetNameUsed("FILE001.JPG"));
  EXPECT_EQ(result.keptCount(), 1u);
  ASSERT_TRUE(item->setKeep(false));
  EXPECT_EQ(result.keptCount(), 0u);
  result.clear();
  EXPECT_FALSE(result.isTargetNameUsed("FILE001.JPG"));
  EXPECT_EQ(result.getNextFileIndex("File", "jpg"), 1);
}

// A named file of the merged scan keeps what the file system and the
// content scan told of it; one whose clusters hold other data now starts
// unticked.
TEST(ScanResultTest, NamedFilesKeepTheirVolumeStateAndRuns) {
  ScanResultHarness h;
  const std::vector<std::uint8_t> bytes(700, 0x5A);
  ScanResultItem* live = h.foundNamed("IMG_0001.JPG", VX::rsLive, FileInf::ftExifJPEG, bytes);
  ScanResultItem* overwritten = h.foundNamed("?MG_0002.JPG", VX::rsOverwritten, FileInf::ftUnknown, bytes);
  ASSERT_NE(live, nullptr);
  ASSERT_NE(overwritten, nullptr);
  EXPECT_TRUE(live->isNamed());
  EXPECT_EQ(live->originalName(), "IMG_0001.JPG");
  EXPECT_EQ(live->targetFileName(), "IMG_0001.JPG");
  EXPECT_EQ(live->originalPath(), "DCIM/100CANON/");
  EXPECT_EQ(live->volumeLabel(), "HOLIDAY");
  EXPECT_EQ(live->volumeIndex(), 1u);
  EXPECT_EQ(live->recoveredState(), VX::rsLive);
  EXPECT_FALSE(live->originalDeleted());
  EXPECT_EQ(live->fileType(), FileInf::ftExifJPEG);
  EXPECT_TRUE(live->contentRecovered());
  EXPECT_TRUE(live->keep());
  EXPECT_EQ(live->byteRuns(), (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{1048576, 700}}));
  EXPECT_EQ(overwritten->recoveredState(), VX::rsOverwritten);
  EXPECT_TRUE(overwritten->originalDeleted());
  EXPECT_FALSE(overwritten->keep());
  EXPECT_FALSE(overwritten->contentRecovered());
  EXPECT_EQ(h.FResult->keptCount(), 1u);
  // Files of one folder hold one copy of what they have in common.
  EXPECT_EQ(&live->originalPath(), &overwritten->originalPath());
  EXPECT_EQ(&live->volumeLabel(), &overwritten->volumeLabel());
  EXPECT_EQ(&live->nameScope(), &overwritten->nameScope());
}

TEST(ScanResultTest, PlaceholdersAreFittedToTheThumbnailSize) {
  ScanResultHarness h;  // thumbnails 160 x 120
  Image::Picture small(100, 50);
  std::fill(small.row(0), small.row(0) + small.rowBytes(), 200);
  const Image::Picture fitted = h.FResult->fitToThumbnailSize(small);
  ASSERT_EQ(fitted.width(), 160u);
  ASSERT_EQ(fitted.height(), 120u);
  // Offsets (160 - 100) / 2 = 30 and (120 - 50) / 2 = 35.
  EXPECT_EQ(fitted.row(35)[30 * 4], 200);
  EXPECT_EQ(fitted.row(35)[29 * 4], 0);
  EXPECT_EQ(fitted.row(35)[130 * 4], 0);
  EXPECT_EQ(fitted.row(34)[30 * 4], 0);
  h.FResult->setPreviewFailedBitmap(4, small);
  EXPECT_EQ(h.FResult->getPreviewFailedBitmap(4), fitted);
  EXPECT_TRUE(h.FResult->getPreviewFailedBitmap(7).isNull());
  Image::Picture exact(160, 120);
  EXPECT_EQ(h.FResult->fitToThumbnailSize(exact), exact);
}

constexpr std::uint64_t GiB = 1073741824ULL;

// Whole scans of a FAT32 card image made by mkfs.vfat and mcopy, with two
// files deleted again by mdel, pumped into a scan result as the GUI does.
class ScanResultScanTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    FImage = new TestKit::FatImage();
    for (const char* sample : samples) FImage->add(sample, sampleBytes(sample));
    FImage->remove("Canon.jpg");
    FImage->remove("PDF.pdf");
  }
  static void TearDownTestSuite() {
    delete FImage;
    FImage = nullptr;
  }
  void SetUp() override {
    ASSERT_EQ(::mkdir(FTmp.c_str(), 0700), 0) << FTmp;
    FDirs.initialize({.chosen = "", .temporary = FTmp, .cache = ""}, L"VX5Work");
    ASSERT_EQ(FDirs.volumeCount(), 1);
    FDirs.setFreeSpaceQuery([](const std::string&) { return std::optional<std::uint64_t>(GiB); });
    ASSERT_EQ(FEngine.addVirtualDevice(FImage->path().c_str(), 512, 0, 0), ErrorCodes::resOK);
    ASSERT_EQ(FEngine.refreshDevices(), ErrorCodes::resOK);
  }
  std::vector<std::string> workFiles() const {
    const std::set<std::string> names = TestKit::workFileNames(FTmp + "/VX5Work");
    return std::vector<std::string>(names.begin(), names.end());
  }
  // Runs the scan and pumps every event into the result; answers the work
  // files of the recoverable events in their order.
  std::vector<std::string> scanInto(ScanResult& result) {
    VXApp::ScanThread scan(&FEngine, FImage->path(), FDirs);
    EXPECT_TRUE(scan.start());
    std::vector<std::string> found;
    const auto take = [&](VXApp::ScanThreadEvent* popped) {
      std::unique_ptr<VXApp::ScanThreadEvent> event(popped);
      if (event->type() <= VXApp::stetFileRecoverableFileSystem)
        found.push_back(static_cast<const VXApp::ScanThreadEventFileRecoverable&>(*event).workFileName());
      result.handleEvent(*event);
    };
    for (;;) {
      const bool running = scan.isRunning();
      for (auto popped = scan.events().pop(0); popped.first; popped = scan.events().pop(0)) take(popped.second);
      if (!running) break;
      // Waits for the next event rather than for the clock.
      const auto [taken, event] = scan.events().pop(20);
      if (taken) take(event);
    }
    EXPECT_EQ(scan.scanResult(), ErrorCodes::resOK);
    return found;
  }

  static constexpr const char* samples[] = {"Canon.jpg", "PDF.pdf", "GIF.gif", "BMP.bmp"};
  // The photo is one with an Exif thumbnail (the shared Canon sample has
  // none), so that the scan keeps one.
  static std::vector<std::uint8_t> sampleBytes(const std::string& name) {
    return TestKit::readFileBytes(name == "Canon.jpg" ? TestKit::fixturePath("exif-thumbnail/photo.jpg")
                                                      : TestKit::samplePath(name));
  }
  static TestKit::FatImage* FImage;
  TestKit::TempDir FDisk;
  std::string FTmp = FDisk.path() + "/tmp";
  TestKit::ScopedEnv FEnv{"TMP", FTmp.c_str()};
  VXApp::WorkDirectories FDirs;
  VX::Korvex FEngine;
};

TestKit::FatImage* ScanResultScanTest::FImage = nullptr;

TEST_F(ScanResultScanTest, EveryFoundFileBecomesOneRecoveredItemInFoundOrder) {
  struct Case {
    const char* what;
    std::uint32_t mode;                 // the engine's: 0 content, 1 file system
    bool merged;                        // with mode 0: the file systems first
    std::map<std::string, bool> names;  // every item's target name: deleted?
  };
  const Case cases[] = {
      {"by content", 0, false,
       {{"File001.jpg", true}, {"File001.pdf", true}, {"File001.gif", true}, {"File001.bmp", true}}},
      // A deleted long name survives whole; a deleted short name lost its
      // first letter, and a valid name keeps the "?".
      {"in the file system", 1, false,
       {{"GIF.gif", false}, {"BMP.bmp", false}, {"Canon.jpg", true}, {"?DF.pdf", true}}},
      // Named as the file system names them, each once, the content's type
      // with it.
      {"merged", 0, true, {{"GIF.gif", false}, {"BMP.bmp", false}, {"Canon.jpg", true}, {"?DF.pdf", true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(FEngine.setScanMode(c.mode), ErrorCodes::resOK);
    ASSERT_EQ(FEngine.setMergedScan(c.merged), ErrorCodes::resOK);
    ASSERT_EQ(FEngine.setVolumeAnalysisLevel(c.merged ? 1 : 0), ErrorCodes::resOK);
    ScanResultHarness h;
    ScanResult& result = *h.FResult;
    const std::vector<std::string> found = scanInto(result);
    ASSERT_EQ(result.count(), found.size());
    ASSERT_EQ(found.size(), c.names.size());
    std::set<std::string> names;
    std::map<std::vector<std::uint8_t>, int> contents;
    for (std::size_t i = 0; i < found.size(); ++i) {
      ScanResultItem* item = result.item(i);
      SCOPED_TRACE(item->targetFileName());
      EXPECT_EQ(item->key(), found[i]);
      EXPECT_EQ(result.findItem(found[i]), item);
      EXPECT_EQ(item->recoveryState(), VXApp::irsRecovered);
      // Kept as its runs on the card: no work file.
      EXPECT_TRUE(item->isRuns());
      EXPECT_FALSE(item->holdsWorkFile());
      EXPECT_EQ(item->contentRecovered(), c.mode == 0);
      const auto expected = c.names.find(item->targetFileName());
      ASSERT_NE(expected, c.names.end()) << "unexpected name";
      EXPECT_EQ(item->originalDeleted(), expected->second);
      const bool named = c.mode == 1 || c.merged;
      EXPECT_EQ(item->isNamed(), named);
      EXPECT_EQ(item->volumeIndex(), named ? 1u : 0u);
      EXPECT_EQ(item->volumeLabel(), named ? "VX5TEST" : "");
      EXPECT_EQ(item->originalName(), named ? item->targetFileName() : "");
      EXPECT_EQ(item->recoveredState(),
                !named ? VX::rsCarved : expected->second ? VX::rsDeleted : VX::rsLive);
      EXPECT_TRUE(item->keep());
      std::uint64_t runBytes = 0;
      for (const auto& run : item->byteRuns()) runBytes += run.second;
      EXPECT_EQ(runBytes, item->fileSize());
      EXPECT_TRUE(names.insert(ScanResult::nameKey(item->targetFileName())).second) << "name twice";
      EXPECT_TRUE(ScanResultItem::isSafeTargetName(item->targetFileName()));
      EXPECT_EQ(item->fileInfo().fileSize(), item->fileSize());
      std::unique_ptr<Utils::RandomAccessStream> bytes = item->openBytes();
      ASSERT_NE(bytes, nullptr);
      std::vector<std::uint8_t> data(static_cast<std::size_t>(bytes->size()));
      ASSERT_EQ(bytes->read(data.data(), static_cast<std::uint32_t>(data.size())), data.size());
      ++contents[data];
      const FileInf::EFileCategory category = item->fileInfo().category();
      const bool picture = category == FileInf::fcImage || category == FileInf::fcVideo;
      EXPECT_EQ(item->thumbnailState(), picture ? VXApp::iisIdle : VXApp::iisUnsupported);
    }
    // A picture still on the card gets its thumbnail from its runs, with no
    // copy in the work folder.
    std::vector<ScanResultItem*> pictures;
    for (std::size_t i = 0; i < result.count(); ++i)
      if (result.item(i)->thumbnailState() == VXApp::iisIdle) pictures.push_back(result.item(i));
    ASSERT_FALSE(pictures.empty());
    // The photo's Exif thumbnail was kept: by the content pass, or, for a
    // file named by its file system, where its type was read.
    const auto kept = std::count_if(pictures.begin(), pictures.end(), [](const ScanResultItem* item) {
      return item->hasKeptThumbnail();
    });
    EXPECT_EQ(kept, 1);
    for (ScanResultItem* item : pictures) item->requestThumbnail();
    VXAppTests::tickUntil(result, [&] {
      for (ScanResultItem* item : pictures)
        if (item->thumbnailState() == VXApp::iisIdle || item->thumbnailState() == VXApp::iisGenerating) return false;
      return true;
    });
    for (ScanResultItem* item : pictures) {
      EXPECT_EQ(item->thumbnailState(), VXApp::iisLoaded) << item->targetFileName();
      EXPECT_FALSE(item->hasKeptThumbnail()) << "handed to the thumbnail's source";
    }
    // Deleted files too: every sample's bytes arrived.
    for (const char* sample : samples)
      EXPECT_EQ(contents.count(sampleBytes(sample)), 1u) << sample;
    EXPECT_TRUE(workFiles().empty()) << "nothing was copied";
    result.clear();
  }
}

}  // namespace

}  // namespace ScanResultTestFile
