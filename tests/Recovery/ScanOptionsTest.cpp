#include "Recovery/ScanOptions.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Device.h"
#include "Engine/EventHandler.h"
#include "Engine/Korvex.h"
#include "Engine/RecoveredFileInfo.h"
#include "Engine/RecoveredFileInfoImpl.h"
#include "Foundation/ErrorCodes.h"
#include "TestKit/FatImage.h"
#include "TestKit/FatVolume.h"
#include "TestKit/Fixtures.h"

namespace ScanOptionsTestFile {

namespace {

// What each offered file was; nothing is written.
struct Offers : VX::EventHandler {
  VX::EScanAnswer handleProgressEvent(std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t) override {
    return VX::EScanAnswer::Continue;
  }
  VX::EScanAnswer handleDefectEvent(std::uint64_t, std::uint32_t) override { return VX::EScanAnswer::Continue; }
  VX::EScanAnswer handleReadCompletedEvent(std::uint64_t, std::uint32_t) override { return VX::EScanAnswer::Continue; }
  VX::EScanAnswer handleFileRecoverableEvent(VX::RecoveredFileInfo* info, VX::FileWriter*& writer) override {
    writer = nullptr;
    if (!info->isFileSystemRecognized())
      ++FByContent;
    else
      FNamed.insert(std::string(info->getFileNameSuggestion()) + (info->isContentRecognized() ? "+content" : ""));
    if (info->isFileSystemRecognized()) ++FNamedOffers;
    return VX::EScanAnswer::Continue;
  }
  void handleFileRecoveryCompletedEvent(VX::RecoveredFileInfo*, VX::FileWriter*) override {}
  void handleFileRecoveryCanceledEvent(VX::RecoveredFileInfo*, VX::FileWriter*) override {}
  std::set<std::string> FNamed;
  int FByContent = 0;
  int FNamedOffers = 0;
};

// One function sets the engine up for every road: the wizard's modes with
// the file-system setting on and off, as the engine then scans a FAT card
// of a live and a deleted photo and a photo no entry names.
TEST(ScanOptionsTest, EachModeAndTheFileSystemSettingScanAsTheySay) {
  TestKit::FatImage card(40000, 1);
  ASSERT_TRUE(card.add("KEPT.JPG", TestKit::readFileBytes(TestKit::samplePath("Canon.jpg"))));
  ASSERT_TRUE(card.add("GONE.JPG", TestKit::readFileBytes(TestKit::samplePath("Kodak.jpg"))));
  ASSERT_TRUE(card.remove("GONE.JPG"));
  const TestKit::FatGeometry geometry = TestKit::fsckFatGeometry(card.path());
  TestKit::patchFile(card.path(), geometry.DataByte + 8 * 1024 * 1024,
                     TestKit::readFileBytes(TestKit::samplePath("Sony.jpg")));
  struct Case {
    const char* FName;
    int FMode;
    bool FFileSystems;
    bool FDeletedOnly;
    std::set<std::string> FNamed;
    int FByContent;
  };
  const Case cases[] = {
      {"content, file systems on", VXApp::smContentOverlapping, true, false,
       {"KEPT.JPG+content", "?ONE.JPG+content"}, 1},
      {"content only", VXApp::smContentOverlapping, false, false, {}, 3},
      {"content without overlaps, file systems on", VXApp::smContentNonOverlapping, true, false,
       {"KEPT.JPG+content", "?ONE.JPG+content"}, 1},
      {"file systems, normal", VXApp::smFileSystemNormal, true, false, {"KEPT.JPG", "?ONE.JPG"}, 0},
      {"file systems, undelete", VXApp::smFileSystemUndelete, true, true, {"?ONE.JPG"}, 0},
      {"file systems, extended", VXApp::smFileSystemExtended, false, false, {"KEPT.JPG", "?ONE.JPG"}, 0},
  };
  VX::Korvex engine;
  ASSERT_EQ(engine.addVirtualDevice(card.path().c_str(), 512, 0, 0), ErrorCodes::resOK);
  ASSERT_EQ(engine.refreshDevices(), ErrorCodes::resOK);
  VX::Device* device = engine.findVirtualDevice(card.path().c_str());
  ASSERT_NE(device, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FName);
    VXApp::ScanOptions options;
    options.FMode = c.FMode;
    options.FFileSystems = c.FFileSystems;
    options.FDeletedOnly = c.FDeletedOnly;
    ASSERT_EQ(VXApp::applyScanOptions(engine, options), ErrorCodes::resOK);
    EXPECT_EQ(engine.isMergedScan(), VXApp::isMergedScan(options));
    Offers offers;
    engine.setEventHandler(&offers);
    ASSERT_EQ(engine.scan(device), ErrorCodes::resOK);
    engine.setEventHandler(nullptr);
    EXPECT_EQ(offers.FNamed, c.FNamed);
    EXPECT_EQ(offers.FByContent, c.FByContent);
  }
  // A file-system mode leaves reassembly as the user set it for the next scan.
  VXApp::ScanOptions fileSystems;
  fileSystems.FMode = VXApp::smFileSystemNormal;
  fileSystems.FReassembly = false;
  engine.setFragmentedEnabled(true);
  ASSERT_EQ(VXApp::applyScanOptions(engine, fileSystems), ErrorCodes::resOK);
  EXPECT_TRUE(engine.isFragmentedEnabled());
}

// A FAT16 card whose boot sector was zeroed (it keeps no copy): the quick
// layout search finds no file system; the default scan then runs the full
// one, which rebuilds it, and the files come back under their names as on
// the healthy card. Asked for the quick search only, none is named; asked
// for the full one, all.
TEST(ScanOptionsTest, TheDefaultScanSearchesFullyWhenTheQuickSearchFindsNothing) {
  TestKit::FatImage card(TestKit::FatFormat{16, 512, 2, 16384});
  ASSERT_TRUE(card.makeDirectory("DCIM"));
  const char* const photos[] = {"Canon.jpg", "Kodak.jpg", "NikonD70.jpg", "Minolta.jpg", "Google.jpg"};
  for (int i = 0; i < 5; ++i)
    ASSERT_TRUE(card.add("DCIM/IMG_000" + std::to_string(i) + ".JPG",
                         TestKit::readFileBytes(TestKit::samplePath(photos[i]))));
  ASSERT_TRUE(card.add("KEPT.JPG", TestKit::readFileBytes(TestKit::samplePath("Sony.jpg"))));
  ASSERT_TRUE(card.remove("DCIM/IMG_0001.JPG"));
  const std::string healthy = card.path() + ".healthy";
  std::filesystem::copy_file(card.path(), healthy);
  TestKit::patchFile(card.path(), 0, std::vector<std::uint8_t>(512, 0));
  VX::Korvex engine;
  for (const std::string& path : {card.path(), healthy})
    ASSERT_EQ(engine.addVirtualDevice(path.c_str(), 512, 0, 0), ErrorCodes::resOK);
  ASSERT_EQ(engine.refreshDevices(), ErrorCodes::resOK);
  VX::Device* damaged = engine.findVirtualDevice(card.path().c_str());
  VX::Device* whole = engine.findVirtualDevice(healthy.c_str());
  ASSERT_NE(damaged, nullptr);
  ASSERT_NE(whole, nullptr);
  const auto namedBy = [&](VX::Device* device, int mode, int search) {
    VXApp::ScanOptions options;
    options.FMode = mode;
    options.FLayoutSearch = search;
    EXPECT_EQ(VXApp::applyScanOptions(engine, options), ErrorCodes::resOK);
    Offers offers;
    engine.setEventHandler(&offers);
    EXPECT_EQ(engine.scan(device), ErrorCodes::resOK);
    engine.setEventHandler(nullptr);
    return offers.FNamed;
  };
  const std::set<std::string> expected = namedBy(whole, VXApp::smContentOverlapping, VXApp::lsQuick);
  ASSERT_EQ(expected.size(), 6u);
  EXPECT_EQ(namedBy(damaged, VXApp::smContentOverlapping, VXApp::lsWhenNeeded), expected);
  EXPECT_EQ(namedBy(damaged, VXApp::smContentOverlapping, VXApp::lsQuick), std::set<std::string>{});
  EXPECT_EQ(namedBy(damaged, VXApp::smContentOverlapping, VXApp::lsFull), expected);
  EXPECT_EQ(namedBy(damaged, VXApp::smFileSystemNormal, VXApp::lsWhenNeeded).size(), 6u);
  // A bound of no time: the full search ends after its first step and
  // rebuilds from what it has read; the scan still ends as it should.
  VXApp::ScanOptions options;
  ASSERT_EQ(VXApp::applyScanOptions(engine, options), ErrorCodes::resOK);
  ASSERT_EQ(engine.setFullLayoutSearchWhenNeeded(true, 0), ErrorCodes::resOK);
  Offers offers;
  engine.setEventHandler(&offers);
  EXPECT_EQ(engine.scan(damaged), ErrorCodes::resOK);
  engine.setEventHandler(nullptr);
  for (const std::string& name : offers.FNamed) EXPECT_EQ(expected.count(name), 1u) << name;
  std::filesystem::remove(healthy);
}

// A disk of two partitions made by sfdisk, mkfs.vfat and mtools: a FAT32
// camera card (sector 8192, past the quick search's first window) whose
// boot sector and its copy (its sectors 0 and 6) were zeroed, and a sound
// FAT16 one behind it. The quick search finds the FAT16 volume and nothing
// where the table says the FAT32 one begins: a damaged volume, so the
// default scan runs the full search too, and names the files of both, each
// once; the quick search alone names only the FAT16 card's.
TEST(ScanOptionsTest, TheDefaultScanSearchesFullyWhenAPartitionLostItsBootSector) {
  TestKit::FatImage camera(40000, 1);
  ASSERT_TRUE(camera.makeDirectory("DCIM"));
  ASSERT_TRUE(camera.makeDirectory("DCIM/100CANON"));
  const char* const photos[] = {"Canon.jpg", "Kodak.jpg", "NikonD70.jpg", "Minolta.jpg"};
  for (int i = 0; i < 4; ++i)
    ASSERT_TRUE(camera.add("DCIM/100CANON/IMG_001" + std::to_string(i) + ".JPG",
                           TestKit::readFileBytes(TestKit::samplePath(photos[i]))));
  TestKit::FatImage other(TestKit::FatFormat{16, 512, 1, 8192});
  ASSERT_TRUE(other.add("NOTES.JPG", TestKit::readFileBytes(TestKit::samplePath("Sony.jpg"))));
  ASSERT_TRUE(other.add("MAP.JPG", TestKit::readFileBytes(TestKit::samplePath("Google.jpg"))));

  const std::uint64_t cameraBytes = std::filesystem::file_size(camera.path());
  const std::uint64_t otherBytes = std::filesystem::file_size(other.path());
  const std::uint64_t cameraStart = 8192;
  const std::uint64_t otherStart = cameraStart + cameraBytes / 512;
  const std::string disk = camera.path() + ".disk";
  ASSERT_TRUE(TestKit::partitionDisk(disk, (otherStart + otherBytes / 512 + 2048) * 512,
                                     "label: dos\nstart=" + std::to_string(cameraStart) + ", size=" +
                                         std::to_string(cameraBytes / 512) + ", type=c\nstart=" +
                                         std::to_string(otherStart) + ", size=" + std::to_string(otherBytes / 512) +
                                         ", type=6\n"));
  TestKit::patchFile(disk, cameraStart * 512, TestKit::readFileRange(camera.path(), 0, cameraBytes));
  TestKit::patchFile(disk, otherStart * 512, TestKit::readFileRange(other.path(), 0, otherBytes));
  TestKit::patchFile(disk, cameraStart * 512, std::vector<std::uint8_t>(512, 0));
  TestKit::patchFile(disk, (cameraStart + 6) * 512, std::vector<std::uint8_t>(512, 0));

  VX::Korvex engine;
  ASSERT_EQ(engine.addVirtualDevice(disk.c_str(), 512, 0, 0), ErrorCodes::resOK);
  ASSERT_EQ(engine.refreshDevices(), ErrorCodes::resOK);
  VX::Device* device = engine.findVirtualDevice(disk.c_str());
  ASSERT_NE(device, nullptr);
  const auto named = [&](int mode, int search, int* times) {
    VXApp::ScanOptions options;
    options.FMode = mode;
    options.FLayoutSearch = search;
    EXPECT_EQ(VXApp::applyScanOptions(engine, options), ErrorCodes::resOK);
    Offers offers;
    engine.setEventHandler(&offers);
    EXPECT_EQ(engine.scan(device), ErrorCodes::resOK);
    engine.setEventHandler(nullptr);
    if (times != nullptr) *times = offers.FNamedOffers;
    return offers.FNamed;
  };
  const std::set<std::string> all = {"IMG_0010.JPG", "IMG_0011.JPG", "IMG_0012.JPG", "IMG_0013.JPG", "NOTES.JPG",
                                     "MAP.JPG"};
  int offered = 0;
  EXPECT_EQ(named(VXApp::smFileSystemNormal, VXApp::lsWhenNeeded, &offered), all);
  EXPECT_EQ(offered, 6);  // the FAT16 card's files once, though both searches found it
  EXPECT_EQ(named(VXApp::smFileSystemNormal, VXApp::lsQuick, nullptr), (std::set<std::string>{"NOTES.JPG", "MAP.JPG"}));
  std::set<std::string> merged = named(VXApp::smContentOverlapping, VXApp::lsWhenNeeded, nullptr);
  std::set<std::string> names;
  for (const std::string& name : merged) names.insert(name.substr(0, name.find('+')));
  EXPECT_EQ(names, all);
  std::filesystem::remove(disk);
}

// The type choice picks among the named files of a merged scan, in the
// engine, for every road that sets the scan up here: a PDF the file system
// names is not offered while only photos are ticked, and is once PDF is
// ticked or the choice is set aside.
TEST(ScanOptionsTest, NamedFilesOfAnUntickedTypeAreNotOffered) {
  TestKit::FatImage card;
  ASSERT_TRUE(card.add("PHOTO.JPG", TestKit::readFileBytes(TestKit::samplePath("Canon.jpg"))));
  ASSERT_TRUE(card.add("REPORT.PDF", TestKit::readFileBytes(TestKit::samplePath("PDF.pdf"))));
  VX::Korvex engine;
  ASSERT_EQ(engine.addVirtualDevice(card.path().c_str(), 512, 0, 0), ErrorCodes::resOK);
  ASSERT_EQ(engine.refreshDevices(), ErrorCodes::resOK);
  VX::Device* device = engine.findVirtualDevice(card.path().c_str());
  ASSERT_NE(device, nullptr);
  const struct {
    const char* FWhat;
    std::set<VX::EFileType> FTicked;
    bool FByType;
    std::set<std::string> FNamed;
  } rows[] = {
      {"photos ticked", {FileInf::ftExifJPEG}, true, {"PHOTO.JPG+content"}},
      {"photos and PDF ticked", {FileInf::ftExifJPEG, FileInf::ftPDF}, true, {"PHOTO.JPG+content", "REPORT.PDF+content"}},
      {"photos ticked, every named file asked for", {FileInf::ftExifJPEG}, false, {"PHOTO.JPG+content", "REPORT.PDF"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.FWhat);
    VXApp::ScanOptions options;
    options.FEnabledTypes = row.FTicked;
    options.FNamedFilesByType = row.FByType;
    ASSERT_EQ(VXApp::applyScanOptions(engine, options), ErrorCodes::resOK);
    Offers offers;
    engine.setEventHandler(&offers);
    ASSERT_EQ(engine.scan(device), ErrorCodes::resOK);
    engine.setEventHandler(nullptr);
    EXPECT_EQ(offers.FNamed, row.FNamed);
  }
}

}  // namespace

}  // namespace ScanOptionsTestFile
