// How often a scan reads the device: once, where the cache can hold what it
// needs. The named files are handed to the writer when the content scan has
// passed them, and the writer copies them from the chunks the scan read.
// Before a scan that reassembles, the look that infers the unit reads no
// more than its own bound.

#include "Engine/Korvex.h"
#include "Support/ScanFixture.h"
#include "TestKit/FatImage.h"
#include "TestKit/FatVolume.h"
#include "TestKit/Noise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace MergedScanReadsTestFile {

namespace {

using Bytes = std::vector<std::uint8_t>;

class MergedScanReadsTest : public EngineTest::ScanFixture {};

TEST_F(MergedScanReadsTest, AFullCardIsReadAboutOnce) {
  // FAT16 of 34 MiB in 2 KiB clusters, filled with files of 3.5 MB: each
  // spans chunks of the cache that the scan passes before the writer gets it.
  TestKit::FatImage image(TestKit::FatFormat{16, 512, 4, 34 * 1024});
  std::vector<Bytes> files;
  for (int i = 0; i < 8; ++i) {
    files.push_back(TestKit::noise(3500000, static_cast<std::uint64_t>(i) + 1));
    ASSERT_TRUE(image.add("FILE" + std::to_string(i) + ".BIN", files.back()));
  }
  auto bytes = std::make_shared<const Bytes>(image.bytes());
  VX::Device* device = addDevice(bytes);
  ASSERT_NE(device, nullptr);
  ASSERT_EQ(FEngine.setMergedScan(true), ErrorCodes::resOK);
  ASSERT_EQ(FEngine.setLayoutAnalysisLevel(1), ErrorCodes::resOK);
  ASSERT_EQ(FEngine.setVolumeAnalysisLevel(1), ErrorCodes::resOK);
  FEngine.setFragmentedEnabled(false);
  ASSERT_EQ(scan(device), ErrorCodes::resOK);
  expectCleanHandOver();

  const std::vector<EngineTest::RecoveredFile> recovered = FHandler.completed();
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(std::any_of(recovered.begin(), recovered.end(),
                            [&](const EngineTest::RecoveredFile& r) { return r.FBytes == files[i]; }));
  }
  // The content pass reads the whole card; the file-system pass and the
  // writer take theirs from the same chunks. A writer that read its files
  // again would add about an eighth.
  const std::uint64_t read = faults(0).FLedger.bytes();
  EXPECT_GE(read, bytes->size());
  EXPECT_LT(read, bytes->size() + bytes->size() / 16) << read;
}

TEST_F(MergedScanReadsTest, AFolderSpreadThroughTheCardIsNotReadWhole) {
  // FAT32 of 40 MB in 512-byte clusters, one folder of 560 files of 64 KiB
  // with short names, copied in 16 at a time as a camera adds them: each of
  // the folder's clusters (16 entries) lies after the megabyte of files it
  // names. Read in the content pass's 1 MiB chunks with their read-ahead,
  // the folder took half the card (1.5x in all) before the content pass
  // read it again.
  TestKit::FatImage image;
  ASSERT_TRUE(image.makeDirectory("DCIM"));
  std::vector<std::pair<std::string, Bytes>> files;
  for (int i = 0; i < 560; ++i) {
    char name[16];
    std::snprintf(name, sizeof(name), "F%04d.BIN", i);
    files.emplace_back(name, TestKit::noise(0x10000, static_cast<std::uint64_t>(i) + 100));
  }
  for (std::size_t first = 0; first < files.size(); first += 16) {
    const auto begin = files.begin() + static_cast<std::ptrdiff_t>(first);
    ASSERT_TRUE(image.addFiles("DCIM", {begin, begin + 16}));
  }
  auto bytes = std::make_shared<const Bytes>(image.bytes());
  VX::Device* device = addDevice(bytes);
  ASSERT_NE(device, nullptr);
  ASSERT_EQ(FEngine.setMergedScan(true), ErrorCodes::resOK);
  ASSERT_EQ(FEngine.setLayoutAnalysisLevel(1), ErrorCodes::resOK);
  ASSERT_EQ(FEngine.setVolumeAnalysisLevel(1), ErrorCodes::resOK);
  FEngine.setFragmentedEnabled(false);
  ASSERT_EQ(scan(device), ErrorCodes::resOK);
  expectCleanHandOver();
  std::size_t named = 0;
  for (const EngineTest::RecoveredFile& file : FHandler.completed()) {
    if (!file.FNamed) continue;
    ++named;
    const std::size_t index = static_cast<std::size_t>(std::stoi(file.FName.substr(1, 4)));
    ASSERT_LT(index, files.size()) << file.FName;
    EXPECT_EQ(file.FBytes, files[index].second) << file.FName;
  }
  EXPECT_EQ(named, files.size());
  const std::uint64_t read = faults(0).FLedger.bytes();
  EXPECT_LE(read, bytes->size() + bytes->size() / 10) << read << " bytes read of " << bytes->size();
}

