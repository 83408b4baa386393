// The save run on its own, without a controller: a scan result, a plain
// destination folder and a save thread over injected file operations.

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Recovery/SaveThread.h"
#include "TestKit/TempDir.h"
#include "TestKit/Wait.h"
#include "VXApp/SaveSession.h"
#include "VXApp/ScanResultKit.h"
#include "Support/ControllerMachine.h"

namespace SaveSessionTestFile {

namespace {

// Every file straight into the session folder.
class PlainFolders : public VXApp::SaveFolders {
 public:
  explicit PlainFolders(std::string session) : FSession(std::move(session)) {}
  // A new scan's session folder, as the wizard names one at each scan.
  void setSession(std::string session) { FSession = std::move(session); }
  std::string sessionPath() const override { return FSession; }
  VXApp::VolumeFolders volumeFolders(const VXApp::ScanResult*) const override {
    return VXApp::VolumeFolders([](std::uint32_t index) { return "Volume " + std::to_string(index); });
  }
  std::string itemSaveFolder(const VXApp::ScanResultItem&, const VXApp::VolumeFolders&) const override { return {}; }
  const VXApp::DestinationProbe& probe() const override { return FProbe; }

 private:
  std::string FSession;
  VXApp::DestinationProbe FProbe = VXApp::systemDestinationProbe();
};

std::size_t filesIn(const std::string& folder) {
  std::size_t count = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    if (entry.is_regular_file()) ++count;
  return count;
}

// Three found files; what the run does with them, what it counts, and when it
// holds the program's other writes back.
TEST(SaveSessionTest, CountsEachFileAndHoldsWritesBackForTheRunOnly) {
  struct Row {
    const char* what;
    bool onScannedDevice;
    int noRoomAtCreate;  // the n-th file created finds no room (0: none)
    unsigned threadsMade, saved, leftOut, left;
    ErrorCodes::EResult endCode;
    std::vector<bool> running;  // what runningChanged heard
    bool sessionUnmakeable;  // a link to nowhere where the session folder goes
  } const rows[] = {
      {"everything fits", false, 0, 1, 3, 0, 0, ErrorCodes::resOK, {true, false}, false},
      {"the destination lies on the searched device", true, 0, 0, 0, 0, 3,
       ErrorCodes::resDestinationOnScannedDevice, {}, false},
      {"the second file finds no room and nobody says retry", false, 2, 1, 2, 1, 1, ErrorCodes::resOutOfSpace,
       {true, false}, false},
      // The check before the save finds the parent writable; only making
      // the folder fails. Refused at once rather than each file failing.
      {"the session folder cannot be made", false, 0, 0, 0, 0, 3, ErrorCodes::resDirectoryNotFound, {}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    VXAppTests::ScanResultHarness found;
    // The last file is smaller: after a file finds no room, only smaller
    // ones are tried.
    for (const std::size_t size : {1000, 1000, 500})
      found.foundByContent(FileInf::ftExifJPEG, "", std::vector<std::uint8_t>(size, 0xAB));
    ASSERT_EQ(found.FResult->count(), 3u);
    TestKit::TempDir destination;
    const std::string session = destination.path() + "/session";
    if (row.sessionUnmakeable) std::filesystem::create_symlink(destination.path() + "/nowhere", session);
    PlainFolders folders(session);

    VXAppTest::InjectedOperations operations;
    operations.FRenameError = EXDEV;  // copies, so that room counts
    operations.FOnce = true;
    int creates = 0;
    operations.FOnCreate = [&](VXAppTest::InjectedOperations& o, const std::string&) {
      if (++creates == row.noRoomAtCreate) o.FAllocateError = ENOSPC;
    };
    unsigned threadsMade = 0;
    std::vector<bool> running;
    VXApp::SaveSession::Links links;
    links.makeThread = [&] {
      ++threadsMade;
      return std::make_unique<VXApp::SaveThread>(false, &operations);
    };
    links.isOnScannedDevice = [&](const std::string& path) {
      EXPECT_EQ(path, session);
      return row.onScannedDevice;
    };
    links.runningChanged = [&](bool on) { running.push_back(on); };
    VXApp::SaveSession save(*found.FResult, folders, links);

    save.start();
    ASSERT_TRUE(TestKit::waitUntil([&] {
      save.pump();
      return !save.isRunning();
    }));
    EXPECT_EQ(threadsMade, row.threadsMade);
    EXPECT_EQ(save.filesTotal(), 3u);
    EXPECT_EQ(save.filesSaved(), row.saved);
    EXPECT_EQ(save.filesLeftOut(), row.leftOut);
    EXPECT_EQ(save.unsavedFileCount(), row.left);
    EXPECT_EQ(save.lastOutcome().endCode, row.endCode);
    EXPECT_EQ(save.lastOutcome().left, row.left);
    EXPECT_EQ(running, row.running);
    EXPECT_EQ(filesIn(session), row.saved);
  }
}

// Stopped with every file queued: the file in hand is finished and counted,
// the rest stay unsaved for another run, and the outcome says cancelled.
TEST(SaveSessionTest, StopKeepsTheFilesNotStartedForAnotherRun) {
  VXAppTests::ScanResultHarness found;
  for (int i = 0; i < 4; ++i) found.foundByContent(FileInf::ftExifJPEG, "", std::vector<std::uint8_t>(1000, 0xCD));
  TestKit::TempDir destination;
  PlainFolders folders(destination.path() + "/session");
  VXApp::SaveSession::Links links;
  links.makeThread = [] { return std::make_unique<VXApp::SaveThread>(false, nullptr); };
  VXApp::SaveSession save(*found.FResult, folders, links);

  save.start();
  save.stop();
  ASSERT_TRUE(TestKit::waitUntil([&] {
    save.pump();
    return !save.isRunning();
  }));
  EXPECT_EQ(save.lastOutcome().endCode, ErrorCodes::resCancelled);
  EXPECT_EQ(save.filesSaved() + save.unsavedFileCount(), 4u);
  EXPECT_EQ(save.lastOutcome().left, save.unsavedFileCount());
  EXPECT_EQ(filesIn(destination.path() + "/session"), save.filesSaved());

  // A second run saves the rest.
  save.start();
  ASSERT_TRUE(TestKit::waitUntil([&] {
    save.pump();
    return !save.isRunning();
  }));
  EXPECT_EQ(save.lastOutcome().endCode, ErrorCodes::resOK);
  EXPECT_EQ(save.unsavedFileCount(), 0u);
  EXPECT_EQ(filesIn(destination.path() + "/session"), 4u);
}

// The wizard asks before quitting with found files unsaved: the count is
// kept file by file, so that neither an earlier run's files nor an earlier
// scan's saves make it wrong (a card of 6 saved, Start again, 5 found on the
// next: "kept less saved" said 0, and quitting lost them without a word).
TEST(SaveSessionTest, UnsavedFilesAreCountedFileByFileAcrossRunsAndScans) {
  VXAppTests::ScanResultHarness found;
  const auto find = [&](int count) {
    for (int i = 0; i < count; ++i) found.foundByContent(FileInf::ftExifJPEG, "", std::vector<std::uint8_t>(100, 0x5A));
  };
  TestKit::TempDir destination;
  PlainFolders folders(destination.path() + "/session");
  VXApp::SaveSession::Links links;
  links.makeThread = [] { return std::make_unique<VXApp::SaveThread>(false, nullptr); };
  VXApp::SaveSession save(*found.FResult, folders, links);
  const auto runToEnd = [&](bool stopAtOnce) {
    save.start();
    if (stopAtOnce) save.stop();
    ASSERT_TRUE(TestKit::waitUntil([&] {
      save.pump();
      return !save.isRunning();
    }));
  };

  find(6);
  EXPECT_EQ(save.unsavedFileCount(), 6u);
  runToEnd(false);
  ASSERT_EQ(save.filesSaved(), 6u);
  EXPECT_EQ(save.unsavedFileCount(), 0u);

  // Start again: the list is emptied and the next scan finds fewer files
  // than the last save wrote.
  found.FResult->clear();
  folders.setSession(destination.path() + "/session 2");
  find(5);
  EXPECT_EQ(save.unsavedFileCount(), 5u);

  // Back to the list: files unticked are not asked about, ticked again they are.
  ASSERT_TRUE(found.FResult->item(0)->setKeep(false));
  ASSERT_TRUE(found.FResult->item(1)->setKeep(false));
  EXPECT_EQ(save.unsavedFileCount(), 3u);
  ASSERT_TRUE(found.FResult->item(1)->setKeep(true));
  EXPECT_EQ(save.unsavedFileCount(), 4u);

  // A stopped save, then one more: each run counts only its own files, the
  // unsaved count follows what each file is.
  runToEnd(true);
  const unsigned firstRun = save.filesSaved();
  EXPECT_EQ(save.unsavedFileCount(), 4u - firstRun);
  runToEnd(false);
  EXPECT_EQ(save.filesSaved(), 4u - firstRun);
  EXPECT_EQ(save.unsavedFileCount(), 0u);
  // The unticked file was never saved and stays out of the count; ticked
  // now, it is unsaved again.
  ASSERT_TRUE(found.FResult->item(0)->setKeep(true));
  EXPECT_EQ(save.unsavedFileCount(), 1u);
}

// Each file sends its events through a small queue: once it fills, the save
// thread asks for a tick itself instead of waiting for the timer's next one
// (which held a save of many small files to one queue a tick).
TEST(SaveSessionTest, AFillingQueueAsksForATick) {
  VXAppTests::ScanResultHarness found;
  constexpr int files = 40;
  for (int i = 0; i < files; ++i) found.foundByContent(FileInf::ftExifJPEG, "", std::vector<std::uint8_t>(100, 0xCD));
  TestKit::TempDir destination;
  PlainFolders folders(destination.path() + "/session");
  VXApp::SaveSession::Links links;
  links.makeThread = [] { return std::make_unique<VXApp::SaveThread>(false, nullptr); };
  std::atomic<int> asked{0};
  links.requestTick = [&] { ++asked; };
  VXApp::SaveSession save(*found.FResult, folders, links);

  save.start();
  EXPECT_TRUE(TestKit::waitUntil([&] { return asked.load() > 0; })) << "the filling queue asked for no tick";
  EXPECT_EQ(asked.load(), 1) << "asked again before the program came";
  ASSERT_TRUE(TestKit::waitUntil([&] {
    save.pump();
    return !save.isRunning();
  }));
  EXPECT_EQ(save.lastOutcome().endCode, ErrorCodes::resOK);
  EXPECT_EQ(filesIn(destination.path() + "/session"), static_cast<std::size_t>(files));
}

// A save of many files hands the save thread a few at a time: a million
// queued at once held a job (names, the runs to read) for each file.
TEST(SaveSessionTest, TheSaveThreadHoldsOnlyAFewFilesAtATime) {
  VXAppTests::ScanResultHarness found;
  constexpr unsigned files = VXApp::SaveSession::maxFilesInFlight + 44;
  for (unsigned i = 0; i < files; ++i)
    found.foundByContent(FileInf::ftExifJPEG, "", std::vector<std::uint8_t>(64, 0x3C));
  TestKit::TempDir destination;
  PlainFolders folders(destination.path() + "/session");
  // Copies, each held at its create until the test has looked at the queue.
  VXAppTest::InjectedOperations operations;
  operations.FRenameError = EXDEV;
  std::atomic<bool> looked{false};
  std::atomic<bool> holding{false};
  operations.FOnCreate = [&](VXAppTest::InjectedOperations&, const std::string&) {
    holding = true;
    (void)TestKit::waitUntil([&] { return looked.load(); });
  };
  VXApp::SaveThread* thread = nullptr;
  VXApp::SaveSession::Links links;
  links.makeThread = [&] {
    auto made = std::make_unique<VXApp::SaveThread>(false, &operations);
    thread = made.get();
    return made;
  };
  VXApp::SaveSession save(*found.FResult, folders, links);

  save.start();
  ASSERT_NE(thread, nullptr);
  ASSERT_TRUE(TestKit::waitUntil([&] { return holding.load(); }));
  // One file in hand, the others of the first handful waiting.
  EXPECT_EQ(thread->queuedJobCount(), VXApp::SaveSession::maxFilesInFlight - 1);
  looked = true;
  ASSERT_TRUE(TestKit::waitUntil([&] {
    save.pump();
    return !save.isRunning();
  }));
  EXPECT_EQ(save.lastOutcome().endCode, ErrorCodes::resOK);
  EXPECT_EQ(save.filesSaved(), files);
  EXPECT_EQ(save.unsavedFileCount(), 0u);
  EXPECT_EQ(filesIn(destination.path() + "/session"), static_cast<std::size_t>(files));
}

}  // namespace

}  // namespace SaveSessionTestFile
