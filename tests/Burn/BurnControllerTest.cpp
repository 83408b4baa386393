#include "Burn/BurnController.h"

#include "Burn/BurnUI.h"
#include "BurnTestKit.h"
#include "DiscRec/ImageSizeEstimate.h"
#include "TestKit/Fixtures.h"
#include "TestKit/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <utility>

namespace BurnControllerTestFile {

namespace {

using Burn::BurnController;
using Burn::PendingFile;
using BurnTestKit::recorderId;
using DiscRecTestKit::FakeBackend;
using DiscRecTestKit::messagesWith;
using Reports = std::vector<std::string>;

constexpr std::uint64_t block = 2048;

// Reports as text: "state Writing", "progress 100", "tooSmall 69632".
class RecordingUI : public Burn::BurnUI {
public:
  void stateChanged(Burn::EBurnControllerState state) override {
    reports.push_back(std::string("state ") + Burn::burnControllerStateName(state));
  }
  void progress(int percent) override { reports.push_back("progress " + std::to_string(percent)); }
  void mediaTooSmall(std::uint64_t minimumSize) override {
    reports.push_back("tooSmall " + std::to_string(minimumSize));
    // A modal message runs the window's timer meanwhile (once here, so that
    // a missing guard shows as an extra report rather than endless recursion).
    if (BurnController* c = std::exchange(reenter, nullptr)) {
      c->tick();
      reenter = c;
    }
  }
  Reports reports;
  BurnController* reenter = nullptr;
};

// A thread whose start the system refuses.
class RefusedThread : public Burn::BurnThread {
public:
  using BurnThread::BurnThread;
  bool start() override { return false; }
};

struct BurnRun {
  BurnRun() { fake->setNowMS(now); }

  PendingFile file(const std::string& name, std::uint64_t size, const std::string& folder = "Pictures") {
    PendingFile f;
    f.FSourcePath = BurnTestKit::fileOfSize(dir, name, size);
    f.FFolder = folder;
    f.FSize = size;
    return f;
  }
  // A recorder with a blank disc of `blocksFree`.
  void blankDisc(std::int64_t blocksFree, const char* type = DiscRec::MediaTypes::dvdr) {
    fake->addRecorder(BurnTestKit::recorder(true, blocksFree, type));
  }
  BurnController& make(std::deque<PendingFile> files) {
    controller = std::make_unique<BurnController>(&ui, std::move(files));
    return *controller;
  }
  // Ticks as the window's timer does, each tick 400 ms later on the fake's
  // clock (so the recorder reads its medium again), until the controller is
  // in `state`; false after two seconds.
  bool until(Burn::EBurnControllerState state) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (controller->state() != state) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      tick();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  void tick() {
    now += 400;
    fake->setNowMS(now);
    controller->tick();
  }
  std::vector<std::string> pendingNames() const {
    std::vector<std::string> names;
    for (const auto& f : controller->pendingFiles()) names.push_back(Burn::discPathOf(f));
    return names;
  }
  std::vector<std::string> discNames() {
    std::vector<std::string> names;
    for (const auto& [path, bytes] : fake->recorder(0).disc) names.push_back(path);
    return names;
  }

