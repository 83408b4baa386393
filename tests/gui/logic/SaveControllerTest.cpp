#include "SaveController.h"

#include "Image/Picture.h"
#include "SaveStatus.h"
#include "VXApp/ScanResultItem.h"
#include "VXApp/Support/ControllerMachine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace SaveControllerTestFile {

namespace {

using Notes = std::vector<std::string>;
using VXAppTest::Machine;
using VXAppTest::pathExists;

std::string nameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Writes down what the controller tells the page: "picture WxH" / "picture
// none", "started NAME" ("started" at the end), "saved NAME", "failed NAME
// resX", "completed", "aborted resX", "askSpace", "askWrite", "confirm".
// Answers the questions in order (false once they run out).
struct FakeUI : SaveUI {
  void showPicture(const Image::Picture& picture) override {
    notes.push_back(picture.isNull() ? "picture none"
                                     : "picture " + std::to_string(picture.width()) + "x" +
                                           std::to_string(picture.height()));
  }
  void fileStarted(const std::string& destination) override {
    notes.push_back(destination.empty() ? "started" : "started " + nameOf(destination));
  }
  void saveCompleted() override { notes.push_back("completed"); }
  void saveAborted(ErrorCodes::EResult code) override {
    notes.push_back(std::string("aborted ") + ErrorCodes::resultAsString(code));
  }
  void fileSaved(VXApp::ScanResultItem* item, const std::string& destination) override {
    notes.push_back("saved " + nameOf(destination));
    saveResults.push_back(item->guiValue());
  }
  void fileFailed(VXApp::ScanResultItem* item, const std::string& destination, ErrorCodes::EResult code) override {
    notes.push_back("failed " + nameOf(destination) + " " + ErrorCodes::resultAsString(code));
    saveResults.push_back(item->guiValue());
  }
  bool askRetryOutOfSpace() override { return answer("askSpace"); }
  bool askRetryWriteError() override { return answer("askWrite"); }
  bool confirmCancel() override { return answer("confirm"); }

  bool answer(const std::string& question) {
    notes.push_back(question);
    if (onAsk) onAsk();
    if (answers.empty()) return false;
    const bool yes = answers.front();
    answers.pop_front();
    return yes;
  }
  // The notes without the pictures.
  Notes files() const {
    Notes kept;
    for (const std::string& note : notes)
      if (note.rfind("picture", 0) != 0) kept.push_back(note);
    return kept;
  }

  Notes notes;
  std::vector<std::int64_t> saveResults;
  std::deque<bool> answers;
  std::function<void()> onAsk;
};

struct FakeHost : SaveHost {
  void updateButtons() override { ++buttons; }
  int buttons = 0;
};

std::vector<std::string> names(const Translation::VariableSet& variables) {
  std::vector<std::string> all;
  for (const auto& entry : variables.variables()) all.push_back(entry.first);
  return all;
}

bool holdsSample(const std::string& path, const char* sample) {
  return pathExists(path) && TestKit::readFileBytes(path) == TestKit::readFileBytes(TestKit::samplePath(sample));
}

class SaveControllerTest : public ::testing::Test {
 protected:
  bool saveUntilDone(SaveController& c) { return m.pumpUntil([&] { return c.isFinished(); }); }

