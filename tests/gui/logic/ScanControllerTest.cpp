#include "ScanController.h"

#include "Foundation/UnicodeConversion.h"
#include "Image/Picture.h"
#include "MessageButtons.h"
#include "TestKit/FatImage.h"
#include "VXApp/ScanResultItem.h"
#include "VXApp/Support/ControllerMachine.h"
#include "TestKit/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ScanControllerTestFile {

namespace {

constexpr std::uint64_t GiB = 1ULL << 30;

// The thumbnail strip as a plain list: ten cells in view from `first`, a
// removal of the selected cell reports a selection of -1 as the window does.
class FakeStrip : public ScanStrip {
 public:
  struct Cell {
    std::wstring label;
    std::string key;
    bool checked = true;
    std::wstring badge;
    Image::Picture image;
  };

  void setListener(ScanStripListener* listener) override { FListener = listener; }
  int count() const override { return static_cast<int>(FCells.size()); }
  int firstVisibleItem() const override { return std::min(FFirst, count()); }
  int lastVisibleItem() const override { return std::min(FFirst + 10, count()); }
  int cellPitch() const override { return 128; }
  Handle appendItem(const std::wstring& label, const std::string& key) override {
    auto cell = std::make_unique<Cell>();
    cell->label = label;
    cell->key = key;
    FCells.push_back(std::move(cell));
    return FCells.back().get();
  }
  int indexOf(Handle item) const override {
    for (std::size_t i = 0; i < FCells.size(); ++i)
      if (FCells[i].get() == item) return static_cast<int>(i);
    return -1;
  }
  std::string key(int index) const override { return FCells.at(index)->key; }
  std::wstring label(int index) const override { return FCells.at(index)->label; }
  bool isChecked(int index) const override { return FCells.at(index)->checked; }
  void setChecked(int index, bool checked) override { FCells.at(index)->checked = checked; }
  void setBadge(int index, const std::wstring& badge) override { FCells.at(index)->badge = badge; }
  void setImage(int index, const Image::Picture& picture) override { FCells.at(index)->image = picture; }
  void removeItem(int index) override {
    FCells.erase(FCells.begin() + index);
    if (FSelection == index) {
      FSelection = -1;
      if (FListener) FListener->selectionChanged(-1);
    } else if (FSelection > index) {
      --FSelection;
    }
  }

  // As the user does it.
  void select(int index) {
    FSelection = index;
    FListener->selectionChanged(index);
  }

  Cell& cell(int index) { return *FCells.at(index); }

  ScanStripListener* FListener = nullptr;
  std::deque<std::unique_ptr<Cell>> FCells;
  int FFirst = 0;
  int FSelection = -1;
};

struct FakeUI : ScanUI {
  void showItemInfo(VXApp::ScanResultItem* item) override {
    shown.push_back(item ? item->targetFileName() : std::string("-"));
  }
  void setPreview(const Image::Picture& picture, bool) override { previews.push_back(picture); }
  ScanStrip* thumbnails() override { return &strip; }

  FakeStrip strip;
  std::vector<std::string> shown;
  std::vector<Image::Picture> previews;
};

// Answers the questions in order (No once they run out) and writes them down.
struct FakeHost : ScanHost {
  int askUser(const std::string& messageKey, const std::string&, unsigned flags,
              const QuestionGrounds& grounds) override {
    asked.push_back(messageKey);
    askFlags.push_back(flags);
    if (onAsk) onAsk();
    // What the question rests on, as the box asks while it is up.
    if (grounds.stands && !grounds.stands()) {
      overAnswers.push_back(grounds.overAnswer);
      return grounds.overAnswer;
    }
    if (answers.empty()) return mfNo;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void updateButtons() override { ++buttons; }
  void updateState() override { ++states; }
  std::wstring text(const std::string& key) override { return Utils::utf8ToWide(key); }
  int screenWidth() override { return 1280; }

  std::deque<int> answers;
  std::vector<std::string> asked;
  std::vector<unsigned> askFlags;
  // The answers of questions that closed because their grounds went away.
  std::vector<int> overAnswers;
  std::function<void()> onAsk;
  int buttons = 0;
  int states = 0;
};

class ScanControllerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    FImage = new TestKit::FatImage();
    for (const char* sample : {"Canon.jpg", "Nikon.jpg", "PNG.png", "GIF.gif", "BMP.bmp"})
      FImage->add(sample, TestKit::readFileBytes(TestKit::samplePath(sample)));
    // Whole pictures larger than a thumbnail, made with ImageMagick.
    for (const char* picture : {"landscape.jpg", "portrait.jpg"})
      FImage->add(picture, TestKit::readFileBytes(TestKit::fixturePath(std::string("gui/") + picture)));
    FImage->remove("Canon.jpg");
    FImage->remove("PNG.png");
    FImage->remove("portrait.jpg");
  }
  static void TearDownTestSuite() {
    delete FImage;
    FImage = nullptr;
  }

