// A content scan on several threads scans the device in ranges at once. What
// it hands over must be what one thread finds: the same files, in the same
// order, with the same bytes, whichever way the range boundaries cut the
// files (a boundary inside a measured file, inside a file that runs until
// the next one, inside never-written space), for content scans and merged
// ones, with reassembly on and off.
#include "Engine/Device.h"
#include "Engine/Korvex.h"
#include "Engine/RecoveredFileInfo.h"
#include "Support/RecordingHandler.h"
#include "Support/SampleImage.h"
#include "Support/ScanFixture.h"
#include "TestKit/Fixtures.h"
#include "TestKit/LogCapture.h"
#include "TestKit/Noise.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace RangedScanTestFile {

using Bytes = std::vector<std::uint8_t>;

struct ScanWay {
  std::uint32_t FThreads = 1;
  std::uint64_t FRangeBytes = 0;
  bool FMerged = false;
  bool FReassembly = false;
  std::uint32_t FWriters = 1;
};

// The files as the handler was offered them (no bytes yet), and as they
// came back written: the writer and the listed-only files complete in an
// order of their own, so these are sorted by their runs.
struct Scanned {
  std::vector<EngineTest::RecoveredFile> FOffered;
  std::vector<EngineTest::RecoveredFile> FCompleted;
};

Scanned scanRecorded(VX::Korvex& engine, VX::Device* device) {
  Scanned scanned;
  EngineTest::RecordingHandler handler;
  handler.FOnRecoverable = [&scanned](const VX::RecoveredFileInfo& info) {
    EngineTest::RecoveredFile offered{info.getFileType(), info.getSize(), info.getFileNameSuggestion(), {},
                                      info.getPath()};
    offered.FRuns = info.getByteRuns();
    offered.FNamed = info.isFileSystemRecognized();
    offered.FContent = info.isContentRecognized();
    offered.FState = info.getState();
    scanned.FOffered.push_back(std::move(offered));
    return true;
  };
  engine.setEventHandler(&handler);
  EXPECT_EQ(engine.scan(device), ErrorCodes::resOK);
  engine.setEventHandler(nullptr);
  EXPECT_EQ(handler.outstanding(), 0u);
  EXPECT_TRUE(handler.violations().empty());
  scanned.FCompleted = handler.completed();
  std::sort(scanned.FCompleted.begin(), scanned.FCompleted.end(), [](const auto& a, const auto& b) {
    return std::tie(a.FRuns, a.FPath, a.FType) < std::tie(b.FRuns, b.FPath, b.FType);
  });
  return scanned;
}

Scanned scanImage(const std::string& path, const ScanWay& way) {
  VX::Korvex engine;
  EXPECT_EQ(engine.addVirtualDevice(path.c_str(), 512, 0, 0), ErrorCodes::resOK);
  EXPECT_EQ(engine.refreshDevices(), ErrorCodes::resOK);
  VX::Device* device = engine.findVirtualDevice(path.c_str());
  if (device == nullptr) {
    ADD_FAILURE() << "no device for " << path;
    return {};
  }
  engine.setScanThreads(way.FThreads);
  engine.setScanRangeBytes(way.FRangeBytes);
  engine.setWriterThreads(way.FWriters);
  engine.setFragmentedEnabled(way.FReassembly);
  EXPECT_EQ(engine.setMergedScan(way.FMerged), ErrorCodes::resOK);
  if (way.FMerged) {
    EXPECT_EQ(engine.setLayoutAnalysisLevel(1), ErrorCodes::resOK);
    EXPECT_EQ(engine.setVolumeAnalysisLevel(1), ErrorCodes::resOK);
  }
  return scanRecorded(engine, device);
}

// Stops at the first file that differs: the lists can be long.
void expectSameFiles(const std::vector<EngineTest::RecoveredFile>& one,
                     const std::vector<EngineTest::RecoveredFile>& many) {
  ASSERT_EQ(many.size(), one.size());
  for (std::size_t i = 0; i < one.size(); ++i) {
    SCOPED_TRACE("file " + std::to_string(i) + " of " + std::to_string(one.size()));
    ASSERT_EQ(many[i].FType, one[i].FType);
    ASSERT_EQ(many[i].FRuns, one[i].FRuns);
    ASSERT_EQ(many[i].FSize, one[i].FSize);
    ASSERT_EQ(many[i].FPath, one[i].FPath);
    ASSERT_EQ(many[i].FName, one[i].FName);
    ASSERT_EQ(many[i].FNamed, one[i].FNamed);
    ASSERT_EQ(many[i].FContent, one[i].FContent);
    ASSERT_EQ(many[i].FState, one[i].FState);
    ASSERT_TRUE(many[i].FBytes == one[i].FBytes);
  }
}