TEST_F(MergedScanReadsTest, AQuickFormattedCardsLostFilesAreNotReadAgain) {
  // A card after a quick format: its tables and root folder zeroed, every
  // folder lost. The lost-folder search finds DCIM; the runs of its files
  // are guesses the content scan judges. They are handed over as the scan
  // passes them, from its chunks: once after the scan, they were read a
  // third time.
  TestKit::FatImage image(TestKit::FatFormat{16, 512, 4, 34 * 1024});
  ASSERT_TRUE(image.makeDirectory("DCIM"));
  std::vector<std::pair<std::string, Bytes>> files;
  for (int i = 0; i < 8; ++i)
    files.emplace_back("FILE" + std::to_string(i) + ".BIN", TestKit::noise(3500000, static_cast<std::uint64_t>(i) + 1));
  ASSERT_TRUE(image.addFiles("DCIM", files));
  const TestKit::FatGeometry geometry = TestKit::fsckFatGeometry(image.path());
  ASSERT_NE(geometry.DataByte, 0u);
  Bytes formatted = image.bytes();
  std::fill(formatted.begin() + static_cast<std::ptrdiff_t>(geometry.FirstFatByte),
            formatted.begin() + static_cast<std::ptrdiff_t>(geometry.DataByte), 0);
  auto bytes = std::make_shared<const Bytes>(std::move(formatted));
  VX::Device* device = addDevice(bytes);
  ASSERT_NE(device, nullptr);
  ASSERT_EQ(FEngine.setMergedScan(true), ErrorCodes::resOK);
  ASSERT_EQ(FEngine.setLayoutAnalysisLevel(1), ErrorCodes::resOK);
  ASSERT_EQ(FEngine.setVolumeAnalysisLevel(1), ErrorCodes::resOK);
  // Smaller than the card, as a real card is than the cache.
  ASSERT_EQ(FEngine.setCacheMemoryLimit(24 << 20), ErrorCodes::resOK);
  FEngine.setFragmentedEnabled(false);
  ASSERT_EQ(scan(device), ErrorCodes::resOK);
  expectCleanHandOver();

  const std::vector<EngineTest::RecoveredFile> recovered = FHandler.completed();
  for (const auto& [name, data] : files) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(std::any_of(recovered.begin(), recovered.end(), [&](const EngineTest::RecoveredFile& r) {
      return r.FName == name && r.FBytes == data;
    }));
  }
  // The lost-folder search reads the data area, the content pass the card.
  // On a loaded machine the writer may fall a file or two behind what the
  // 24 MiB cache keeps and read those again (one file was seen in 1 run of
  // 20 here, and more on a CI run); reading the files a third time adds all
  // of them, so the bound allows half.
  std::uint64_t filesBytes = 0;
  for (const auto& file : files) filesBytes += file.second.size();
  const std::uint64_t read = faults(0).FLedger.bytes();
  EXPECT_LT(read, 2 * bytes->size() + filesBytes / 2) << read;
}

