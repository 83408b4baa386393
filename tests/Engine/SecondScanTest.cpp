// Two scans in a row on one engine: each run's state is its own, made as the
// scan begins and gone when it returns, so a scan finds and reports what the
// same scan on a fresh engine does, whatever ran before it. The card holds a
// photo inside a named file's data (ARCHIVE.BIN): a merged scan takes it as
// that file's own bytes; a content scan after it must find the photo again.

#include "Engine/Device.h"
#include "Engine/Korvex.h"
#include "Support/RecordingHandler.h"
#include "TestKit/FatImage.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace SecondScanTestFile {

namespace {

using Bytes = std::vector<std::uint8_t>;

enum class EKind { content, merged, fileSystems };

// What one scan gave: every file by name, type, size, state and first
// byte, and the scan's reports.
struct Outcome {
  std::multiset<std::tuple<std::string, int, std::uint64_t, int, std::uint64_t>> FFiles;
  std::tuple<std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t> FBound;
  std::size_t FUnreadable = 0;
};

Outcome scan(VX::Korvex& engine, const std::string& image, EKind kind) {
  Outcome outcome;
  EXPECT_EQ(engine.setScanMode(kind == EKind::fileSystems ? 1 : 0), ErrorCodes::resOK);
  EXPECT_EQ(engine.setMergedScan(kind == EKind::merged), ErrorCodes::resOK);
  EXPECT_EQ(engine.setLayoutAnalysisLevel(1), ErrorCodes::resOK);
  EXPECT_EQ(engine.setVolumeAnalysisLevel(1), ErrorCodes::resOK);
  engine.setFragmentedEnabled(kind == EKind::merged);
  VX::Device* device = engine.findVirtualDevice(image.c_str());
  if (device == nullptr) {
    ADD_FAILURE() << "no device for " << image;
    return outcome;
  }
  EngineTest::RecordingHandler handler;
  engine.setEventHandler(&handler);
  EXPECT_EQ(engine.scan(device), ErrorCodes::resOK);
  engine.setEventHandler(nullptr);
  EXPECT_TRUE(handler.violations().empty());
  for (const EngineTest::RecoveredFile& file : handler.completed())
    outcome.FFiles.emplace(file.FName, static_cast<int>(file.FType), file.FSize, static_cast<int>(file.FState),
                           file.FRuns.empty() ? 0 : file.FRuns.front().first);
  const VX::OutputBoundReport bound = engine.outputBoundReport();
  outcome.FBound = {bound.deviceBytes, bound.foundBytes, bound.keptBytes, bound.skippedFiles, bound.skippedBytes};
  outcome.FUnreadable = engine.getUnreadableRanges().size();
  return outcome;
}

std::unique_ptr<VX::Korvex> engineOver(const std::string& image) {
  auto engine = std::make_unique<VX::Korvex>();
  EXPECT_EQ(engine->addVirtualDevice(image.c_str(), 512, 0, 0), ErrorCodes::resOK);
  EXPECT_EQ(engine->refreshDevices(), ErrorCodes::resOK);
  return engine;
}

TEST(SecondScanTest, FindsWhatAFreshEngineFindsWhateverRanBefore) {
  TestKit::FatImage card;
  Bytes archive(8192, 0);
  const Bytes photo = TestKit::readFileBytes(TestKit::samplePath("Canon.jpg"));
  archive.insert(archive.end(), photo.begin(), photo.end());
  archive.resize(archive.size() + 8192, 0);
  ASSERT_TRUE(card.add("ARCHIVE.BIN", archive));
  ASSERT_TRUE(card.add("PHOTO.JPG", TestKit::readFileBytes(TestKit::samplePath("Kodak.jpg"))));
  ASSERT_TRUE(card.add("GONE.JPG", TestKit::readFileBytes(TestKit::samplePath("Sony.jpg"))));
  ASSERT_TRUE(card.remove("GONE.JPG"));

  const EKind kinds[] = {EKind::merged, EKind::content, EKind::fileSystems};
  for (const EKind first : kinds) {
    for (const EKind second : kinds) {
      SCOPED_TRACE(std::to_string(static_cast<int>(first)) + " then " + std::to_string(static_cast<int>(second)));
      const std::unique_ptr<VX::Korvex> used = engineOver(card.path());
      (void)scan(*used, card.path(), first);
      const Outcome after = scan(*used, card.path(), second);
      const std::unique_ptr<VX::Korvex> fresh = engineOver(card.path());
      const Outcome alone = scan(*fresh, card.path(), second);
      EXPECT_EQ(after.FFiles, alone.FFiles);
      EXPECT_EQ(after.FBound, alone.FBound);
      EXPECT_EQ(after.FUnreadable, alone.FUnreadable);
    }
  }
  // The content scan finds the photo inside the archive's data.
  const std::unique_ptr<VX::Korvex> engine = engineOver(card.path());
  const Outcome content = scan(*engine, card.path(), EKind::content);
  EXPECT_EQ(content.FFiles.size(), 3u);
}

}  // namespace

}  // namespace SecondScanTestFile