// The files the content scan found, in the order offered: a named file
// waiting for the content scan's word is handed over once the analysis has
// settled what begins in its data, which one thread and the ranges reach at
// steps of their own; the named files are compared as written.
std::vector<EngineTest::RecoveredFile> contentFiles(const std::vector<EngineTest::RecoveredFile>& files) {
  std::vector<EngineTest::RecoveredFile> found;
  std::copy_if(files.begin(), files.end(), std::back_inserter(found), [](const auto& f) { return !f.FNamed; });
  return found;
}

void expectSameScan(const Scanned& one, const Scanned& many) {
  {
    SCOPED_TRACE("in the order offered");
    expectSameFiles(contentFiles(one.FOffered), contentFiles(many.FOffered));
  }
  SCOPED_TRACE("as written");
  expectSameFiles(one.FCompleted, many.FCompleted);
}

// Every shared sample, each at a sector (where the scan looks), between
// random bytes, runs of zeros and copies cut short, twice over with other
// gaps: files of every kind of size, met by boundaries anywhere.
std::string writeSampleRun(const TestKit::TempDir& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(TestKit::samplePath("")))
    if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  Bytes image;
  const auto padToSector = [&image](std::uint32_t seed) {
    const Bytes noise = TestKit::randomBytes((512 - image.size() % 512) % 512, seed);
    image.insert(image.end(), noise.begin(), noise.end());
  };
  std::uint32_t seed = 1;
  for (int round = 0; round < 2; ++round) {
    for (const std::string& name : names) {
      const Bytes bytes = TestKit::readFileBytes(TestKit::samplePath(name));
      ++seed;
      const Bytes gap = TestKit::randomBytes(512 * ((seed * 7 + round) % 5), seed);
      image.insert(image.end(), gap.begin(), gap.end());
      if (seed % 11 == 0) image.insert(image.end(), 512 * (seed % 300), 0);
      if (seed % 13 == 0) {
        image.insert(image.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2));
        padToSector(seed + 1000);
      }
      image.insert(image.end(), bytes.begin(), bytes.end());
      padToSector(seed + 2000);
    }
  }
  return folder.writeFile("samples.img", image);
}

TEST(RangedScanTest, ContentScanFindsWhatOneThreadFinds) {
  TestKit::TempDir folder;
  const std::string path = writeSampleRun(folder);
  for (const bool reassembly : {false, true}) {
    SCOPED_TRACE(reassembly ? "reassembly on" : "reassembly off");
    const auto one = scanImage(path, {1, 0, false, reassembly});
    ASSERT_GT(one.FOffered.size(), 100u);
    // Ranges of 8 and 25 sectors and of 64 KiB: hundreds of boundaries, in
    // files and gaps alike, and more ranges than threads.
    for (const ScanWay way : {ScanWay{2, 4096}, ScanWay{3, 12800}, ScanWay{8, 65536}}) {
      SCOPED_TRACE(std::to_string(way.FThreads) + " threads, ranges of " + std::to_string(way.FRangeBytes));
      ScanWay scanned = way;
      scanned.FReassembly = reassembly;
      expectSameScan(one, scanImage(path, scanned));
    }
  }
}

TEST(RangedScanTest, MergedScanOfCardsFindsWhatOneThreadFinds) {
  for (const EngineTest::ImageKind kind : {EngineTest::ImageKind::Fat32, EngineTest::ImageKind::Exfat}) {
    SCOPED_TRACE(kind == EngineTest::ImageKind::Fat32 ? "FAT32" : "exFAT");
    TestKit::TempDir folder;
    const EngineTest::SampleImage image =
        EngineTest::buildSampleImage(kind, folder.file("card.img"), 40, EngineTest::defaultSamples(),
                                     EngineTest::defaultDeletedSamples());
    ASSERT_FALSE(::testing::Test::HasFailure());
    for (const bool merged : {true, false}) {
      for (const bool reassembly : {false, true}) {
        SCOPED_TRACE(std::string(merged ? "merged" : "content") + (reassembly ? ", reassembly on" : ""));
        const auto one = scanImage(image.FPath, {1, 0, merged, reassembly});
        ASSERT_FALSE(one.FOffered.empty());
        // Reassembly keeps the one-thread road: one look that it stays so.
        const std::vector<ScanWay> ways =
            reassembly ? std::vector<ScanWay>{{4, 262144}} : std::vector<ScanWay>{{4, 262144}, {2, 1 << 20}};
        for (const ScanWay& way : ways) {
          SCOPED_TRACE(std::to_string(way.FThreads) + " threads, ranges of " + std::to_string(way.FRangeBytes));
          expectSameScan(one, scanImage(image.FPath, {way.FThreads, way.FRangeBytes, merged, reassembly}));
        }
      }
    }
  }
}

