// A found file stays on the device until it is saved: a FAT card made at test
// time is scanned through the application controller, its files are kept as
// their runs (no work file), read back and saved byte-exact, and never read
// from another device put in the card's place. Files found after a read
// error, and every file with the Options setting, are copied as before.
#include "VXApp/VXBaseController.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Engine/Korvex.h"
#include "Foundation/RandomAccessStream.h"
#include "Recovery/ScanThread.h"
#include "Support/ControllerMachine.h"
#include "TestKit/FatImage.h"
#include "TestKit/Fixtures.h"
#include "VXApp/ScanResult.h"
#include "VXApp/ScanResultItem.h"

namespace FoundFileRunsTestFile {

namespace {

const char* const samples[] = {"Canon.jpg", "Nikon.jpg", "PNG.png", "GIF.gif", "BMP.bmp"};

// The bytes on the disk below a folder (allocated, so a sparse file counts
// what it holds), 0 for a missing folder.
std::uint64_t bytesBelow(const std::string& folder) {
  std::uint64_t total = 0;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    struct stat info {};
    if (::lstat(it->path().c_str(), &info) == 0 && S_ISREG(info.st_mode))
      total += static_cast<std::uint64_t>(info.st_blocks) * 512;
  }
  return total;
}

// A card of `count` files in DCIM/100CANON, the samples in turn; the map
// gives each file's name its sample.
std::map<std::string, std::string> fillCard(TestKit::FatImage& card, int count) {
  std::map<std::string, std::string> names;
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
  for (int i = 0; i < count; ++i) {
    const std::string sample = samples[i % std::size(samples)];
    char name[32];
    std::snprintf(name, sizeof name, "F%05d.%s", i, sample.substr(sample.rfind('.') + 1).c_str());
    names[name] = sample;
    files.emplace_back(name, TestKit::readFileBytes(TestKit::samplePath(sample)));
  }
  EXPECT_TRUE(card.makeDirectory("DCIM"));
  EXPECT_TRUE(card.makeDirectory("DCIM/100CANON"));
  EXPECT_TRUE(card.addFiles("DCIM/100CANON", files));
  return names;
}

void scanCard(VXAppTest::Machine& m, const std::string& card) {
  auto& c = *m.controller;
  ASSERT_NE(c.addImageFileDevice(card), nullptr);
  c.setSelectedDevice(card);
  c.setScanMode(VXApp::smContentOverlapping);
  c.setFileSystemScanEnabled(true);
  c.applyFileTypeSelection();
  c.startScan();
}

// Every named file of the card saved once, byte-exact.
void expectSavedCard(VXAppTest::Machine& m, const std::map<std::string, std::string>& names) {
  std::string session = m.controller->targetDirectory(-1);
  while (session.ends_with('/')) session.pop_back();
  for (const auto& [name, sample] : names) {
    const std::string saved = session + "/VX5TEST/DCIM/100CANON/" + name;
    ASSERT_TRUE(VXAppTest::pathExists(saved)) << saved;
    EXPECT_EQ(TestKit::readFileBytes(saved), TestKit::readFileBytes(TestKit::samplePath(sample))) << name;
  }
}

TEST(FoundFileRunsTest, FilesStayTheirRunsUntilSavedAndTheWorkFolderStaysSmall) {
  TestKit::FatImage card;
  std::map<std::string, std::string> names = fillCard(card, 150);
  // Larger files besides, 8 MiB in all: far more than the work folder holds.
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> large;
  std::uint32_t seed = 12345;
  for (int i = 0; i < 128; ++i) {
    std::vector<std::uint8_t> bytes(64 * 1024);
    for (auto& byte : bytes) {
      seed = seed * 1103515245u + 12345u;
      byte = static_cast<std::uint8_t>(seed >> 24);
    }
    char name[32];
    std::snprintf(name, sizeof name, "R%05d.DAT", i);
    large.emplace_back(name, std::move(bytes));
  }
  ASSERT_TRUE(card.makeDirectory("DATA"));
  ASSERT_TRUE(card.addFiles("DATA", large));
  const std::vector<std::uint8_t> cardBefore = TestKit::readFileBytes(card.path());
  std::uint64_t foundBytes = 0;
  for (const auto& [name, sample] : names) foundBytes += std::filesystem::file_size(TestKit::samplePath(sample));
  for (const auto& [name, bytes] : large) foundBytes += bytes.size();

  VXAppTest::Machine m;
  auto& c = *m.controller;
  scanCard(m, card.path());
  std::uint64_t peak = 0;
  ASSERT_TRUE(m.pumpUntil([&] {
    peak = std::max(peak, bytesBelow(m.workFolder()));
    return !c.isScanning();
  }, std::chrono::seconds(60)));
  // Nothing found was copied: what the work folder held at its most is no
  // part of the files (spare work files are empty until one is needed).
  EXPECT_LT(peak, 1u << 20) << "found " << foundBytes << " bytes";
  EXPECT_GT(foundBytes, 8u * (1u << 20));

  VXApp::ScanResult& result = *c.scanResult();
  std::size_t named = 0;
  for (std::size_t i = 0; i < result.count(); ++i) {
    VXApp::ScanResultItem& item = *result.item(i);
    if (!item.isNamed()) continue;
    ++named;
    SCOPED_TRACE(item.targetFileName());
    EXPECT_TRUE(item.isRuns());
    if (item.originalPath() == "DATA/") {
      const auto it = std::find_if(large.begin(), large.end(), [&](const auto& file) { return file.first == item.targetFileName(); });
      ASSERT_NE(it, large.end());
      EXPECT_EQ(VXAppTest::itemBytes(item), it->second);
      continue;
    }
    EXPECT_FALSE(item.holdsWorkFile());
    EXPECT_EQ(item.key().rfind("runs:", 0), 0u) << "the key is no path";
    EXPECT_NE(item.fingerprint(), 0u);
    ASSERT_TRUE(names.count(item.targetFileName()));
    const std::string sample = names.at(item.targetFileName());
    // Its type read back from the device.
    EXPECT_NE(item.fileInfo().fileType(), FileInf::ftUnknown);
    auto bytes = item.openBytes();
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes->write("x", 1), 0u) << "read-only";
    EXPECT_EQ(VXAppTest::itemBytes(item), TestKit::readFileBytes(TestKit::samplePath(sample)));
  }
  EXPECT_EQ(named, names.size() + large.size());

