// The image size estimate against the images libisofs really lays out: the
// estimate must never be smaller, and should be close.

#include "DiscRec/ImageSizeEstimate.h"

#include "DiscRec/DiscRec.h"
#include "DiscRec/FileSystemOSX.h"
#include "TestKit/TempDir.h"
#include "linux/discrec/LibBurnDiscRec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ImageSizeEstimateTestFile {

namespace {

namespace fs = std::filesystem;

struct EstimateCase {
  const char* FName;
  std::vector<std::pair<std::string, std::uint64_t>> FFiles;  // disc path, size
  std::uint64_t FSlack;  // sectors the estimate may count more than the image
};

std::vector<std::pair<std::string, std::uint64_t>> numbered(const std::string& folder, int count, std::uint64_t size,
                                                              const std::string& stem = "IMG_") {
  std::vector<std::pair<std::string, std::uint64_t>> files;
  for (int i = 0; i < count; ++i) files.emplace_back(folder + "/" + stem + std::to_string(1000 + i) + ".JPG", size);
  return files;
}

std::vector<std::pair<std::string, std::uint64_t>> manyFolders(int count) {
  std::vector<std::pair<std::string, std::uint64_t>> files;
  for (int i = 0; i < count; ++i) files.emplace_back("Folder " + std::to_string(i) + "/f.txt", 100);
  return files;
}

std::vector<std::pair<std::string, std::uint64_t>> deepAndLong() {
  std::string path;
  for (int i = 0; i < 12; ++i) path += "Level" + std::to_string(i) + "/";
  return {{path + "deep.jpg", 3000},
          {"Pictures/" + std::string(140, 'x') + ".jpeg", 10},
          {"Pictures/" + std::string(150, 'y'), 10},
          {"Strand Café 🌊/Früh\\stück.aif", 70000},
          {"Pictures/a.jpg", 1},
          {"Pictures/A.JPG", 1},
          {"Pictures/noextension", 0}};
}

class ImageSizeEstimateTest : public ::testing::TestWithParam<EstimateCase> {};

TEST_P(ImageSizeEstimateTest, IsNeverBelowTheLaidOutImage) {
  const EstimateCase& c = GetParam();
  TestKit::TempDir dir;
  auto previous = DiscRec::setPlatform(std::make_shared<DiscRec::LibBurnDiscRec>(
      std::vector<DiscRec::LibBurn::RecorderSpec>{}));
  std::uint64_t actual = 0;
  DiscRec::ImageSizeEstimate estimate;
  {
    DiscRec::FileSystem fileSystem;
    int n = 0;
    for (const auto& [discPath, size] : c.FFiles) {
      // Sparse sources: only sizes are read while the image is laid out.
      const std::string source = dir.file("source" + std::to_string(n++));
      { std::ofstream(source).flush(); }
      fs::resize_file(source, size);
      ASSERT_EQ(fileSystem.addFile(source, discPath), ErrorCodes::resOK) << discPath;
      estimate.addFile(discPath, size);
    }
    DiscRec::Image* raw = nullptr;
    ASSERT_EQ(fileSystem.createImage(raw), ErrorCodes::resOK);
    std::unique_ptr<DiscRec::Image> image(raw);
    actual = image->length();
  }
  DiscRec::setPlatform(previous);
  ASSERT_GT(actual, 0u);
  EXPECT_GE(estimate.sectors(), actual);
  EXPECT_LE(estimate.sectors(), actual + c.FSlack) << "estimate " << estimate.sectors() << ", image " << actual;
}

INSTANTIATE_TEST_SUITE_P(
    Trees, ImageSizeEstimateTest,
    ::testing::Values(
        EstimateCase{"Empty", {}, 0},
        EstimateCase{"OneByteAtTheRoot", {{"a.jpg", 1}}, 0},
        EstimateCase{"SectorEdges", {{"Pictures/zero.jpg", 0}, {"Pictures/b.jpg", 2048}, {"Music/c.mp3", 2049}}, 0},
        EstimateCase{"DirectoriesPastTheFirstDataSector",
                     {{"A/a", 1}, {"B/b", 1}, {"C/c", 1}, {"D/d", 1}, {"E/e", 1}, {"F/f", 1}, {"G/g", 1}}, 0},
        EstimateCase{"ThreeHundredPhotosInOneFolder", numbered("Pictures", 300, 5000), 6},
        EstimateCase{"LongNamesInOneFolder", numbered("Pictures", 120, 1, std::string(80, 'p')), 4},
        EstimateCase{"PathTablesPastOneSector", manyFolders(120), 4},
        EstimateCase{"DeepLongUnicodeAndClashingNames", deepAndLong(), 2},
        EstimateCase{"FileOfFiveGiBInTwoExtents", {{"Video/video.mov", 5ull << 30}}, 0}),
    [](const auto& info) { return std::string(info.param.FName); });

TEST(ImageSizeEstimate, AskingChangesNothing) {
  DiscRec::ImageSizeEstimate estimate;
  const std::uint64_t empty = estimate.sectors();
  EXPECT_EQ(estimate.sectorsWith("Pictures/a.jpg", 4097), empty + 3);
  EXPECT_EQ(estimate.sectors(), empty);
  estimate.addFile("Pictures/a.jpg", 4097);
  EXPECT_EQ(estimate.sectors(), empty + 3);
}

}  // namespace

}  // namespace ImageSizeEstimateTestFile