// Files copied side by side by several writer threads come back as one
// writer's: the same files offered in the same order, written with the same
// bytes, on a card's merged scan (named and content files) and on a content
// scan of every sample. (The writer's own order is WriterThreadTest's.)
TEST(RangedScanTest, WritersSideBySideCompleteAsOneWriter) {
  TestKit::TempDir folder;
  const EngineTest::SampleImage card =
      EngineTest::buildSampleImage(EngineTest::ImageKind::Fat32, folder.file("card.img"), 40,
                                   EngineTest::defaultSamples(), EngineTest::defaultDeletedSamples());
  ASSERT_FALSE(::testing::Test::HasFailure());
  const std::string samples = writeSampleRun(folder);
  for (const auto& [path, merged] : {std::pair{card.FPath, true}, std::pair{samples, false}}) {
    SCOPED_TRACE(merged ? "merged card" : "content scan of the samples");
    const auto one = scanImage(path, {4, 0, merged, true, 1});
    ASSERT_GT(one.FCompleted.size(), 10u);
    for (const std::uint32_t writers : {2u, 4u}) {
      SCOPED_TRACE(std::to_string(writers) + " writer threads");
      const auto many = scanImage(path, {4, 0, merged, true, writers});
      expectSameScan(one, many);
    }
  }
}

// A cancel in the middle of a scan in ranges (the handler answers Cancel at
// a file): the files offered up to it are one thread's first ones, every
// file handed to the writer comes back, and the scan ends cancelled with
// its workers stopped.
TEST(RangedScanTest, CancelMidScanKeepsOneThreadsFirstFiles) {
  TestKit::TempDir folder;
  const std::string path = writeSampleRun(folder);
  const auto one = scanImage(path, {1, 0, false, false});
  constexpr std::size_t cancelAt = 60;
  ASSERT_GT(one.FOffered.size(), 2 * cancelAt);
  VX::Korvex engine;
  ASSERT_EQ(engine.addVirtualDevice(path.c_str(), 512, 0, 0), ErrorCodes::resOK);
  ASSERT_EQ(engine.refreshDevices(), ErrorCodes::resOK);
  VX::Device* device = engine.findVirtualDevice(path.c_str());
  ASSERT_NE(device, nullptr);
  engine.setScanThreads(4);
  engine.setScanRangeBytes(65536);
  engine.setFragmentedEnabled(false);
  std::vector<std::pair<VX::EFileType, std::vector<std::pair<std::uint64_t, std::uint64_t>>>> offered;
  EngineTest::RecordingHandler handler;
  handler.FOnRecoverable = [&offered](const VX::RecoveredFileInfo& info) {
    offered.emplace_back(info.getFileType(), info.getByteRuns());
    return offered.size() < cancelAt;
  };
  engine.setEventHandler(&handler);
  EXPECT_EQ(engine.scan(device), ErrorCodes::resCancelled);
  engine.setEventHandler(nullptr);
  EXPECT_EQ(handler.outstanding(), 0u);
  EXPECT_TRUE(handler.violations().empty());
  ASSERT_EQ(offered.size(), cancelAt);
  for (std::size_t i = 0; i < cancelAt; ++i) {
    SCOPED_TRACE("file " + std::to_string(i));
    EXPECT_EQ(offered[i].first, one.FOffered[i].FType);
    EXPECT_EQ(offered[i].second, one.FOffered[i].FRuns);
  }
}

// With the range size left to the engine, a device of a few dozen MiB is
// scanned in ranges (a line of the log says so) and a smaller one on one
// thread; either way the files are one thread's. A sparse image: its
// never-written stretches cost the scan nothing.
TEST(RangedScanTest, ChosenRangeSizeFollowsTheDevice) {
  TestKit::TempDir folder;
  const Bytes run = TestKit::readFileBytes(writeSampleRun(folder));
  constexpr std::uint64_t mib = 1 << 20;
  const std::string path = folder.file("large.img");
  {
    std::ofstream out(path, std::ios::binary);
    // At the start, across the default ranges' first boundary, and at the
    // last range's first byte.
    for (const std::uint64_t at : {std::uint64_t{0}, 32 * mib - run.size() / 2 / 512 * 512, 64 * mib}) {
      out.seekp(static_cast<std::streamoff>(at));
      out.write(reinterpret_cast<const char*>(run.data()), static_cast<std::streamsize>(run.size()));
    }
  }
  std::filesystem::resize_file(path, 80 * mib);
  const auto one = scanImage(path, {1, 0, false, false});
  ASSERT_GT(one.FOffered.size(), 300u);
  TestKit::LogCapture capture;
  const auto chosen = scanImage(path, {4, VX::Korvex::kScanRangeChosen, false, false});
  const std::vector<std::string> messages = capture.messages();
  EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                          [](const std::string& m) { return m.find("in 3 ranges of 33554432 bytes") != std::string::npos; }),
            1)
      << "80 MiB on 4 threads: ranges of the least size, 32 MiB";
  expectSameScan(one, chosen);

  capture.clear();
  const std::string small = writeSampleRun(folder);
  const auto smallOne = scanImage(small, {1, 0, false, false});
  expectSameScan(smallOne, scanImage(small, {4, VX::Korvex::kScanRangeChosen, false, false}));
  for (const std::string& message : capture.messages()) EXPECT_EQ(message.find(" ranges of "), std::string::npos) << message;
}

