#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BlockIO/PointerRandomAccessStream.h"
#include "Engine/RecoveredFileInfo.h"
#include "Engine/RecoveredFileInfoImpl.h"
#include "FileInfo/FileIdentification.h"
#include "FileInfo/FileInformation.h"
#include "Foundation/File.h"
#include "Foundation/Log.h"
#include "Recovery/ScanThreadEvent.h"
#include "TestKit/Fixtures.h"
#include "TestKit/LogCapture.h"
#include "TestKit/TempDir.h"
#include "VXApp/ItemSpillFile.h"
#include "VXApp/ScanResult.h"
#include "VXApp/ScanResultItem.h"

namespace ScanResultSpillTestFile {

namespace {

// Real files whose type read-back gives records of every kind: cameras'
// photos with their texts, pictures, sound and movies.
const char* const sampleNames[] = {"Canon.jpg", "Apple.jpg", "Casio.jpg", "AIFF.aif", "BMP.bmp", "ASF.wmv"};

struct Sample {
  std::string name;
  std::vector<std::uint8_t> bytes;
  std::unique_ptr<FileInf::FileInformation> info;
};

std::vector<Sample> readSamples() {
  std::vector<Sample> samples;
  for (const char* name : sampleNames) {
    Sample sample{name, TestKit::readFileBytes(TestKit::samplePath(name)), nullptr};
    sample.info = FileInf::getFileInformation(sample.bytes.data(), sample.bytes.size());
    samples.push_back(std::move(sample));
  }
  return samples;
}

// A found file of the card, its bytes read back as the scan's thread does.
void addFound(VXApp::ScanResult& result, const Sample& sample, std::size_t i) {
  VX::RecoveredFileInfoImpl::Named named;
  named.FileSystem = "FAT32";
  named.Name = std::to_string(i) + "_" + sample.name;
  named.Path = "DCIM/100CANON/";
  named.VolumeLabel = "EOS_DIGITAL";
  named.VolumeIndex = 1;
  named.State = VX::rsLive;
  VX::RecoveredFileInfo info(
      new VX::RecoveredFileInfoImpl(named, sample.bytes.size(), {{4194304 + i * 1048576, sample.bytes.size()}}));
  const std::string key = "runs:" + std::to_string(i + 1);
  VXApp::ScanThreadEventFileRecoverableFileSystem found(info, key);
  result.handleEvent(found);
  VXApp::ScanThreadEventFileRecoveryCompleted completed(
      key, std::make_unique<Utils::PointerRandomAccessStream>(sample.bytes.data(), sample.bytes.size()));
  completed.readFileInfo();
  result.handleEvent(completed);
}

void expectSameRecord(const FileInf::FileInformation& expected, const FileInf::FileInformation& actual) {
  EXPECT_EQ(actual.fileType(), expected.fileType());
  for (std::uint32_t e = 0; e < FileInf::fileInfoElementCount; ++e) {
    const auto element = static_cast<FileInf::EFileInfoElement>(e);
    EXPECT_EQ(actual.elementValueText(element), expected.elementValueText(element))
        << FileInf::FileInformation::elementName(element);
  }
}

std::unique_ptr<VXApp::ScanResult> makeResult() {
  return std::make_unique<VXApp::ScanResult>(1, 160, 120, 0, 640, 480, "/nonexistent/VazArad");
}

class ScanResultSpillTest : public ::testing::Test {
 protected:
  // Each call a new file in the folder, made as the work folder makes them.
  VXApp::ScanResult::SpillFileMaker makerIn(const std::string& folder) {
    return [folder, n = 0]() mutable -> std::unique_ptr<Files::File> {
      auto file = std::make_unique<Files::File>(folder + "/items-" + std::to_string(++n));
      if (!file->createExclusive()) return nullptr;
      return file;
    };
  }

  TestKit::TempDir FDir;
};

TEST_F(ScanResultSpillTest, ItemsPastTheCountKeepTheirInformationInTheWorkFolder) {
  const std::vector<Sample> samples = readSamples();
  auto result = makeResult();
  constexpr std::size_t kept = 5;
  constexpr std::size_t count = 30;
  result->setSpill(kept, makerIn(FDir.path()));
  for (std::size_t i = 0; i < count; ++i) addFound(*result, samples[i % samples.size()], i);
  ASSERT_EQ(result->count(), count);
  EXPECT_FALSE(result->spillFailed());
  EXPECT_EQ(result->spilledItems(), count - kept);
  const std::string spillPath = result->spillFilePath();
  EXPECT_EQ(std::filesystem::path(spillPath).parent_path(), std::filesystem::path(FDir.path()));
  EXPECT_TRUE(std::filesystem::exists(spillPath));

  // Every item, in memory or spilled, in any order asked: its own record,
  // and its bytes, which stay its runs on the device.
  for (std::size_t n = 0; n < count; ++n) {
    const std::size_t i = (n * 7) % count;
    SCOPED_TRACE(i);
    const VXApp::ScanResultItem* item = result->item(i);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->fileInfoSpilled(), i >= kept);
    const Sample& sample = samples[i % samples.size()];
    ASSERT_NE(sample.info, nullptr);
    expectSameRecord(*sample.info, item->fileInfo());
    EXPECT_EQ(item->fileInfoType(), sample.info->fileType());
    EXPECT_EQ(item->fileSize(), sample.bytes.size());
  }