  Machine m;
  FakeUI ui;
  FakeHost host;
};

TEST_F(SaveControllerTest, EveryKeptFileIsSavedAndReportedInOrderWithItsResult) {
  VXApp::ScanResultItem* photo = m.found("Canon.jpg", FileInf::ftExifJPEG);
  VXApp::ScanResultItem* document = m.found("PDF.pdf", FileInf::ftPDF);
  VXApp::ScanResultItem* unticked = m.found("GIF.gif", FileInf::ftGIF);
  ASSERT_TRUE(unticked->setKeep(false));
  const std::string photoName = photo->targetFileName(), documentName = document->targetFileName();

  SaveController c(&ui, *m.controller, host);
  EXPECT_EQ(host.buttons, 1) << "refreshed before the save starts";
  EXPECT_FALSE(c.isFinished());
  ASSERT_TRUE(saveUntilDone(c));
  EXPECT_EQ(ui.files(), (Notes{"started " + photoName, "saved " + photoName, "started " + documentName,
                               "saved " + documentName, "started", "completed"}));
  // The run's end hides the picture first.
  ASSERT_GE(ui.notes.size(), 3u);
  EXPECT_EQ(ui.notes[ui.notes.size() - 3], "picture none");
  EXPECT_EQ(ui.saveResults, (std::vector<std::int64_t>{0, 0}));
  EXPECT_EQ(unticked->guiValue(), -1);
  EXPECT_EQ(c.progressPercent(), 100);
  EXPECT_TRUE(holdsSample(m.controller->targetDirectory(0) + "/" + photoName, "Canon.jpg"));
  EXPECT_TRUE(holdsSample(m.controller->targetDirectory(3) + "/" + documentName, "PDF.pdf"));
  EXPECT_TRUE(holdsSample(unticked->workFileName(), "GIF.gif"));
}

TEST_F(SaveControllerTest, WithNothingToSaveTheWholeRunHappensInsideTheConstructor) {
  ASSERT_TRUE(m.found("GIF.gif", FileInf::ftGIF)->setKeep(false));
  SaveController c(&ui, *m.controller, host);
  EXPECT_EQ(ui.notes, (Notes{"picture none", "started", "completed"}));
  EXPECT_TRUE(c.isFinished());
  EXPECT_EQ(c.progressPercent(), 0);
}

// A destination that refuses writes: Ok saves the same file again to a
// destination computed afresh, Cancel ends the run with that code and adds
// no row for the file.
TEST_F(SaveControllerTest, ARefusedWriteAsksAndOkRetriesElsewhereWhileCancelEnds) {
  struct Row {
    const char* what;
    bool answer;
    Notes files;  // NAME: the file's name
    bool savedElsewhere;
  };
  const Row rows[] = {
      {"Ok", true, {"started NAME", "askWrite", "started NAME", "saved NAME", "started", "completed"}, true},
      {"Cancel", false, {"started NAME", "askWrite", "started", "aborted resAccessDenied"}, false},
  };
  int number = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    m.controller->scanResult()->clear();
    ui = FakeUI();
    const std::string folder = m.disk.path() + "/refused" + std::to_string(++number);
    m.controller->setSaveDirectory(folder);
    VXAppTest::InjectedOperations operations;
    operations.FRenameError = EXDEV;
    operations.FCreateError = EACCES;
    operations.FOnce = true;
    m.controller->FOperations = &operations;
    const std::string elsewhere = folder + "/Elsewhere";
    ui.answers = {row.answer};
    ui.onAsk = [&] { m.controller->setSaveDirectory(elsewhere); };
    VXApp::ScanResultItem* item = m.found("Canon.jpg", FileInf::ftExifJPEG);
    const std::string name = item->targetFileName(), work = item->workFileName();
    {
      SaveController c(&ui, *m.controller, host);
      ASSERT_TRUE(saveUntilDone(c));
      Notes expected;
      for (std::string note : row.files) {
        if (const auto at = note.find("NAME"); at != std::string::npos) note.replace(at, 4, name);
        expected.push_back(note);
      }
      EXPECT_EQ(ui.files(), expected);
    }
    EXPECT_EQ(holdsSample(work, "Canon.jpg"), !row.savedElsewhere);
    EXPECT_EQ(holdsSample(m.controller->targetDirectory(0) + "/" + name, "Canon.jpg"), row.savedElsewhere);
    EXPECT_EQ(item->guiValue(), row.savedElsewhere ? 0 : -1);
    m.controller->FOperations = nullptr;
  }
}