  FakeBackend fake;
  TestKit::TempDir dir;
  RecordingUI ui;
  std::uint64_t now = 1000;
  std::unique_ptr<BurnController> controller;
};

// The sectors a disc needs for these files.
std::uint64_t imageSectors(const std::deque<PendingFile>& files) {
  DiscRec::ImageSizeEstimate estimate;
  for (const auto& f : files) estimate.addFile(Burn::discPathOf(f), f.FSize);
  return estimate.sectors();
}

TEST(BurnController, FollowsOneDiscFromTheBlankMediumToTheEnd) {
  BurnRun run;
  run.blankDisc(2295104);
  PendingFile canon{TestKit::samplePath("Canon.jpg"), "Pictures", 0, false};
  canon.FSize = TestKit::readFileBytes(canon.FSourcePath).size();
  PendingFile aiff{TestKit::samplePath("AIFF.aif"), "", 0, false};
  aiff.FSize = TestKit::readFileBytes(aiff.FSourcePath).size();
  BurnController& c = run.make({canon, aiff});
  EXPECT_EQ(c.totalCount(), 2u);
  EXPECT_EQ(c.totalSize(), canon.FSize + aiff.FSize);

  EXPECT_EQ(c.start(recorderId), ErrorCodes::resOK);
  ASSERT_TRUE(run.until(Burn::CompletedOK));
  EXPECT_EQ(run.ui.reports, (Reports{"state WaitingForMedia", "state CheckingMedia", "state BuildingImage",
                                     "state InitializingWrite", "state Writing", "progress 0", "progress 100",
                                     "state FinalizingWrite", "state CompletedOK"}));
  EXPECT_EQ(run.discNames(), (std::vector<std::string>{"AIFF.aif", "Pictures/Canon.jpg"}));
  EXPECT_TRUE(run.fake->recorder(0).disc.at("Pictures/Canon.jpg") == TestKit::readFileBytes(canon.FSourcePath));
  EXPECT_EQ(c.completedCount(), 2u);
  EXPECT_EQ(c.completedSize(), c.totalSize());
  EXPECT_EQ(c.pendingCount(), 0u);
  EXPECT_EQ(c.pendingSize(), 0u);
  EXPECT_EQ(c.consumedDVD(), 1u);
  EXPECT_EQ(c.consumedCD(), 0u);
  EXPECT_EQ(c.errorCode(), ErrorCodes::resOK);
  // Final: neither a tick nor a start changes it.
  run.tick();
  EXPECT_EQ(c.start(recorderId), ErrorCodes::resActive);
  c.cancel();
  EXPECT_EQ(c.state(), Burn::CompletedOK);
}

TEST(BurnController, TakesTheQueuedFilesThatFitInQueueOrder) {
  BurnRun run;
  std::deque<PendingFile> files = {run.file("a.jpg", 10 * block), run.file("b.jpg", 400 * block),
                                   run.file("c.jpg", 20 * block)};
  // 100 blocks for data beside what the image itself takes.
  const std::uint64_t overhead = imageSectors({files[0]}) - 10;
  run.blankDisc(static_cast<std::int64_t>(overhead + 100));
  BurnController& c = run.make(files);
  ASSERT_EQ(c.start(recorderId), ErrorCodes::resOK);
  ASSERT_TRUE(run.until(Burn::WaitingForMedia)) << Burn::burnControllerStateName(c.state());
  ASSERT_TRUE(run.until(Burn::CheckingMedia));  // the same blank disc again
  EXPECT_EQ(run.discNames(), (std::vector<std::string>{"Pictures/a.jpg", "Pictures/c.jpg"}));
  EXPECT_EQ(run.pendingNames(), (std::vector<std::string>{"Pictures/b.jpg"}));
  EXPECT_EQ(c.completedCount(), 2u);
  EXPECT_EQ(c.completedSize(), 30 * block);
  EXPECT_EQ(c.pendingCount(), 1u);
  EXPECT_EQ(c.pendingSize(), 400 * block);
  EXPECT_EQ(c.consumedDVD(), 1u);
}

struct FitCase {
  const char* FName;
  std::uint64_t FSize;
  std::int64_t FSpare;  // blocks beyond (or short of) what the file's image takes
  bool FFits;
};

class BurnControllerFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(BurnControllerFit, StartsOnlyADiscTheImageFits) {
  const FitCase& c = GetParam();
  BurnRun run;
  const PendingFile file = run.file("photo.jpg", c.FSize);
  const std::uint64_t needed = imageSectors({file});
  run.blankDisc(static_cast<std::int64_t>(needed) + c.FSpare);
  BurnController& controller = run.make({file});
  TestKit::LogCapture log;
  ASSERT_EQ(controller.start(recorderId), ErrorCodes::resOK);
  run.tick();
  if (c.FFits) {
    ASSERT_TRUE(run.until(Burn::CompletedOK));
    EXPECT_EQ(run.discNames(), (std::vector<std::string>{"Pictures/photo.jpg"}));
    return;
  }
  EXPECT_EQ(controller.state(), Burn::CheckingMedia);
  EXPECT_EQ(run.ui.reports.back(), "tooSmall " + std::to_string(needed * block));
  EXPECT_EQ(run.fake->recorder(0).trayOpenings, 1);
  EXPECT_EQ(run.fake->recorder(0).burnsCreated, 0);
  EXPECT_EQ(messagesWith(log.messages(), "Failing: 1 PendingFiles").size(), 1u);
  EXPECT_EQ(messagesWith(log.messages(), "  PendingFile: " + file.FSourcePath + " (" + std::to_string(c.FSize) + ")")
                .size(),
            1u);
  // The tray is open now: the controller waits for the next disc.
  run.fake->recorder(0).status = BurnTestKit::noMedium();
  EXPECT_TRUE(run.until(Burn::WaitingForMedia));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, BurnControllerFit,
    ::testing::Values(FitCase{"ExactlyTheImage", 300 * block + 1, 0, true},
                      FitCase{"OneSectorShort", 300 * block + 1, -1, false},
                      FitCase{"ZeroBytesOnTheSmallestDisc", 0, 0, true},
                      FitCase{"ZeroBytesOneSectorShort", 0, -1, false},
                      FitCase{"FourGiBAndMore", (4ull << 30) + 5, -1, false}),
    [](const auto& info) { return std::string(info.param.FName); });

TEST(BurnController, FailedDiscPutsItsFilesBackWithTheCountersUnchanged) {
  BurnRun run;
  std::deque<PendingFile> files = {run.file("a.jpg", 5000), run.file("b.jpg", 6000), run.file("c.jpg", 700000)};
  run.blankDisc(static_cast<std::int64_t>(imageSectors({files[0], files[1]})));
  run.fake->recorder(0).failBurn = true;
  BurnController& c = run.make(files);
  ASSERT_EQ(c.start(recorderId), ErrorCodes::resOK);
  ASSERT_TRUE(run.until(Burn::Failed));
  EXPECT_EQ(c.errorCode(), ErrorCodes::resUnhandledOSError);
  EXPECT_EQ(run.pendingNames(), (std::vector<std::string>{"Pictures/a.jpg", "Pictures/b.jpg", "Pictures/c.jpg"}));
  EXPECT_EQ(c.pendingCount(), 3u);
  EXPECT_EQ(c.pendingSize(), 711000u);
  EXPECT_EQ(c.completedCount(), 0u);
  EXPECT_EQ(c.consumedDVD() + c.consumedCD(), 0u);
}

TEST(BurnController, ABurnThreadThatCannotStartFailsTheDisc) {
  BurnRun run;
  run.blankDisc(100000);
  BurnController& c = run.make({run.file("a.jpg", 5000), run.file("b.jpg", 6000)});
  c.setThreadFactory([](std::deque<PendingFile>* files, const std::string& id) {
    return std::make_unique<RefusedThread>(files, id);
  });
  ASSERT_EQ(c.start(recorderId), ErrorCodes::resOK);
  run.tick();
  EXPECT_EQ(c.state(), Burn::Failed);
  EXPECT_EQ(c.errorCode(), ErrorCodes::resUnhandledOSError);
  EXPECT_EQ(run.pendingNames(), (std::vector<std::string>{"Pictures/a.jpg", "Pictures/b.jpg"}));
  EXPECT_EQ(c.pendingCount(), 2u);
}

TEST(BurnController, CountsDiscsByMediaType) {
  const std::vector<std::pair<const char*, bool>> rows = {{DiscRec::MediaTypes::cdr, true},
                                                          {DiscRec::MediaTypes::cdrw, true},
                                                          {DiscRec::MediaTypes::dvdr, false},
                                                          {DiscRec::MediaTypes::dvdPlusRW, false},
                                                          {DiscRec::MediaTypes::dvdram, false}};
  for (const auto& [type, cd] : rows) {
    BurnRun run;
    run.blankDisc(100000, type);
    BurnController& c = run.make({run.file("a.jpg", 5000)});
    ASSERT_EQ(c.start(recorderId), ErrorCodes::resOK);
    ASSERT_TRUE(run.until(Burn::CompletedOK)) << type;
    EXPECT_EQ(c.consumedCD(), cd ? 1u : 0u) << type;
    EXPECT_EQ(c.consumedDVD(), cd ? 0u : 1u) << type;
  }
}

TEST(BurnController, SpreadsTheFilesOverDiscsAndEjectsAnythingButABlankDisc) {
  BurnRun run;
  std::deque<PendingFile> files = {run.file("a.jpg", 50 * block), run.file("b.jpg", 50 * block),
                                   run.file("c.jpg", 50 * block)};
  run.blankDisc(static_cast<std::int64_t>(imageSectors({files[0], files[1]})));
  BurnController& c = run.make(files);
  TestKit::LogCapture log;
  ASSERT_EQ(c.start(recorderId), ErrorCodes::resOK);
  ASSERT_TRUE(run.until(Burn::WaitingForMedia));
  EXPECT_EQ(c.completedCount(), 2u);
  EXPECT_EQ(run.fake->recorder(0).trayOpenings, 1);

  // The written disc is put back: out it goes again.
  run.fake->recorder(0).status = DiscRecTestKit::mediaStatus(false, 0, DiscRec::MediaTypes::dvdr);
  ASSERT_TRUE(run.until(Burn::CheckingMedia));
  run.tick();
  EXPECT_EQ(c.state(), Burn::WaitingForMedia);
  EXPECT_EQ(run.fake->recorder(0).trayOpenings, 2);
  EXPECT_EQ(messagesWith(log.messages(), "CM: Current state LoadedNotBlank").size(), 1u);

  run.fake->recorder(0).status = DiscRecTestKit::mediaStatus(true, 100000, DiscRec::MediaTypes::cdr);
  ASSERT_TRUE(run.until(Burn::CompletedOK));
  EXPECT_EQ(run.discNames(), (std::vector<std::string>{"Pictures/c.jpg"}));
  EXPECT_EQ(c.completedCount(), 3u);
  EXPECT_EQ(c.consumedDVD(), 1u);
  EXPECT_EQ(c.consumedCD(), 1u);
}

TEST(BurnController, RefusesAStartItCannotServe) {
  BurnRun run;
  run.blankDisc(100000);
  BurnController& empty = run.make({});
  EXPECT_EQ(empty.start(recorderId), ErrorCodes::resInvalidRequestType);
  EXPECT_EQ(empty.totalCount() + empty.totalSize() + empty.pendingCount(), 0u);

  BurnController& c = run.make({run.file("a.jpg", 5000)});
  EXPECT_EQ(c.start("IOService:/NoSuchWriter"), ErrorCodes::resNotFound);
  EXPECT_EQ(c.state(), Burn::Idle);
  EXPECT_TRUE(run.ui.reports.empty());
  run.tick();
  EXPECT_EQ(c.state(), Burn::Idle) << "a tick before the start does nothing";

  run.fake->recorder(0).status = BurnTestKit::noMedium();
  EXPECT_EQ(c.start(recorderId), ErrorCodes::resOK);
  EXPECT_EQ(c.start(recorderId), ErrorCodes::resActive);
  c.cancel();
  EXPECT_EQ(c.start(recorderId), ErrorCodes::resActive);
}

TEST(BurnController, ATickEnteredAgainDoesNothing) {
  BurnRun run;
  run.blankDisc(40);
  BurnController& c = run.make({run.file("big.jpg", 100 * block)});
  run.ui.reenter = &c;
  ASSERT_EQ(c.start(recorderId), ErrorCodes::resOK);
  run.tick();
  run.tick();
  EXPECT_EQ(run.ui.reports, (Reports{"state WaitingForMedia", "state CheckingMedia", "tooSmall " +
                                     std::to_string(imageSectors(c.pendingFiles()) * block),
                                     "tooSmall " + std::to_string(imageSectors(c.pendingFiles()) * block)}));
}

// Cancel without a burn thread, in each state before a disc is started.
TEST(BurnController, CancelWithoutADiscFailsTheRunAtOnce) {
  struct Row {
    const char* name;
    std::function<void(BurnRun&)> medium;  // before the start; none: no start
    Burn::EBurnControllerState before;
  };
  const std::vector<Row> rows = {
      {"Idle", nullptr, Burn::Idle},
      {"NoMedium", [](BurnRun& r) { r.fake->recorder(0).status = BurnTestKit::noMedium(); }, Burn::WaitingForMedia},
      {"BecomingReady",
       [](BurnRun& r) {
         r.fake->recorder(0).status = DiscRec::makeDictionary(
             {{DiscRec::Keys::mediaState, DiscRec::Value::string(DiscRec::Keys::mediaStateInTransition)}});
       },
       Burn::CheckingMedia},
      {"TooSmall", [](BurnRun& r) { r.fake->recorder(0).status = DiscRecTestKit::mediaStatus(true, 10, "x"); },
       Burn::CheckingMedia},
  };
  for (const Row& row : rows) {
    BurnRun run;
    run.blankDisc(100000);
    BurnController& c = run.make({run.file("a.jpg", 5000)});
    if (row.medium) {
      row.medium(run);
      ASSERT_EQ(c.start(recorderId), ErrorCodes::resOK) << row.name;
      run.tick();
    }
    ASSERT_EQ(c.state(), row.before) << row.name;
    c.cancel();
    EXPECT_EQ(c.state(), Burn::Failed) << row.name;
    EXPECT_EQ(c.errorCode(), ErrorCodes::resCancelled) << row.name;
    EXPECT_EQ(c.pendingCount(), 1u) << row.name;
  }
}

struct HeldRun : BurnRun {
  explicit HeldRun(std::deque<PendingFile> files, std::int64_t blocksFree) {
    blankDisc(blocksFree);
    BurnController& c = make(std::move(files));
    c.setThreadFactory([this](std::deque<PendingFile>* list, const std::string& id) {
      return std::make_unique<BurnTestKit::HeldThread>(list, id, beforeFiles, writing, resume);
    });
  }
  BurnTestKit::Gate beforeFiles, writing, resume;
};

TEST(BurnController, CancelWhileTheThreadAddsFilesFailsTheRunAfterIt) {
  BurnRun files;
  std::deque<PendingFile> list = {files.file("a.jpg", 5000), files.file("b.jpg", 5000)};
  HeldRun run(list, 100000);
  BurnController& c = *run.controller;
  ASSERT_EQ(c.start(recorderId), ErrorCodes::resOK);
  run.tick();
  ASSERT_EQ(c.state(), Burn::BuildingImage);
  c.cancel();
  EXPECT_EQ(c.state(), Burn::BuildingImage) << "the thread decides";
  run.beforeFiles.open();
  ASSERT_TRUE(run.until(Burn::Failed));
  EXPECT_EQ(c.errorCode(), ErrorCodes::resCancelled);
  EXPECT_EQ(run.fake->recorder(0).burnsCreated, 0);
  EXPECT_EQ(run.pendingNames(), (std::vector<std::string>{"Pictures/a.jpg", "Pictures/b.jpg"}));
  EXPECT_EQ(c.pendingCount(), 2u);
}

TEST(BurnController, CancelDuringARecordingEndsTheRunAfterThatDisc) {
  for (const bool filesLeft : {true, false}) {
    BurnRun files;
    std::deque<PendingFile> list = {files.file("a.jpg", 50 * block), files.file("b.jpg", 50 * block)};
    const std::uint64_t disc = filesLeft ? imageSectors({list[0]}) : imageSectors(list);
    HeldRun run(list, static_cast<std::int64_t>(disc));
    BurnController& c = *run.controller;
    run.beforeFiles.open();
    ASSERT_EQ(c.start(recorderId), ErrorCodes::resOK);
    run.tick();
    run.writing.wait();
    c.cancel();
    run.resume.open();
    ASSERT_TRUE(run.until(filesLeft ? Burn::Failed : Burn::CompletedOK)) << filesLeft;
    EXPECT_EQ(c.errorCode(), filesLeft ? ErrorCodes::resCancelled : ErrorCodes::resOK);
    EXPECT_EQ(c.completedCount(), filesLeft ? 1u : 2u);
    EXPECT_EQ(c.consumedDVD(), 1u);
    EXPECT_EQ(run.fake->recorder(0).disc.size(), filesLeft ? 1u : 2u);
  }
}

}  // namespace

}  // namespace BurnControllerTestFile
