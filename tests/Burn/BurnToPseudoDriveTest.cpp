// The burn controller over the libburn backend, with a "stdio:" pseudo-drive
// standing in for the recorder: each disc is an image file, which xorriso
// reads back.

#include "Burn/BurnController.h"

#include "DiscRec/DiscRec.h"
#include "DiscRec/ImageSizeEstimate.h"
#include "TestKit/Fixtures.h"
#include "TestKit/PseudoDrive.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

namespace BurnToPseudoDriveTestFile {

namespace {

namespace fs = std::filesystem;
using Burn::BurnController;
using Burn::PendingFile;

using TestKit::PseudoWriter;
using TestKit::jolietFiles;
using TestKit::pseudoWriterId;

// Ticks every 20 ms, as often as needed, until `done` or ten seconds.
bool tickUntil(BurnController& controller, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    controller.tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

PendingFile sample(const std::string& name, const std::string& folder) {
  PendingFile file;
  file.FSourcePath = TestKit::samplePath(name);
  file.FFolder = folder;
  file.FSize = fs::file_size(file.FSourcePath);
  return file;
}

std::deque<PendingFile> samples() {
  return {sample("Canon.jpg", "Image"), sample("BMP.bmp", "Image"),   sample("GIF.gif", "Image"),
          sample("AIFF.aif", "Audio"),  sample("MP3.mp3", "Audio"),   sample("Flash.flv", "Video"),
          sample("DV.dv", "Video")};
}

std::uint64_t imageSectors(const std::deque<PendingFile>& files) {
  DiscRec::ImageSizeEstimate estimate;
  for (const auto& f : files) estimate.addFile(Burn::discPathOf(f), f.FSize);
  return estimate.sectors();
}

TEST(BurnToPseudoDrive, SpreadsTheFilesOverTwoDiscsByteExact) {
  TestKit::TempDir dir;
  const std::deque<PendingFile> files = samples();
  std::uint64_t total = 0;
  for (const auto& f : files) total += f.FSize;
  // A disc for the first four files: the other three go onto a second one.
  const std::string image = dir.file("disc.iso");
  PseudoWriter writer(image, imageSectors({files.begin(), files.begin() + 4}));
  BurnController controller(nullptr, files);
  ASSERT_EQ(controller.start(pseudoWriterId), ErrorCodes::resOK);

  ASSERT_TRUE(tickUntil(controller, [&] { return controller.consumedDVD() == 1 || controller.state() == Burn::Failed; }));
  ASSERT_NE(controller.state(), Burn::Failed) << ErrorCodes::resultAsString(controller.errorCode());
  EXPECT_EQ(controller.completedCount(), 4u);
  // The written disc is taken out; the next one is blank.
  fs::rename(image, dir.file("first.iso"));
  ASSERT_TRUE(tickUntil(controller, [&] {
    return controller.state() == Burn::CompletedOK || controller.state() == Burn::Failed;
  }));
  ASSERT_EQ(controller.state(), Burn::CompletedOK) << ErrorCodes::resultAsString(controller.errorCode());
  EXPECT_EQ(controller.consumedDVD(), 2u);
  EXPECT_EQ(controller.completedCount(), files.size());
  EXPECT_EQ(controller.completedSize(), total);

  const auto first = jolietFiles(dir.file("first.iso"), dir);
  const auto second = jolietFiles(image, dir);
  EXPECT_FALSE(first.empty());
  EXPECT_FALSE(second.empty());
  for (const auto& f : files) {
    const std::string path = Burn::discPathOf(f);
    const bool onFirst = first.count(path) != 0, onSecond = second.count(path) != 0;
    EXPECT_NE(onFirst, onSecond) << path << " must be on exactly one disc";
    const auto& bytes = onFirst ? first.at(path) : onSecond ? second.at(path) : std::vector<std::uint8_t>{};
    EXPECT_TRUE(bytes == TestKit::readFileBytes(f.FSourcePath)) << path << " differs";
  }
  std::string names;
  for (const auto& [path, bytes] : first) names += " 1:" + path;
  for (const auto& [path, bytes] : second) names += " 2:" + path;
  EXPECT_EQ(first.size() + second.size(), files.size()) << names;
}

// The estimate is what the writer needs: a set burns onto a disc of exactly
// its size, and with one sector less the last file waits for the next disc.
TEST(BurnToPseudoDrive, ADiscOfTheEstimatedSizeTakesTheWholeSet) {
  const std::deque<PendingFile> files = samples();
  for (const std::int64_t spare : {0, -1}) {
    TestKit::TempDir dir;
    const std::string image = dir.file("disc.iso");
    PseudoWriter writer(image, static_cast<std::uint64_t>(static_cast<std::int64_t>(imageSectors(files)) + spare));
    BurnController controller(nullptr, files);
    ASSERT_EQ(controller.start(pseudoWriterId), ErrorCodes::resOK);
    ASSERT_TRUE(tickUntil(controller, [&] {
      return controller.consumedDVD() == 1 || controller.state() == Burn::Failed;
    }));
    ASSERT_NE(controller.state(), Burn::Failed) << spare << " " << ErrorCodes::resultAsString(controller.errorCode());
    if (spare == 0) {
      EXPECT_EQ(controller.state(), Burn::CompletedOK);
      EXPECT_EQ(jolietFiles(image, dir).size(), files.size());
    } else {
      ASSERT_EQ(controller.pendingFiles().size(), 1u);
      EXPECT_EQ(Burn::discPathOf(controller.pendingFiles().front()), Burn::discPathOf(files.back()));
      EXPECT_EQ(jolietFiles(image, dir).size(), files.size() - 1);
      controller.cancel();
    }
  }
}

}  // namespace

}  // namespace BurnToPseudoDriveTestFile
