// The wizard's save and recordings cut before their index (a camera whose
// battery died): a FAT card made at test time holds a finished movie and a
// cut one of the same camera (tests/fixtures/cut-recordings, from
// tools/fixtures/make-cut-recording-fixtures.sh, 15 pictures each); after
// the save the exact bytes stand as found and "<name> (repaired).mp4" beside
// them plays, and the outcome counts it. The card is never written.
#include "VXApp/VXBaseController.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Support/ControllerMachine.h"
#include "TestKit/FatImage.h"
#include "TestKit/Fixtures.h"
#include "TestKit/RunTool.h"

namespace SaveCutRecordingTestFile {

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr long picturesRecorded = 15;

long decodedPictures(const std::string& path) {
  std::string output;
  const int code = TestKit::runToolWithIO({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                                           "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", path},
                                          "", output);
  return code != 0 || output.empty() ? -1 : std::stol(output);
}

Bytes cutRecording(const std::string& name) {
  return TestKit::readFileBytes(TestKit::fixturePath("cut-recordings/" + name));
}

struct CameraCase {
  const char* FName;
  const char* FDonor;  // "" for none
  const char* FCut;
};

class SaveCutRecordingTest : public ::testing::TestWithParam<CameraCase> {};

TEST_P(SaveCutRecordingTest, TheSavedCutRecordingGetsACopyThatPlays) {
  const CameraCase& c = GetParam();
  const bool withDonor = *c.FDonor != '\0';
  TestKit::FatImage card;
  ASSERT_TRUE(card.makeDirectory("DCIM"));
  if (withDonor) {
    ASSERT_TRUE(card.add("DCIM/CAM0001.MP4", cutRecording(c.FDonor)));
  }
  const Bytes cut = cutRecording(c.FCut);
  ASSERT_TRUE(card.add("DCIM/CAM0002.MP4", cut));
  const Bytes cardBefore = TestKit::readFileBytes(card.path());

  VXAppTest::Machine m;
  auto& c2 = *m.controller;
  ASSERT_NE(c2.addImageFileDevice(card.path()), nullptr);
  c2.setSelectedDevice(card.path());
  c2.setScanMode(VXApp::smContentOverlapping);
  c2.applyFileTypeSelection();
  ASSERT_EQ(c2.engine()->setMergedScan(true), ErrorCodes::resOK);
  c2.startScan();
  ASSERT_TRUE(m.pumpUntil([&] { return !c2.isScanning(); }));
  c2.startSave();
  ASSERT_TRUE(m.pumpUntil([&] { return !c2.isSaving(); }));

  std::string session = c2.targetDirectory(-1);
  while (session.ends_with('/')) session.pop_back();
  const std::string saved = session + "/VX5TEST/DCIM/CAM0002.MP4";
  const std::string repaired = session + "/VX5TEST/DCIM/CAM0002 (repaired).mp4";
  ASSERT_TRUE(VXAppTest::pathExists(saved)) << saved;
  EXPECT_EQ(TestKit::readFileBytes(saved), cut) << "the exact bytes stay as found";
  const VXApp::SaveOutcome& outcome = c2.lastSaveOutcome();
  if (!withDonor) {
    EXPECT_FALSE(std::filesystem::exists(repaired));
    EXPECT_EQ(outcome.repaired, 0u);
    EXPECT_EQ(outcome.notRepaired, 1u);
    EXPECT_EQ(outcome.notRepairedFile, "CAM0002.MP4");
    EXPECT_EQ(outcome.notRepairedWhy, "NoDonor");
  } else {
    ASSERT_TRUE(VXAppTest::pathExists(repaired)) << repaired;
    EXPECT_EQ(outcome.repaired, 1u);
    EXPECT_EQ(outcome.notRepaired, 0u);
    // At least 95% of the pictures written: here every one of them.
    EXPECT_GE(decodedPictures(repaired), picturesRecorded);
    // A finished movie is no donor to itself and gets no copy.
    EXPECT_FALSE(std::filesystem::exists(session + "/VX5TEST/DCIM/CAM0001 (repaired).mp4"));
  }
  EXPECT_EQ(TestKit::readFileBytes(card.path()), cardBefore) << "the card is never written";
}

INSTANTIATE_TEST_SUITE_P(Cameras, SaveCutRecordingTest,
                         ::testing::Values(CameraCase{"H264", "h264-donor.mp4", "h264-cut.mp4"},
                                           CameraCase{"HEVC", "hevc-donor.mp4", "hevc-cut.mp4"},
                                           CameraCase{"NoDonor", "", "h264-cut.mp4"}),
                         [](const auto& info) { return std::string(info.param.FName); });

}  // namespace

}  // namespace SaveCutRecordingTestFile