// Stop holds the save back while it asks: Yes ends the run with
// resCancelled, No lets every file be saved.
TEST_F(SaveControllerTest, StopAnsweredYesEndsTheRunAndNoLetsItGoOn) {
  for (const bool yes : {true, false}) {
    SCOPED_TRACE(yes ? "Yes" : "No");
    m.controller->scanResult()->clear();
    ui = FakeUI();
    m.controller->setSaveDirectory(m.disk.path() + (yes ? "/yes" : "/no"));
    for (const char* sample : {"Canon.jpg", "PNG.png", "BMP.bmp"})
      m.found(sample, sample[0] == 'P' ? FileInf::ftPNG : sample[0] == 'B' ? FileInf::ftBMP : FileInf::ftExifJPEG);
    SaveController c(&ui, *m.controller, host);
    ui.answers = {yes};
    // The save is held while the user is asked: nothing ends under the question.
    ui.onAsk = [&] { EXPECT_FALSE(c.isFinished()); };
    c.stop();
    ASSERT_TRUE(saveUntilDone(c));
    const Notes files = ui.files();
    ASSERT_FALSE(files.empty());
    EXPECT_EQ(files.front(), "confirm");
    if (yes) {
      EXPECT_EQ(files.back(), "aborted resCancelled");
      // The run ends with the file in hand: at most that one is reported
      // saved, and the files not started stay for another run.
      EXPECT_LE(std::count_if(files.begin(), files.end(), [](const std::string& n) { return n.rfind("saved", 0) == 0; }),
                1);
      EXPECT_EQ(m.controller->filesSaved() + m.controller->unsavedFileCount(), 3u);
    } else {
      EXPECT_EQ(files.back(), "completed");
      EXPECT_EQ(m.controller->filesSaved(), 3u);
    }
  }
}

// The picture of a saved file: shown at once when its thumbnail is loaded,
// else asked for and shown on arrival while the save still runs.
TEST_F(SaveControllerTest, ASavedFilesThumbnailIsShownWhenLoadedOrWhenItArrives) {
  VXApp::ScanResultItem* ready = m.found("Canon.jpg", FileInf::ftExifJPEG);
  VXApp::ScanResultItem* later = m.found("Nikon.jpg", FileInf::ftExifJPEG);
  ready->requestThumbnail();
  ASSERT_TRUE(m.pumpUntil([&] { return ready->thumbnailState() > VXApp::iisGenerating; }));
  ASSERT_EQ(ready->thumbnailState(), VXApp::iisLoaded);
  const std::string loadedPicture = "picture " + std::to_string(ready->thumbnailBitmap().width()) + "x" +
                                    std::to_string(ready->thumbnailBitmap().height());
  const std::string laterName = later->targetFileName();

  SaveController c(&ui, *m.controller, host);
  // Held at its end, so that the awaited thumbnail arrives while saving.
  m.controller->pauseSave();
  ASSERT_TRUE(m.pumpUntil([&] { return m.controller->filesSaved() == 2 && c.awaitedThumbnail().empty(); }));
  EXPECT_FALSE(c.isFinished());
  // The first file's picture at its start and again when saved; no request.
  ASSERT_GE(ui.notes.size(), 6u);
  EXPECT_EQ(ui.notes[0], "started " + ready->targetFileName());
  EXPECT_EQ(ui.notes[1], loadedPicture);
  EXPECT_EQ(ui.notes[2], loadedPicture);
  EXPECT_EQ(ui.notes[3], "saved " + ready->targetFileName());
  // The second was asked for once saved, and its picture came on arrival.
  EXPECT_EQ(ui.notes[4], "started " + laterName);
  EXPECT_EQ(ui.notes[5], "saved " + laterName);
  ASSERT_EQ(later->thumbnailState(), VXApp::iisLoaded);
  ASSERT_EQ(ui.notes.size(), 7u);
  EXPECT_EQ(ui.notes[6], "picture " + std::to_string(later->thumbnailBitmap().width()) + "x" +
                             std::to_string(later->thumbnailBitmap().height()));
  m.controller->resumeSave();
  EXPECT_TRUE(c.isFinished());
  EXPECT_EQ(ui.files().back(), "completed");
}