  // The file goes with the items.
  result->clear();
  EXPECT_FALSE(std::filesystem::exists(spillPath));
  EXPECT_EQ(result->spillFilePath(), "");
  // A second scan spills into a new file, which goes with the result.
  for (std::size_t i = 0; i < count; ++i) addFound(*result, samples[i % samples.size()], i);
  const std::string secondPath = result->spillFilePath();
  ASSERT_NE(secondPath, "");
  EXPECT_NE(secondPath, spillPath);
  expectSameRecord(*samples[(count - 1) % samples.size()].info, result->item(count - 1)->fileInfo());
  result.reset();
  EXPECT_FALSE(std::filesystem::exists(secondPath));
}

TEST_F(ScanResultSpillTest, AFailedSpillIsReportedAndLosesNothing) {
  const std::vector<Sample> samples = readSamples();
  struct Case {
    const char* what;
    // Makes the spill file, or fails to.
    std::function<std::unique_ptr<Files::File>(const std::string& folder)> make;
  };
  const Case cases[] = {
      {"no file can be made", [](const std::string&) { return std::unique_ptr<Files::File>(); }},
      // Writes fail as on a full disk: the file takes no byte.
      {"the write fails",
       [](const std::string& folder) {
         const std::string path = folder + "/read-only";
         auto made = std::make_unique<Files::File>(path);
         if (!made->createExclusive() || !made->close()) return std::unique_ptr<Files::File>();
         auto file = std::make_unique<Files::File>(path);
         if (!file->open(false)) return std::unique_ptr<Files::File>();
         return file;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestKit::TempDir dir;
    TestKit::LogCapture log;
    auto result = makeResult();
    result->setSpill(2, [&c, &dir]() { return c.make(dir.path()); });
    constexpr std::size_t count = 12;
    for (std::size_t i = 0; i < count; ++i) addFound(*result, samples[i % samples.size()], i);
    ASSERT_EQ(result->count(), count);
    EXPECT_TRUE(result->spillFailed()) << "said, not silent";
    std::size_t errors = 0;
    for (const std::string& line : log.lines())
      if (line.find("stay in memory") != std::string::npos) ++errors;
    EXPECT_EQ(errors, 1u) << "logged once, not for every item";
    EXPECT_EQ(result->spilledItems(), 0u);
    for (std::size_t i = 0; i < count; ++i) {
      EXPECT_FALSE(result->item(i)->fileInfoSpilled());
      expectSameRecord(*samples[i % samples.size()].info, result->item(i)->fileInfo());
    }
  }
}

TEST(ItemSpillFileTest, ReadsBackWhatItWroteAndNothingElse) {
  TestKit::TempDir dir;
  const std::string path = dir.file("spill");
  {
    auto file = std::make_unique<Files::File>(path);
    ASSERT_TRUE(file->createExclusive());
    VXApp::ItemSpillFile spill(std::move(file));
    const std::vector<std::uint8_t> first = {3, 'a', 'b', 'c'};
    std::vector<std::uint8_t> second = {0x80, 0x01};
    second.resize(2 + 128, 'x');
    // Says 127 bytes follow; one does.
    const std::vector<std::uint8_t> cut = {0x7F, 'z'};
    const auto a = spill.append(first);
    const auto b = spill.append(second);
    const auto c = spill.append(cut);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(spill.readBlock(*b), second);
    EXPECT_EQ(spill.readBlock(*a), first);
    EXPECT_EQ(spill.size(), first.size() + second.size() + cut.size());
    // A block that says more than was written, and an offset past the end:
    // nothing, never a read past what was written.
    EXPECT_TRUE(spill.readBlock(spill.size()).empty());
    EXPECT_TRUE(spill.readBlock(*c).empty());
    EXPECT_FALSE(spill.append({}));
    EXPECT_TRUE(std::filesystem::exists(path));
  }
  EXPECT_FALSE(std::filesystem::exists(path)) << "deleted with its object";
}

}  // namespace

}  // namespace ScanResultSpillTestFile