  c.startSave();
  ASSERT_TRUE(m.pumpUntil([&] { return !c.isSaving(); }, std::chrono::seconds(60)));
  EXPECT_EQ(c.filesFailed(), 0u);
  expectSavedCard(m, names);
  std::string session = c.targetDirectory(-1);
  while (session.ends_with('/')) session.pop_back();
  for (const auto& [name, bytes] : large) EXPECT_EQ(TestKit::readFileBytes(session + "/VX5TEST/DATA/" + name), bytes) << name;
  EXPECT_EQ(TestKit::readFileBytes(card.path()), cardBefore) << "the card is never written";
}

TEST(FoundFileRunsTest, AnImageReplacedBetweenScanAndSaveGivesNoByteAndIsAskedForAgain) {
  TestKit::FatImage card;
  const std::map<std::string, std::string> names = fillCard(card, 5);
  VXAppTest::Machine m;
  auto& c = *m.controller;
  scanCard(m, card.path());
  ASSERT_TRUE(m.pumpUntil([&] { return !c.isScanning(); }));

  // Another card of the same size under the scanned image's name; the
  // scanned one is kept aside.
  const std::string aside = card.path() + ".aside";
  ASSERT_EQ(std::rename(card.path().c_str(), aside.c_str()), 0);
  {
    TestKit::FatImage other;
    fillCard(other, 5);
    ASSERT_EQ(std::rename(other.path().c_str(), card.path().c_str()), 0);
  }
  c.startSave();
  ASSERT_TRUE(m.pumpUntil([&] { return !c.isSaving(); }));
  EXPECT_EQ(m.listener.FNotes.back(), "aborted resSourceChanged");
  EXPECT_EQ(std::count(m.listener.FNotes.begin(), m.listener.FNotes.end(), "askSource"), 1);
  EXPECT_EQ(c.filesSaved(), 0u);
  std::string session = c.targetDirectory(-1);
  std::size_t written = 0;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(session, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
    if (it->is_regular_file()) ++written;
  EXPECT_EQ(written, 0u) << "nothing of another device is written";

  // The scanned card back in its place: the next save takes it.
  m.listener.FNotes.clear();
  ASSERT_EQ(std::rename(aside.c_str(), card.path().c_str()), 0);
  c.startSave();
  ASSERT_TRUE(m.pumpUntil([&] { return !c.isSaving(); }));
  EXPECT_EQ(c.filesFailed(), 0u);
  EXPECT_EQ(std::count(m.listener.FNotes.begin(), m.listener.FNotes.end(), "askSource"), 0);
  expectSavedCard(m, names);
}

TEST(FoundFileRunsTest, RetryAfterTheDeviceIsBackSavesTheRest) {
  TestKit::FatImage card;
  const std::map<std::string, std::string> names = fillCard(card, 5);
  VXAppTest::Machine m;
  auto& c = *m.controller;
  scanCard(m, card.path());
  ASSERT_TRUE(m.pumpUntil([&] { return !c.isScanning(); }));
  const std::string aside = card.path() + ".aside";
  ASSERT_EQ(std::rename(card.path().c_str(), aside.c_str()), 0);
  // Gone, then connected again while the question is open.
  m.listener.FOnAskSource = [&] { return std::rename(aside.c_str(), card.path().c_str()) == 0; };
  c.startSave();
  ASSERT_TRUE(m.pumpUntil([&] { return !c.isSaving(); }));
  EXPECT_EQ(std::count(m.listener.FNotes.begin(), m.listener.FNotes.end(), "askSource"), 1);
  EXPECT_EQ(c.filesFailed(), 0u);
  expectSavedCard(m, names);
}

// A scan thread whose device fails a read as the third file is found.
class FailingAfterTwoFiles : public VXApp::ScanThread {
 public:
  using ScanThread::ScanThread;
  VX::EScanAnswer handleFileRecoverableEvent(VX::RecoveredFileInfo* info, VX::FileWriter*& writer) override {
    if (!info->isListedOnly() && ++FFiles == 3) (void)handleDefectEvent(0, 1);
    return ScanThread::handleFileRecoverableEvent(info, writer);
  }

 private:
  int FFiles = 0;
};

TEST(FoundFileRunsTest, CopiedFilesAfterAReadErrorAndWithTheSettingAreSavedByteExact) {
  TestKit::FatImage card;
  const std::map<std::string, std::string> names = fillCard(card, 8);
  const struct {
    const char* FWhat;
    bool FCopyEvery;
    bool FFailing;
    std::size_t FRuns;  // of the named files
  } rows[] = {
      {"copy every found file", true, false, 0},
      {"a read error as the third file is found", false, true, 2},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.FWhat);
    VXAppTest::Machine m;
    auto& c = *m.controller;
    c.setCopyEveryFoundFile(row.FCopyEvery);
    EXPECT_EQ(c.copiesEveryFoundFile(), row.FCopyEvery);
    if (row.FFailing)
      m.controller->FMakeScanThread = [](VX::Korvex* engine, const std::string& id, VXApp::WorkDirectories& work) {
        return std::make_unique<FailingAfterTwoFiles>(engine, id, work);
      };
    scanCard(m, card.path());
    ASSERT_TRUE(m.pumpUntil([&] { return !c.isScanning(); }));
    EXPECT_EQ(c.scanSawReadError(), row.FFailing);
    std::size_t runs = 0;
    std::size_t copied = 0;
    VXApp::ScanResult& result = *c.scanResult();
    for (std::size_t i = 0; i < result.count(); ++i) {
      const VXApp::ScanResultItem& item = *result.item(i);
      if (!item.isNamed()) continue;
      ++(item.isRuns() ? runs : copied);
      EXPECT_EQ(item.isRuns(), !item.holdsWorkFile());
    }
    EXPECT_EQ(runs, row.FRuns);
    EXPECT_EQ(runs + copied, names.size());
    c.startSave();
    ASSERT_TRUE(m.pumpUntil([&] { return !c.isSaving(); }));
    EXPECT_EQ(c.filesFailed(), 0u);
    expectSavedCard(m, names);
  }
}

}  // namespace

}  // namespace FoundFileRunsTestFile