  ScanControllerTest() {
    m.controller->workDirectories()->setFreeSpaceQuery(
        [this](const std::string&) { return std::optional<std::uint64_t>(FFree.load()); });
    EXPECT_NE(m.controller->addImageFileDevice(FImage->path()), nullptr);
    m.controller->setSelectedDevice(FImage->path());
  }

  // The wizard's tick: the page's share, then the application layer's pumps.
  bool tickUntil(ScanController& c, const std::function<bool()>& done) {
    return m.pumpUntil([&] {
      c.onTimer();
      return done();
    });
  }

  ScanStatus status(const ScanController& c) const {
    return chooseScanStatus({true, c.isDone(), m.controller->scanResult()->errorCode(), c.isPaused(),
                             c.lastPauseReason(), c.progressPercent()});
  }

  static TestKit::FatImage* FImage;
  std::atomic<std::uint64_t> FFree{4 * GiB};
  VXAppTest::Machine m;
  FakeUI ui;
  FakeHost host;
};

TestKit::FatImage* ScanControllerTest::FImage = nullptr;

TEST_F(ScanControllerTest, AScanFillsTheStripAndItsCellsSpeakForTheirItems) {
  auto c = std::make_unique<ScanController>(&ui, *m.controller, host);
  VXApp::ScanResult& result = *m.controller->scanResult();
  EXPECT_TRUE(m.controller->isScanning());
  EXPECT_EQ(ui.strip.FListener, c.get());
  const int visible = 1280 / 128;
  const ScanLookAhead expected = scanLookAhead(result.thumbnailCacheMaxImages(), visible);
  EXPECT_EQ(c->lookAhead().behind, expected.behind);
  EXPECT_EQ(c->lookAhead().ahead, expected.ahead);

  ASSERT_TRUE(tickUntil(*c, [&] { return c->isDone(); }));
  EXPECT_EQ(status(*c).stateName, "ScanCompleted");
  EXPECT_EQ(status(*c).percent, 100);
  EXPECT_GT(host.states, 0);

  // One cell per found file, named and keyed after it, linked both ways.
  ASSERT_GE(result.count(), 7u);
  ASSERT_EQ(ui.strip.count(), static_cast<int>(result.count()));
  for (std::size_t i = 0; i < result.count(); ++i) {
    VXApp::ScanResultItem* item = result.item(i);
    SCOPED_TRACE(item->targetFileName());
    FakeStrip::Cell& cell = ui.strip.cell(static_cast<int>(i));
    EXPECT_EQ(cell.label, Utils::utf8ToWide(item->targetFileName()));
    EXPECT_EQ(cell.key, item->key());
    EXPECT_EQ(item->guiCell(), &cell);
    EXPECT_EQ(item->recoveryState(), VXApp::irsRecovered);
  }

  // Scrolling asks for the pictures in view; they arrive as thumbnails.
  c->scrolled();
  EXPECT_EQ(c->requestedRange().begin, 0);
  EXPECT_EQ(c->requestedRange().end, ui.strip.count());
  ASSERT_TRUE(m.pumpUntil([&] {
    result.tick();
    for (std::size_t i = 0; i < result.count(); ++i)
      if (result.item(i)->thumbnailState() <= VXApp::iisGenerating) return false;
    return true;
  }));
  int loaded = 0;
  int full = 0;
  for (int i = 0; i < ui.strip.count(); ++i) {
    const Image::Picture& image = ui.strip.cell(i).image;
    if (result.item(i)->thumbnailState() != VXApp::iisLoaded) continue;
    ++loaded;
    // The decoded picture, within the thumbnail size (small samples stay small).
    EXPECT_GT(image.width(), 0u);
    EXPECT_GT(image.height(), 0u);
    EXPECT_LE(image.width(), result.thumbnailWidth());
    EXPECT_LE(image.height(), result.thumbnailHeight());
    if (image.width() == result.thumbnailWidth() || image.height() == result.thumbnailHeight()) ++full;
  }
  EXPECT_GE(loaded, 5) << "the JPEGs, the GIF and the BMP decode";
  EXPECT_GE(full, 2) << "the large pictures are shrunk to the thumbnail";

  // Unticking a box clears the keep flag; ticking sets it again.
  ui.strip.cell(1).checked = false;
  c->checkToggled(1);
  EXPECT_FALSE(result.item(1)->keep());
  ui.strip.cell(1).checked = true;
  c->checkToggled(1);
  EXPECT_TRUE(result.item(1)->keep());

  // Renaming: a taken name is refused, a free one stored and shown again.
  ui.strip.select(0);
  EXPECT_EQ(ui.shown.back(), result.item(0)->targetFileName());
  const std::string taken = result.item(1)->targetFileName();
  EXPECT_FALSE(c->validateLabel(0, Utils::utf8ToWide(taken)));
  EXPECT_FALSE(c->validateLabel(0, L"2024/Holiday.jpg")) << "not one file name: the item would refuse it";
  EXPECT_TRUE(c->validateLabel(0, L"Holiday \u00e9t\u00e9.jpg"));
  ui.strip.cell(0).label = L"Holiday \u00e9t\u00e9.jpg";
  c->labelChanged(0);
  EXPECT_EQ(result.item(0)->targetFileName(), "Holiday \xc3\xa9t\xc3\xa9.jpg");
  EXPECT_EQ(ui.shown.back(), "Holiday \xc3\xa9t\xc3\xa9.jpg");

  // The selection's preview arrives later; hovering another cell changes
  // neither panel: both keep showing the selected file.
  ASSERT_TRUE(m.pumpUntil([&] {
    result.tick();
    return !ui.previews.empty();
  }));
  const std::size_t previewsBefore = ui.previews.size();
  c->hoverChanged(2);
  EXPECT_EQ(ui.shown.back(), result.item(0)->targetFileName());
  c->hoverChanged(-1);
  EXPECT_EQ(ui.shown.back(), result.item(0)->targetFileName());
  EXPECT_EQ(ui.previews.size(), previewsBefore);

  // A cell whose item is gone counts as no item.
  ui.strip.cell(3).key = "gone";
  EXPECT_FALSE(c->validateLabel(3, L"free.jpg"));
  c->labelChanged(3);
  c->checkToggled(3);
  const std::size_t shownBefore = ui.shown.size();
  ui.strip.select(3);
  EXPECT_EQ(ui.shown.size(), shownBefore + 1);
  EXPECT_EQ(ui.shown.back(), "-");

  // The strip dies with the page, the scan result lives on unlinked.
  c.reset();
  for (std::size_t i = 0; i < result.count(); ++i) EXPECT_EQ(result.item(i)->guiCell(), nullptr);
  EXPECT_EQ(ui.strip.FListener, nullptr);
}