// Save events whose source names no item of the scan result change nothing
// and reach nobody.
TEST_F(SaveControllerTest, EventsForAnUnknownSourceAreIgnored) {
  ASSERT_TRUE(m.found("GIF.gif", FileInf::ftGIF)->setKeep(false));
  SaveController c(&ui, *m.controller, host);
  ui.notes.clear();
  c.fileSaveStarted("/nowhere/VX1", m.disk.path() + "/a.gif");
  c.fileSaveCompleted("/nowhere/VX1", m.disk.path() + "/a.gif");
  c.fileSaveFailed("/nowhere/VX1", m.disk.path() + "/a.gif", ErrorCodes::resIOError);
  EXPECT_TRUE(ui.notes.empty());
  EXPECT_TRUE(c.awaitedThumbnail().empty());
}

TEST(SaveStatusTest, ProgressCountsFailedFilesAndTruncates) {
  struct Row {
    unsigned saved, failed, total;
    int percent;
  };
  const Row rows[] = {{0, 0, 0, 0}, {3, 1, 4, 100}, {1, 0, 3, 33}, {2, 0, 3, 66}, {0, 3, 3, 100},
                      {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 200}};
  for (const Row& row : rows)
    EXPECT_EQ(saveProgressPercent(row.saved, row.failed, row.total), row.percent)
        << row.saved << "+" << row.failed << "/" << row.total;
}

TEST(SaveStatusTest, ColumnsAreFittedAfterTheFirstRowOfEachTwenty) {
  struct Row {
    int rows;
    bool failed;
    int columns;
  };
  const Row rows[] = {{1, false, 6}, {1, true, 3}, {2, false, 0}, {20, false, 0},
                      {21, false, 6}, {21, true, 3}, {22, false, 0}, {41, false, 6}};
  for (const Row& row : rows) EXPECT_EQ(columnsToFit(row.rows, row.failed), row.columns) << row.rows;
}

TEST(SaveStatusTest, AColumnGrowsWithItsWidestTextAndTheMarginOfItsFirstFit) {
  ListColumnWidth column;
  EXPECT_FALSE(column.knowsMargin());
  EXPECT_EQ(column.textAdded(0), 0) << "an empty cell";
  EXPECT_EQ(column.textAdded(50), ListColumnWidth::fitNow) << "no fit has shown the margin yet";
  EXPECT_EQ(column.fitted(62), 62);
  EXPECT_EQ(column.textAdded(40), 0);
  EXPECT_EQ(column.textAdded(50), 0);
  EXPECT_EQ(column.textAdded(70), 82);
  EXPECT_EQ(column.fitted(60), 82) << "a fit of the rows in view never cuts the widest";
  EXPECT_EQ(column.fitted(90), 90);
  EXPECT_EQ(column.textAdded(100), 112) << "the margin stays the first fit's";
  ListColumnWidth plain;
  plain.takeMargin(column);
  EXPECT_TRUE(plain.knowsMargin());
  EXPECT_EQ(plain.textAdded(30), 42);
}