TEST_F(MergedScanReadsTest, TheUnitLookReadsOnlyItsBound) {
  // 128 MiB with no file system: the unit is inferred from the photos the
  // content scan finds at the start, then the scan with reassembly reads it
  // all. A look over the whole disk read it twice.
  constexpr std::uint64_t kBlocks = 128 * 2048;
  const std::vector<EngineTest::Placement> photos = {
      {"Canon1DmkIII.jpg", 8}, {"Google.jpg", 4096}, {"Sony.jpg", 65536}, {"Nikon.jpg", 200000}};
  auto bytes = deviceBytes(kBlocks, photos);
  VX::Device* device = addDevice(bytes);
  ASSERT_NE(device, nullptr);
  FEngine.setFragmentedEnabled(true);
  FEngine.setReassemblyUnit(0);
  ASSERT_EQ(scan(device), ErrorCodes::resOK);
  expectCleanHandOver();
  for (const EngineTest::Placement& p : photos) EXPECT_TRUE(recovered(p.FSample)) << p.FSample;
  const std::uint64_t read = faults(0).FLedger.bytes();
  EXPECT_GE(read, bytes->size());
  EXPECT_LE(read, bytes->size() + (64u << 20) + (4u << 20)) << read;
}

// A camera card made by mkfs.vfat and mcopy, its files copied by the writers
// or read where they lie (the wizard keeps a found file as its runs and reads
// its type from the bytes the scan lends): either way every file comes out
// byte-exact and the card is read about once. Before the reading in place,
// the wizard read every named file from the device a second time.
class CameraCardReadsTest : public EngineTest::ScanFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(CameraCardReadsTest, IsReadOnceAndEveryFileComesOutByteExact) {
  TestKit::FatImage image;  // FAT32 of some 40 MB
  std::vector<Bytes> files;
  for (int i = 0; i < 11; ++i) {
    files.push_back(TestKit::noise(3000000 + static_cast<std::size_t>(i) * 4099, static_cast<std::uint64_t>(i) + 20));
    ASSERT_TRUE(image.add("DSC" + std::to_string(1000 + i) + ".JPG", files.back()));
  }
  auto bytes = std::make_shared<const Bytes>(image.bytes());
  VX::Device* device = addDevice(bytes);
  ASSERT_NE(device, nullptr);
  ASSERT_EQ(FEngine.setMergedScan(true), ErrorCodes::resOK);
  ASSERT_EQ(FEngine.setLayoutAnalysisLevel(1), ErrorCodes::resOK);
  ASSERT_EQ(FEngine.setVolumeAnalysisLevel(1), ErrorCodes::resOK);
  FHandler.FReadInPlace = GetParam();
  ASSERT_EQ(scan(device), ErrorCodes::resOK);
  expectCleanHandOver();
  std::size_t named = 0;
  for (const EngineTest::RecoveredFile& file : FHandler.completed()) {
    if (!file.FNamed) continue;
    ++named;
    const std::size_t index = static_cast<std::size_t>(std::stoi(file.FName.substr(3, 4)) - 1000);
    ASSERT_LT(index, files.size()) << file.FName;
    EXPECT_EQ(file.FBytes, files[index]) << file.FName;
  }
  EXPECT_EQ(named, files.size());
  const std::uint64_t read = faults(0).FLedger.bytes();
  EXPECT_GE(read, bytes->size() * 9 / 10);
  EXPECT_LE(read, bytes->size() + bytes->size() / 10) << read << " bytes read of " << bytes->size();
}

// Copied by the writers (vx5-recover), or read where they lie (the wizard
// keeps a found file as its runs and reads its type from the bytes the scan
// lends; before, it read every named file from the device a second time).
INSTANTIATE_TEST_SUITE_P(Writers, CameraCardReadsTest, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "ReadInPlace" : "Copied"); });

}  // namespace

}  // namespace MergedScanReadsTestFile