// Unreadable sectors in a range, across a boundary and at a range's first
// block: the scan thread skips them as one thread does, and the files
// before and after them are the same.
class RangedFaultTest : public EngineTest::ScanFixture {};

TEST_F(RangedFaultTest, UnreadableDataIsSkippedAsByOneThread) {
  TestKit::TempDir folder;
  auto bytes = std::make_shared<Bytes>(TestKit::readFileBytes(writeSampleRun(folder)));
  VX::Device* device = addDevice(bytes);
  ASSERT_NE(device, nullptr);
  // Sectors of 64 KiB ranges: inside one, across the boundary at 256 KiB,
  // a range's first sectors, and a long run over two boundaries.
  for (const auto& [first, count] : std::vector<std::pair<std::uint64_t, std::uint64_t>>{
           {40, 3}, {510, 4}, {1024, 2}, {1500, 400}})
    faults().add(first, first + count, ErrorCodes::resIOError);
  FEngine.setFragmentedEnabled(false);
  FEngine.setScanThreads(1);
  const Scanned one = scanRecorded(FEngine, device);
  const std::vector<VX::UnreadableRange> oneUnreadable = FEngine.getUnreadableRanges();
  ASSERT_GT(one.FOffered.size(), 100u);
  ASSERT_FALSE(oneUnreadable.empty());
  FEngine.setScanThreads(4);
  FEngine.setScanRangeBytes(65536);
  const Scanned many = scanRecorded(FEngine, device);
  expectSameScan(one, many);
  const std::vector<VX::UnreadableRange> manyUnreadable = FEngine.getUnreadableRanges();
  ASSERT_EQ(manyUnreadable.size(), oneUnreadable.size());
  for (std::size_t i = 0; i < oneUnreadable.size(); ++i) {
    EXPECT_EQ(manyUnreadable[i].firstSector, oneUnreadable[i].firstSector);
    EXPECT_EQ(manyUnreadable[i].sectorCount, oneUnreadable[i].sectorCount);
  }
}

// The same on a card scanned with its file system (merged): the files named
// and found are one thread's, with ranges whose scans fail in the files.
TEST_F(RangedFaultTest, UnreadableDataOfAMergedCardIsSkippedAsByOneThread) {
  TestKit::TempDir folder;
  const EngineTest::SampleImage image =
      EngineTest::buildSampleImage(EngineTest::ImageKind::Fat32, folder.file("card.img"), 40,
                                   EngineTest::defaultSamples(), EngineTest::defaultDeletedSamples());
  ASSERT_FALSE(::testing::Test::HasFailure());
  auto bytes = std::make_shared<Bytes>(TestKit::readFileBytes(image.FPath));
  VX::Device* device = addDevice(bytes);
  ASSERT_NE(device, nullptr);
  // Past the tables, in the files' data: inside a 256 KiB range, across the
  // boundaries at 10 and 16 MiB, and at a range's first sector.
  for (const auto& [first, count] : std::vector<std::pair<std::uint64_t, std::uint64_t>>{
           {16900, 3}, {20478, 4}, {24576, 2}, {32700, 300}})
    faults().add(first, first + count, ErrorCodes::resIOError);
  FEngine.setFragmentedEnabled(false);
  ASSERT_EQ(FEngine.setMergedScan(true), ErrorCodes::resOK);
  ASSERT_EQ(FEngine.setLayoutAnalysisLevel(1), ErrorCodes::resOK);
  ASSERT_EQ(FEngine.setVolumeAnalysisLevel(1), ErrorCodes::resOK);
  FEngine.setScanThreads(1);
  const Scanned one = scanRecorded(FEngine, device);
  ASSERT_GT(one.FCompleted.size(), 10u);
  ASSERT_FALSE(FEngine.getUnreadableRanges().empty());
  FEngine.setScanThreads(4);
  FEngine.setScanRangeBytes(262144);
  expectSameScan(one, scanRecorded(FEngine, device));
}

}  // namespace RangedScanTestFile
