// A FAT32 card made at test time, scanned by the merged scan and saved through
// the application controller as the Scan and Save pages do: every file the
// file system names, live or deleted, comes back once, byte-exact, under
// <volume>/<its folders>/<its name>; the card is left as it was.
#include "VXApp/VXBaseController.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "Engine/Korvex.h"
#include "FileInfo/FileTypeEnum.h"
#include "Support/ControllerMachine.h"
#include "TestKit/FatImage.h"
#include "TestKit/Fixtures.h"
#include "VXApp/ScanResult.h"
#include "VXApp/ScanResultItem.h"

namespace NamedSaveCardTestFile {

namespace {

TEST(NamedSaveCardTest, EachNamedFileIsSavedOnceUnderItsVolumeAndFolders) {
  TestKit::FatImage card;
  ASSERT_TRUE(card.makeDirectory("DCIM"));
  ASSERT_TRUE(card.makeDirectory("DCIM/100CANON"));
  const std::map<std::string, std::string> files = {
      {"IMG_0001.JPG", "Canon.jpg"}, {"IMG_0002.JPG", "Nikon.jpg"}, {"PIC_0003.PNG", "PNG.png"}};
  for (const auto& [name, sample] : files)
    ASSERT_TRUE(card.add("DCIM/100CANON/" + name, TestKit::readFileBytes(TestKit::samplePath(sample))));
  ASSERT_TRUE(card.remove("DCIM/100CANON/IMG_0002.JPG"));
  const std::vector<std::uint8_t> cardBefore = TestKit::readFileBytes(card.path());

  VXAppTest::Machine m;
  auto& c = *m.controller;
  ASSERT_NE(c.addImageFileDevice(card.path()), nullptr);
  c.setSelectedDevice(card.path());
  c.setScanMode(VXApp::smContentOverlapping);
  c.applyFileTypeSelection();
  ASSERT_EQ(c.engine()->setMergedScan(true), ErrorCodes::resOK);
  c.startScan();
  ASSERT_TRUE(m.pumpUntil([&] { return !c.isScanning(); }));

  // Each file once, under its own name.
  VXApp::ScanResult& result = *c.scanResult();
  std::map<std::string, int> seen;
  for (std::size_t i = 0; i < result.count(); ++i) {
    const VXApp::ScanResultItem& item = *result.item(i);
    EXPECT_TRUE(item.isNamed()) << item.targetFileName() << " found by content as well";
    ++seen[item.targetFileName()];
  }
  // A deleted short entry has lost its first letter on the card.
  EXPECT_EQ(seen, (std::map<std::string, int>{{"IMG_0001.JPG", 1}, {"?MG_0002.JPG", 1}, {"PIC_0003.PNG", 1}}));

  c.startSave();
  ASSERT_TRUE(m.pumpUntil([&] { return !c.isSaving(); }));
  EXPECT_EQ(c.filesSaved(), files.size());
  EXPECT_EQ(c.lastSaveOutcome().total, files.size());
  std::string session = c.targetDirectory(-1);
  while (session.ends_with('/')) session.pop_back();
  for (const auto& [name, sample] : files) {
    // The "?" no destination takes becomes "_".
    const std::string saved =
        session + "/VX5TEST/DCIM/100CANON/" + (name == "IMG_0002.JPG" ? std::string("_MG_0002.JPG") : name);
    ASSERT_TRUE(VXAppTest::pathExists(saved)) << saved;
    EXPECT_EQ(TestKit::readFileBytes(saved), TestKit::readFileBytes(TestKit::samplePath(sample))) << name;
  }
  EXPECT_EQ(TestKit::readFileBytes(card.path()), cardBefore) << "the card is never written";
}

// The wizard's road takes the named files the ticked types ask for: a PDF
// the file system names is dropped while only photos are ticked, and kept
// once PDF is ticked too (vx5-recover: VX5RecoverTest's TypeChoiceTest).
TEST(NamedSaveCardTest, NamedFilesFollowTheTickedTypes) {
  TestKit::FatImage card;
  ASSERT_TRUE(card.add("PHOTO.JPG", TestKit::readFileBytes(TestKit::samplePath("Canon.jpg"))));
  ASSERT_TRUE(card.add("REPORT.PDF", TestKit::readFileBytes(TestKit::samplePath("PDF.pdf"))));
  const struct {
    const char* FWhat;
    std::set<VX::EFileType> FTicked;
    std::set<std::string> FNamed;
  } rows[] = {
      {"photos ticked", {FileInf::ftExifJPEG}, {"PHOTO.JPG"}},
      {"photos and PDF ticked", {FileInf::ftExifJPEG, FileInf::ftPDF}, {"PHOTO.JPG", "REPORT.PDF"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.FWhat);
    VXAppTest::Machine m;
    auto& c = *m.controller;
    ASSERT_NE(c.addImageFileDevice(card.path()), nullptr);
    c.setSelectedDevice(card.path());
    c.setScanMode(VXApp::smContentOverlapping);
    c.setFileSystemScanEnabled(true);
    c.applyFileTypeSelection();
    for (int i = 0; i < c.fileTypeCount(); ++i) c.setFileTypeEnabled(c.fileType(i), row.FTicked.count(c.fileType(i)) != 0);
    c.startScan();
    ASSERT_TRUE(m.pumpUntil([&] { return !c.isScanning(); }));
    std::set<std::string> named;
    VXApp::ScanResult& result = *c.scanResult();
    for (std::size_t i = 0; i < result.count(); ++i)
      if (result.item(i)->isNamed()) named.insert(result.item(i)->targetFileName());
    EXPECT_EQ(named, row.FNamed);
  }
}

}  // namespace

}  // namespace NamedSaveCardTestFile
