// The repair of recordings cut before their index as vx5-recover and the
// wizard's save share it: which files are looked at, which lend their
// set-up, and the copy's exclusive create beside the exact bytes.
#include "Recovery/CutRecordingRepairs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestKit/Fixtures.h"
#include "TestKit/TempDir.h"

namespace CutRecordingRepairsTestFile {

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes cutRecording(const std::string& name) {
  return TestKit::readFileBytes(TestKit::fixturePath("cut-recordings/" + name));
}

TEST(CutRecordingRepairsTest, RepairedNameKeepsTheFolderAndDropsTheExtension) {
  const struct {
    const char* FPath;
    const char* FRepaired;
  } rows[] = {
      {"Videos/File003.mp4", "Videos/File003 (repaired).mp4"},
      {"CAM.0002.MOV", "CAM.0002 (repaired).mp4"},
      {"DCIM.1/CLIP", "DCIM.1/CLIP (repaired).mp4"},
      {".hidden", ".hidden (repaired).mp4"},
  };
  for (const auto& row : rows) EXPECT_EQ(VXApp::repairedRecordingPath(row.FPath), row.FRepaired) << row.FPath;
}

// A donor only lends its set-up: only the files to look at get a copy; one
// outside them gets none, and a donor kept out leaves the cut one unrepaired.
TEST(CutRecordingRepairsTest, OnlyTheFilesLookedAtGetACopy) {
  TestKit::TempDir dir;
  dir.writeFile("donor.mp4", cutRecording("h264-donor.mp4"));
  dir.writeFile("cut.mp4", cutRecording("h264-cut.mp4"));
  dir.writeFile("other-cut.mp4", cutRecording("h264-cut.mp4"));
  const std::atomic<int> running{0};
  const auto write = VXApp::exclusiveRepairedCopyWriter(dir.path());

  auto outcomes = VXApp::repairCutRecordings(dir.path(), {"cut.mp4"}, {}, write, running);
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].FProblem, VXApp::ECutRecordingProblem::NoDonor);
  EXPECT_FALSE(fs::exists(dir.file("cut (repaired).mp4")));

  outcomes = VXApp::repairCutRecordings(dir.path(), {"cut.mp4"}, {"donor.mp4", "missing.mp4"}, write, running);
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].FProblem, VXApp::ECutRecordingProblem::None);
  EXPECT_EQ(outcomes[0].FRepairedPath, "cut (repaired).mp4");
  EXPECT_GT(outcomes[0].FPictures, 0u);
  EXPECT_TRUE(fs::exists(dir.file("cut (repaired).mp4")));
  EXPECT_FALSE(fs::exists(dir.file("other-cut (repaired).mp4")));
  EXPECT_FALSE(fs::exists(dir.file("donor (repaired).mp4")));
  EXPECT_EQ(TestKit::readFileBytes(dir.file("cut.mp4")), cutRecording("h264-cut.mp4"));
}

// What stands at the copy's name (a file, a link) stays as it is; the
// outcome says the copy was not written.
TEST(CutRecordingRepairsTest, TheCopyNeverReplacesWhatIsThere) {
  for (const bool link : {false, true}) {
    SCOPED_TRACE(link ? "a link" : "a file");
    TestKit::TempDir dir;
    dir.writeFile("donor.mp4", cutRecording("h264-donor.mp4"));
    dir.writeFile("cut.mp4", cutRecording("h264-cut.mp4"));
    const Bytes before = {'k', 'e', 'e', 'p'};
    const std::string target = dir.writeFile("elsewhere", before);
    if (link)
      fs::create_symlink(target, dir.file("cut (repaired).mp4"));
    else
      dir.writeFile("cut (repaired).mp4", before);
    const std::atomic<int> running{0};
    const auto outcomes = VXApp::repairCutRecordings(dir.path(), {"cut.mp4", "donor.mp4"}, {},
                                                     VXApp::exclusiveRepairedCopyWriter(dir.path()), running);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].FProblem, VXApp::ECutRecordingProblem::WriteFailed);
    EXPECT_NE(outcomes[0].FWriteFailure.find("cut (repaired).mp4"), std::string::npos);
    EXPECT_TRUE(outcomes[0].FRepairedPath.empty());
    EXPECT_EQ(TestKit::readFileBytes(target), before);
    EXPECT_EQ(TestKit::readFileBytes(dir.file("cut (repaired).mp4")), before);
  }
}

}  // namespace

}  // namespace CutRecordingRepairsTestFile