TEST_F(ScanControllerTest, ACanceledSelectedItemLeavesTheStripAndClearsTheDetails) {
  auto c = std::make_unique<ScanController>(&ui, *m.controller, host);
  ASSERT_TRUE(tickUntil(*c, [&] { return c->isDone(); }));
  VXApp::ScanResult& result = *m.controller->scanResult();
  const std::size_t before = result.count();

  // A file the engine reported and then gave up on.
  const std::string work = m.foundFolder + "/VX1";
  ASSERT_EQ(::mkdir(m.foundFolder.c_str(), 0700), 0);
  std::filesystem::copy_file(TestKit::samplePath("GIF.gif"), work);
  VX::RecoveredFileInfo info(new VX::RecoveredFileInfoImpl(FileInf::ftGIF, 100, ""));
  VXApp::ScanThreadEventFileRecoverableContent recoverable(info, work);
  result.handleEvent(recoverable);
  ASSERT_EQ(ui.strip.count(), static_cast<int>(before) + 1);
  const int index = ui.strip.count() - 1;
  ui.strip.select(index);
  EXPECT_EQ(ui.shown.back(), result.item(before)->targetFileName());
  // Still being written: the placeholder at once, nothing requested yet.
  ASSERT_EQ(ui.previews.size(), 1u);

  VXApp::ScanThreadEventFileRecoveryCanceled canceled(work);
  result.handleEvent(canceled);
  EXPECT_EQ(result.item(before)->thumbnailState(), VXApp::iisFailed) << "the item outlives its own notification";
  c->onTimer();
  EXPECT_EQ(result.count(), before);
  EXPECT_EQ(ui.strip.count(), static_cast<int>(before));
  EXPECT_EQ(ui.strip.FSelection, -1);
  EXPECT_EQ(ui.shown.back(), "-");
  // The freed item is not reached again: hovering nowhere shows nothing.
  c->hoverChanged(-1);
  EXPECT_EQ(ui.shown.back(), "-");
}

