// vx5-recover and recordings cut before their index (a camera whose battery
// died): the exact bytes are written as found, and beside them a copy with
// a new index, "<name> (repaired).mp4", built with the set-up of a finished
// movie of the same camera from the same run. With no file system and on a
// FAT card (mkfs.vfat and mcopy at test time). The recordings are
// tests/fixtures/cut-recordings (tools/fixtures/make-cut-recording-fixtures.sh):
// 15 pictures, each of which the repaired copy must give back in ffprobe.

#include "CommandLine/ReportSchema.h"
#include "TestKit/Fixtures.h"
#include "TestKit/RecoverRun.h"
#include "TestKit/Noise.h"
#include "TestKit/RunTool.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "VX5BuildPaths.h"

namespace CutRecordingRecoverTestFile {

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr long picturesRecorded = 15;

using TestKit::RecoverRun;

RecoverRun recover(const std::vector<std::string>& arguments) {
  return TestKit::runRecover(VX5_RECOVER_PATH, arguments);
}

long decodedPictures(const std::string& path) {
  std::string output;
  const int code = TestKit::runToolWithIO({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                                           "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", path},
                                          "", output);
  return code != 0 || output.empty() ? -1 : std::stol(output);
}

// The one file below `folder` with that name, "" when there is none.
std::string findSaved(const std::string& folder, const std::string& name) {
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.path().filename() == name) return entry.path().string();
  return {};
}

struct CameraCase {
  const char* FName;
  const char* FDonor;  // "" for none
  const char* FCut;
};

class CutRecordingRecoverTest : public ::testing::TestWithParam<CameraCase> {};

TEST_P(CutRecordingRecoverTest, WithoutFileSystemTheCopyBesideTheExactBytesPlays) {
  const CameraCase& c = GetParam();
  TestKit::TempDir dir;
  constexpr std::size_t slot = 32 * 1024;
  Bytes image = TestKit::noise(slot * 5, 117);
  const Bytes cut = TestKit::readFileBytes(TestKit::fixturePath(std::string("cut-recordings/") + c.FCut));
  std::vector<std::string> expected;
  if (*c.FDonor != '\0') {
    const Bytes donor = TestKit::readFileBytes(TestKit::fixturePath(std::string("cut-recordings/") + c.FDonor));
    std::copy(donor.begin(), donor.end(), image.begin() + slot);
  }
  std::copy(cut.begin(), cut.end(), image.begin() + 3 * slot);
  const std::string out = dir.file("out");
  const RecoverRun run = recover({"--quiet", "--no-file-systems", dir.writeFile("card.img", image), out});
  ASSERT_EQ(run.exitCode, 0) << run.err;

  // The exact bytes, as found: the recording and what follows it on the card.
  const std::string saved = out + (*c.FDonor != '\0' ? "/Videos/File002.mp4" : "/Videos/File001.mp4");
  const Bytes found = TestKit::readFileBytes(saved);
  ASSERT_GE(found.size(), cut.size());
  EXPECT_TRUE(std::equal(cut.begin(), cut.end(), found.begin()));
  const std::string repaired = saved.substr(0, saved.size() - 4) + " (repaired).mp4";
  EXPECT_EQ(CommandLineTestKit::schemaErrors(out + "/vx5-report.xml"), "");
  if (*c.FDonor == '\0') {
    EXPECT_FALSE(fs::exists(repaired));
    EXPECT_NE(run.out.find("not repaired: Videos/File001.mp4 (cut before its index): no finished movie of the same "
                           "camera"),
              std::string::npos)
        << run.out;
    return;
  }
  ASSERT_TRUE(fs::exists(repaired)) << run.out << run.err;
  EXPECT_NE(run.out.find("repaired: Videos/File002.mp4 (cut before its index) as Videos/File002 (repaired).mp4"),
            std::string::npos)
      << run.out;
  EXPECT_GE(decodedPictures(repaired), picturesRecorded);
  const Bytes reportBytes = TestKit::readFileBytes(out + "/vx5-report.xml");
  const std::string report(reportBytes.begin(), reportBytes.end());
  EXPECT_NE(report.find("<vx5:saved_path>Videos/File002 (repaired).mp4</vx5:saved_path>"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cameras, CutRecordingRecoverTest,
                         ::testing::Values(CameraCase{"H264", "h264-donor.mp4", "h264-cut.mp4"},
                                           CameraCase{"HEVC", "hevc-donor.mp4", "hevc-cut.mp4"},
                                           CameraCase{"NoDonor", "", "h264-cut.mp4"}),
                         [](const auto& info) { return std::string(info.param.FName); });

// On a FAT card the recording keeps its name: "CAM0002 (repaired).mp4"
// beside "CAM0002.MP4".
TEST(CutRecordingFatTest, TheCopyTakesTheFileSystemName) {
  TestKit::TempDir dir;
  const std::string image = dir.file("card.img");
  { std::ofstream(image, std::ios::binary).close(); }
  fs::resize_file(image, 8 << 20);
  ASSERT_EQ(TestKit::runTool({"mkfs.vfat", "-n", "CAMERA", image}), 0);
  ASSERT_EQ(TestKit::runTool({"mmd", "-i", image, "::DCIM"}), 0);
  ASSERT_EQ(TestKit::runTool({"mcopy", "-i", image, TestKit::fixturePath("cut-recordings/h264-donor.mp4"),
                              "::DCIM/CAM0001.MP4"}),
            0);
  ASSERT_EQ(TestKit::runTool({"mcopy", "-i", image, TestKit::fixturePath("cut-recordings/h264-cut.mp4"),
                              "::DCIM/CAM0002.MP4"}),
            0);
  const std::string out = dir.file("out");
  const RecoverRun run = recover({"--quiet", image, out});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string cut = findSaved(out, "CAM0002.MP4");
  ASSERT_FALSE(cut.empty()) << run.out;
  EXPECT_EQ(TestKit::readFileBytes(cut), TestKit::readFileBytes(TestKit::fixturePath("cut-recordings/h264-cut.mp4")));
  const std::string repaired = findSaved(out, "CAM0002 (repaired).mp4");
  ASSERT_FALSE(repaired.empty()) << run.out;
  EXPECT_EQ(fs::path(repaired).parent_path(), fs::path(cut).parent_path());
  EXPECT_GE(decodedPictures(repaired), picturesRecorded);
}

}  // namespace

}  // namespace CutRecordingRecoverTestFile
