#include "Burn/BurnThread.h"

#include "BurnTestKit.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace BurnThreadTestFile {

namespace {

using BurnTestKit::recorderId;
using DiscRecTestKit::FakeBackend;
using ErrorCodes::EResult;

std::vector<std::uint8_t> sample(const std::string& name) { return TestKit::readFileBytes(TestKit::samplePath(name)); }

Burn::PendingFile pending(const std::string& source, const std::string& folder) {
  Burn::PendingFile file;
  file.FSourcePath = source;
  file.FFolder = folder;
  return file;
}

// Runs the thread to its end; answers its result.
EResult runThread(Burn::BurnThread& thread) {
  EXPECT_TRUE(thread.start());
  thread.join();
  return thread.result();
}

TEST(BurnThread, RecordsTheFilesInTheirFoldersAndEjectsTheDisc) {
  FakeBackend fake;
  fake->addRecorder(BurnTestKit::recorder(true, 359847));
  std::deque<Burn::PendingFile> files = {pending(TestKit::samplePath("Canon.jpg"), "Pictures"),
                                         pending(TestKit::samplePath("AIFF.aif"), ""),
                                         pending(TestKit::samplePath("BMP.bmp"), "Pictures/Holiday")};
  Burn::BurnThread thread(&files, recorderId);
  ASSERT_EQ(runThread(thread), ErrorCodes::resOK);

  const auto& disc = fake->recorder(0).disc;
  ASSERT_EQ(disc.size(), 3u);
  EXPECT_TRUE(disc.at("Pictures/Canon.jpg") == sample("Canon.jpg"));
  EXPECT_TRUE(disc.at("AIFF.aif") == sample("AIFF.aif"));
  EXPECT_TRUE(disc.at("Pictures/Holiday/BMP.bmp") == sample("BMP.bmp"));
  for (const auto& file : files) EXPECT_TRUE(file.FWritten) << file.FSourcePath;
  EXPECT_EQ(fake->recorder(0).trayOpenings, 1);

  // Every state the recording reported, in order, however late it is taken.
  std::vector<std::string> states;
  DiscRec::RecordingState state;
  while (thread.popRecordingState(&state)) states.push_back(DiscRec::recordingStateName(state.state));
  EXPECT_EQ(states, (std::vector<std::string>{"Validating", "Writing", "Writing", "Finalizing", "Completed"}));
}

struct OutcomeCase {
  const char* FName;
  bool FRecorderPresent;
  bool FBlank;
  bool FDuplicatePath;
  bool FFailBurn;
  EResult FResult;
  int FTrayOpenings;
  int FBurns;
};

class BurnThreadOutcome : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(BurnThreadOutcome, EndsWithItsResult) {
  const OutcomeCase& c = GetParam();
  FakeBackend fake;
  TestKit::TempDir dir;
  if (c.FRecorderPresent) fake->addRecorder(BurnTestKit::recorder(c.FBlank, 359847));
  if (c.FRecorderPresent) fake->recorder(0).failBurn = c.FFailBurn;
  std::deque<Burn::PendingFile> files = {pending(BurnTestKit::fileOfSize(dir, "a.jpg", 3000), "Pictures")};
  // Another a.jpg for the same folder: the disc's file system refuses it.
  if (c.FDuplicatePath) {
    std::filesystem::create_directories(dir.file("other"));
    files.push_back(pending(dir.writeFile("other/a.jpg", {1, 2, 3}), "Pictures"));
  }
  Burn::BurnThread thread(&files, recorderId);
  EXPECT_EQ(runThread(thread), c.FResult);
  if (!c.FRecorderPresent) return;
  EXPECT_EQ(fake->recorder(0).trayOpenings, c.FTrayOpenings);
  EXPECT_EQ(fake->recorder(0).burnsCreated, c.FBurns);
  if (c.FDuplicatePath) {
    EXPECT_TRUE(files[0].FWritten);
    EXPECT_FALSE(files[1].FWritten);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, BurnThreadOutcome,
    ::testing::Values(
        //          name                recorder blank  dup    fail   result                        tray burns
        OutcomeCase{"RecorderGone",     false,   true,  false, false, ErrorCodes::resNotFound,         0, 0},
        OutcomeCase{"WrittenDisc",      true,    false, false, false, ErrorCodes::resNotEmpty,         1, 0},
        OutcomeCase{"SameDiscPathTwice", true,   true,  true,  false, ErrorCodes::resAlreadyExists,    1, 0},
        OutcomeCase{"RecordingFailed",  true,    true,  false, true,  ErrorCodes::resUnhandledOSError, 1, 1},
        OutcomeCase{"Recorded",         true,    true,  false, false, ErrorCodes::resOK,               1, 1}),
    [](const auto& info) { return std::string(info.param.FName); });

TEST(BurnThread, AStopBetweenFilesEndsBeforeTheImage) {
  FakeBackend fake;
  TestKit::TempDir dir;
  fake->addRecorder(BurnTestKit::recorder(true, 359847));
  std::deque<Burn::PendingFile> files = {pending(BurnTestKit::fileOfSize(dir, "a.jpg", 10), ""),
                                         pending(BurnTestKit::fileOfSize(dir, "b.jpg", 10), "")};
  Burn::BurnThread thread(&files, recorderId);
  thread.cancel();  // seen after the first file
  EXPECT_EQ(runThread(thread), ErrorCodes::resCancelled);
  EXPECT_TRUE(files[0].FWritten);
  EXPECT_FALSE(files[1].FWritten);
  EXPECT_EQ(fake->recorder(0).burnsCreated, 0);
  EXPECT_EQ(fake->recorder(0).trayOpenings, 1);
}

TEST(BurnThread, AStopDuringTheRecordingChangesNothing) {
  FakeBackend fake;
  TestKit::TempDir dir;
  fake->addRecorder(BurnTestKit::recorder(true, 359847));
  std::deque<Burn::PendingFile> files = {pending(BurnTestKit::fileOfSize(dir, "a.jpg", 5000), "")};
  BurnTestKit::Gate go, writing, resume;
  go.open();
  BurnTestKit::HeldThread thread(&files, recorderId, go, writing, resume);
  ASSERT_TRUE(thread.start());
  writing.wait();
  thread.cancel();
  resume.open();
  thread.join();
  EXPECT_EQ(thread.result(), ErrorCodes::resOK);
  EXPECT_EQ(fake->recorder(0).disc.size(), 1u);
  EXPECT_EQ(fake->recorder(0).trayOpenings, 1);
}

}  // namespace

}  // namespace BurnThreadTestFile