// Paused by the user or for want of work space, the scan shows every file it
// found so far: in the strip, with its picture and preview, and renamable.
TEST_F(ScanControllerTest, WhilePausedEveryFileFoundSoFarIsInTheStrip) {
  // 24 found files: the pause comes at the tenth, with files still to find.
  TestKit::FatImage card;
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
  for (int i = 0; i < 24; ++i)
    files.emplace_back("COPY" + std::to_string(i) + ".GIF", TestKit::readFileBytes(TestKit::samplePath("GIF.gif")));
  card.addFiles("", files);

  for (const bool space : {false, true}) {
    SCOPED_TRACE(space ? "out of work space" : "paused by the user");
    VXAppTest::Machine machine;
    // Copied files: their work files are the scan's measure here.
    machine.controller->setCopyEveryFoundFile(true);
    const auto machineWorkFiles = [&] { return machine.workFilesHandedOut(); };
    // Room for ten work files while the space runs out.
    std::atomic<bool> spaceRunsOut{space};
    // Paused by the user, the scan waits before its eleventh work file until
    // the pause has been asked: a small card scanned at full speed could
    // otherwise be over before the test pauses it (seen on a loaded 2-core
    // machine), and an ended scan never looks whether it may go on. The
    // query runs on the scan thread under the work folders' lock.
    std::atomic<bool> holdAtTen{!space};
    std::atomic<bool> heldAtTen{false};
    machine.controller->workDirectories()->setFreeSpaceQuery([&](const std::string&) {
      if (holdAtTen && machineWorkFiles() >= 10) {
        heldAtTen = true;
        (void)TestKit::waitUntil([&] { return !holdAtTen; });  // a failed wait shows as a scan that did not wait
      }
      return std::optional<std::uint64_t>(spaceRunsOut && machineWorkFiles() >= 10 ? GiB - 1 : 4 * GiB);
    });
    ASSERT_NE(machine.controller->addImageFileDevice(card.path()), nullptr);
    machine.controller->setSelectedDevice(card.path());
    FakeUI shown;
    FakeHost asker;
    ScanController c(&shown, *machine.controller, asker);
    VXApp::ScanResult& result = *machine.controller->scanResult();
    const auto tick = [&] {
      machine.controller->onTimer();
      c.onTimer();
    };

    // Nothing taken yet: the queue fills with the first files' events.
    if (!space) {
      // Not machineWorkFiles(): it takes the lock the held scan holds.
      ASSERT_TRUE(TestKit::waitUntil([&] { return heldAtTen.load(); })) << "the scan does not find its files";
      c.pause();
      holdAtTen = false;
    }
    ASSERT_TRUE(TestKit::waitUntil([&] { return machineWorkFiles() >= 10; })) << "the scan does not find its files";
    ASSERT_TRUE(TestKit::waitUntil([&] { return c.isPaused(); })) << "the scan does not wait";
    // Handed-out work files stay: fewer for good would mean the wait above
    // counted files that were not there. (A spare being made lowers the
    // count for a moment, so this too waits.)
    ASSERT_TRUE(TestKit::waitUntil([&] { return machineWorkFiles() >= 10; })) << "handed-out work files went away";
    // Ticks once per look of the held scan at whether it may go on (the
    // engine's pause checks, the scan thread's held checks), not by the
    // clock, until three looks bring nothing new: no file found and none
    // completed (a completed file's event follows once its type has been
    // read), every file handed out in the result and, paused by the user,
    // every file the engine began finished.
    const auto arrived = [&] {
      std::size_t completed = 0;
      for (std::size_t i = 0; i < result.count(); ++i)
        if (result.item(i)->recoveryState() == VXApp::irsRecovered) ++completed;
      return std::make_pair(result.count(), completed);
    };
    VX::Korvex& engine = *machine.controller->engine();
    const auto looks = [&] {
      const VXApp::ScanThread* thread = machine.controller->scanThread();
      return engine.pauseChecks() + (thread != nullptr ? thread->heldChecks() : 0);
    };
    const auto deadline = std::chrono::steady_clock::now() + TestKit::kWaitDeadline;
    std::pair<std::size_t, std::size_t> previous{0, 0};
    for (int quietLooks = 0; quietLooks < 3; ++quietLooks) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "files keep coming while paused";
      const std::uint64_t before = looks();
      ASSERT_TRUE(TestKit::waitUntil([&] { return looks() > before; })) << "the scan does not stand still";
      tick();
      const auto now = arrived();
      const bool whole = now.first == machineWorkFiles() && (space || now.second == now.first);
      if (now != previous || !whole) quietLooks = -1;
      previous = now;
    }
    EXPECT_TRUE(c.isPaused());
    EXPECT_FALSE(c.isDone());
    EXPECT_EQ(asker.asked.size(), space ? 1u : 0u);
    EXPECT_EQ(status(c).stateName, space ? "ScanPausedSpace" : "ScanPaused");
    ASSERT_GE(result.count(), 10u);
    ASSERT_EQ(result.count(), machineWorkFiles());
    ASSERT_EQ(shown.strip.count(), static_cast<int>(result.count()));
    // A pause lets the engine report every file it has written. Waiting for
    // space it is held inside the file that found no room, so the files it
    // was still finishing then follow only after resume.
    std::vector<int> recovered;
    for (std::size_t i = 0; i < result.count(); ++i) {
      if (result.item(i)->recoveryState() == VXApp::irsRecovered)
        recovered.push_back(static_cast<int>(i));
      else
        EXPECT_TRUE(space) << i << " is not recovered";
    }
    ASSERT_FALSE(recovered.empty());

    // Their pictures arrive, a selected one's preview too, and it takes a new name.
    const int first = recovered.front();
    c.scrolled();
    shown.strip.select(first);
    ASSERT_TRUE(machine.pumpUntil([&] {
      c.onTimer();
      if (shown.previews.empty()) return false;
      for (const int i : recovered)
        if (i < 10 && result.item(static_cast<std::size_t>(i))->thumbnailState() != VXApp::iisLoaded) return false;
      return true;
    }));
    VXApp::ScanResultItem& item = *result.item(static_cast<std::size_t>(first));
    EXPECT_EQ(item.previewState(), VXApp::iisLoaded);
    EXPECT_EQ(shown.strip.cell(first).image.width(), item.thumbnailBitmap().width());
    ASSERT_TRUE(c.validateLabel(first, L"Found while paused.gif"));
    shown.strip.cell(first).label = L"Found while paused.gif";
    c.labelChanged(first);
    EXPECT_EQ(item.targetFileName(), "Found while paused.gif");
    EXPECT_TRUE(c.isPaused());

    // Resumed, the rest follows: each file once, in the strip in result order.
    spaceRunsOut = false;
    c.resume();
    ASSERT_TRUE(machine.pumpUntil([&] {
      c.onTimer();
      return c.isDone();
    }));
    EXPECT_EQ(status(c).stateName, "ScanCompleted");
    ASSERT_GE(result.count(), 24u);
    ASSERT_EQ(shown.strip.count(), static_cast<int>(result.count()));
    std::set<std::string> keys;
    for (std::size_t i = 0; i < result.count(); ++i) {
      EXPECT_EQ(shown.strip.key(static_cast<int>(i)), result.item(i)->key());
      EXPECT_EQ(result.item(i)->recoveryState(), VXApp::irsRecovered) << i;
      keys.insert(result.item(i)->key());
    }
    EXPECT_EQ(keys.size(), result.count());
  }
}