// The six columns in a list narrower than their texts: the widest give way
// first, none below its heading, so the Camera column stays in view and its
// text ends in an ellipsis rather than at the list's edge ("Canon DIGITA").
TEST(SaveStatusTest, ColumnsWiderThanTheListShrinkWidestFirstAndStayInView) {
  struct Case {
    const char* name;
    std::vector<int> wanted;
    int available;
    std::vector<int> expected;
  };
  const std::vector<int> least = {40, 60, 60, 40, 60, 70};
  const Case cases[] = {
      {"all fit", {100, 60, 200, 60, 100, 120}, 700, {100, 60, 200, 60, 100, 120}},
      {"exactly fit", {100, 60, 200, 60, 100, 120}, 640, {100, 60, 200, 60, 100, 120}},
      {"the widest give way", {100, 60, 300, 60, 100, 200}, 640, {100, 60, 160, 60, 100, 160}},
      {"down to the headings", {100, 60, 300, 60, 100, 200}, 300, {40, 60, 60, 40, 60, 70}},
      {"no room at all", {100, 60, 300, 60, 100, 200}, 0, {40, 60, 60, 40, 60, 70}},
      {"a column narrower than its heading stays so", {30, 60, 300, 60, 100, 200}, 560, {30, 60, 155, 60, 100, 155}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<int> shown = columnsWithin(c.wanted, least, c.available);
    EXPECT_EQ(shown, c.expected);
    int sum = 0;
    for (const int w : shown) sum += w;
    if (c.available >= 330) EXPECT_LE(sum, c.available);
  }
}

TEST(SaveStatusTest, APictureIsCentredWhereSmallerAndCutFromTheTopLeftWhereLarger) {
  struct Row {
    int pictureWidth, pictureHeight;
    int x, y;
  };
  // On a 120 x 90 canvas.
  const Row rows[] = {{60, 30, 30, 30}, {61, 31, 29, 29}, {120, 90, 0, 0}, {200, 150, 0, 0}, {200, 40, 0, 25},
                      {50, 300, 35, 0}};
  for (const Row& row : rows) {
    const PicturePlace place = placePicture(120, 90, row.pictureWidth, row.pictureHeight);
    EXPECT_EQ(place.x, row.x) << row.pictureWidth << "x" << row.pictureHeight;
    EXPECT_EQ(place.y, row.y) << row.pictureWidth << "x" << row.pictureHeight;
  }
}

TEST(SaveStatusTest, StatusTextsTakeTheirKeyFromTheFailedCountAndTheirVariablesFromTheRun) {
  EXPECT_EQ(saveStatusKey(SaveStatusKind::Active, 0), "PageSave.LabelSaveStatusActiveNoErrors");
  EXPECT_EQ(saveStatusKey(SaveStatusKind::Completed, 1), "PageSave.LabelSaveStatusCompletedSomeErrors");
  EXPECT_EQ(saveStatusKey(SaveStatusKind::Failed, 0), "PageSave.LabelSaveStatusFailedNoErrors");

  const SaveCounters counters{4, 2, 1};
  const Translation::VariableSet active =
      saveStatusVariables(SaveStatusKind::Active, counters, "/save/Image/IMG 1.jpg", ErrorCodes::resOK);
  EXPECT_EQ(names(active), (std::vector<std::string>{"FileCount", "FileName", "FilesFailed", "FilesSaved",
                                                   "FullFileName", "Progress"}));
  EXPECT_EQ(active.get("FileName"), "IMG 1.jpg");
  EXPECT_EQ(active.get("FullFileName"), "/save/Image/IMG 1.jpg");
  EXPECT_EQ(active.get("Progress"), "75");
  EXPECT_EQ(active.get("FileCount"), "4");
  EXPECT_EQ(saveStatusVariables(SaveStatusKind::Active, counters, "bare.jpg", ErrorCodes::resOK).get("FileName"),
            "bare.jpg");
  const Translation::VariableSet failed =
      saveStatusVariables(SaveStatusKind::Failed, counters, "", ErrorCodes::resCancelled);
  EXPECT_EQ(names(failed), (std::vector<std::string>{"ErrorCode", "FileCount", "FilesFailed", "FilesSaved"}));
  EXPECT_EQ(failed.get("ErrorCode"), "resCancelled");
}

}  // namespace

TEST(SaveStatusTest, FileInfoVariablesNameEveryElement) {
  Translation::VariableSet variables;
  addFileInfoVariables(nullptr, variables);
  EXPECT_EQ(variables.variables().size(), 42u);
  EXPECT_EQ(variables.get("FileType"), "");
  EXPECT_TRUE(variables.has("DirectoryCount"));
}

}  // namespace SaveControllerTestFile