TEST_F(ScanControllerTest, StopAnsweredNoLeavesAPausedScanPausedAndResumesARunningOne) {
  struct Row {
    const char* what;
    bool pausedFirst;
    int answer;
    bool suspendedAfter;
  };
  const Row rows[] = {
      {"running, No", false, mfNo, false},
      {"paused, No", true, mfNo, true},
      {"paused, closed", true, 5101, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    VXAppTest::Machine machine;
    machine.controller->addImageFileDevice(FImage->path());
    machine.controller->setSelectedDevice(FImage->path());
    FakeUI page;
    FakeHost wizard;
    ScanController c(&page, *machine.controller, wizard);
    if (r.pausedFirst) c.pause();
    bool suspendedWhileAsked = false;
    wizard.onAsk = [&] { suspendedWhileAsked = machine.controller->isScanSuspended(); };
    wizard.answers = {r.answer};
    c.stop();
    ASSERT_EQ(wizard.asked, std::vector<std::string>{"Scan.MessageConfirmCancel"});
    EXPECT_EQ(wizard.askFlags[0], 0x8Bu);
    EXPECT_TRUE(suspendedWhileAsked) << "the scan waits while the user is asked";
    EXPECT_EQ(machine.controller->isScanSuspended(), r.suspendedAfter);
    EXPECT_EQ(c.isPaused(), r.suspendedAfter);
    if (r.suspendedAfter) {
      EXPECT_EQ(chooseScanStatus({true, false, ErrorCodes::resOK, c.isPaused(), c.lastPauseReason(), 0}).stateName,
                "ScanPaused");
    }
    c.resume();
    ASSERT_TRUE(machine.pumpUntil([&] {
      c.onTimer();
      return c.isDone();
    }));
    EXPECT_EQ(machine.controller->scanResult()->errorCode(), ErrorCodes::resOK);
  }
}

TEST_F(ScanControllerTest, StopAnsweredYesCancelsTheScan) {
  ScanController c(&ui, *m.controller, host);
  c.pause();
  host.answers = {mfYes};
  c.stop();
  ASSERT_TRUE(tickUntil(c, [&] { return c.isDone(); }));
  EXPECT_EQ(m.controller->scanResult()->errorCode(), ErrorCodes::resCancelled);
  EXPECT_EQ(status(c).stateName, "ScanCanceled");
  // Stopped at its start: the percent it reached, never 100.
  EXPECT_EQ(status(c).percent, static_cast<int>(m.controller->scanProgress() * 100.0f));
  EXPECT_LT(status(c).percent, 100);
  EXPECT_FALSE(c.isPaused());
}

// The question is up while the scan ends behind it (here: cancelled from
// elsewhere, as a termination signal does): it closes with No, and nothing
// is resumed or stopped twice.
TEST_F(ScanControllerTest, AStopQuestionWhoseScanEndsBehindItClosesWithNo) {
  ScanController c(&ui, *m.controller, host);
  host.onAsk = [&] {
    m.controller->cancelScan();
    m.controller->resumeScan();
    EXPECT_TRUE(m.pumpUntil([&] { return !m.controller->isScanning(); }));
  };
  host.answers = {mfYes};  // what a user would answer, had the box stayed
  c.stop();
  EXPECT_EQ(host.overAnswers, std::vector<int>{mfNo});
  EXPECT_EQ(host.answers.size(), 1u) << "the question ended before an answer";
  ASSERT_TRUE(tickUntil(c, [&] { return c.isDone(); }));
  EXPECT_FALSE(c.isPaused());
  EXPECT_EQ(status(c).stateName, "ScanCanceled");
}

TEST_F(ScanControllerTest, AnOutOfSpacePauseShowsItsMessageOncePerPause) {
  FFree = GiB - 1;
  // Only a copied file needs work space.
  m.controller->setCopyEveryFoundFile(true);
  ScanController c(&ui, *m.controller, host);
  ASSERT_TRUE(tickUntil(c, [&] { return !host.asked.empty(); }));
  EXPECT_EQ(host.asked, std::vector<std::string>{"Scan.MessagePausedOutOfSpace"});
  EXPECT_EQ(host.askFlags[0], 5u);
  EXPECT_EQ(c.lastPauseReason(), VXApp::EScanSuspendReason::outOfWorkSpace);
  EXPECT_EQ(status(c).stateName, "ScanPausedSpace");
  for (int i = 0; i < 5; ++i) {
    m.controller->onTimer();
    c.onTimer();
  }
  EXPECT_EQ(host.asked.size(), 1u) << "the message comes once per pause";

  // Resume without making room: the next work file suspends the scan again.
  c.resume();
  EXPECT_EQ(c.lastPauseReason(), VXApp::EScanSuspendReason::none);
  ASSERT_TRUE(tickUntil(c, [&] { return host.asked.size() == 2; }));
  EXPECT_EQ(host.asked.back(), "Scan.MessagePausedOutOfSpace");

  FFree = 4 * GiB;
  c.resume();
  ASSERT_TRUE(tickUntil(c, [&] { return c.isDone(); }));
  EXPECT_EQ(host.asked.size(), 2u);
  EXPECT_EQ(status(c).stateName, "ScanCompleted");
}

}  // namespace

}  // namespace ScanControllerTestFile
