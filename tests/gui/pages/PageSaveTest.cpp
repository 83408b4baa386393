#include "pages/PageSave.h"

#include "Foundation/Sha256.h"
#include "Image/Picture.h"
#include "MessageButtons.h"
#include "MessageWindow.h"
#include "Recovery/TargetNames.h"
#include "SaveController.h"
#include "ScanController.h"
#include "TestKit/FatImage.h"
#include "TestKit/RunTool.h"
#include "VXApp/Support/ControllerMachine.h"
#include "Engine/FileTypeFunctions.h"
#include "WXUtils/TransparentButton.h"
#include "WXUtils/TransparentText.h"
#include "Foundation/UnicodeConversion.h"
#include "WXUtils/WXThumbnails.h"
#include "WXUtils/WXThumbnailsItem.h"
#include "WindowMain.h"
#include "gui/GuiTestKit.h"
#include "gui/WizardKit.h"
#include "pages/PageCompleted.h"
#include "pages/PageScan.h"

#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/listctrl.h>
#include <wx/statbmp.h>
#include <wx/timer.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>
#include "VX5BuildPaths.h"

namespace PageSaveTestFile {

namespace {

constexpr std::uint64_t GiB = 1ULL << 30;

std::string sha256Of(const std::string& path) {
  std::string output;
  if (TestKit::runToolWithIO({"sha256sum", "-b", path}, "", output) != 0) return "unreadable " + path;
  return output.substr(0, 64);
}

// The wizard on its own pages, on a machine whose only work volume is a
// temporary folder, reading image files from the disk; its saves go through
// file operations a test may spoil.
class SaveWizardController : public WizardKit::TestController {
 public:
  using TestController::TestController;
  VXApp::SaveFileOperations* FOperations = nullptr;

 protected:
  std::unique_ptr<VXApp::SaveThread> createSaveThread() override {
    return std::make_unique<VXApp::SaveThread>(false, FOperations);
  }
};

struct SaveWizard {
  SaveWizard() {
    install.writeOEM(install.sharedOEM());
    if (::symlink(VX5_LNG_DIR, (install.share + "/lng").c_str()) != 0) ADD_FAILURE() << "cannot link lng";
    EXPECT_EQ(::mkdir(tmp.c_str(), 0700), 0) << tmp;
    VXAppTest::addVolume(devices, {.FIdentifier = "/dev/vx5work1",
                                   .FType = Devices::ldtFixedDisk,
                                   .FMountPoints = {disk.path()}});
    controller = std::make_unique<SaveWizardController>(install, devices);
    controller->FRecordPages = false;
    controller->updateDeviceList();
    controller->workDirectories()->setFreeSpaceQuery(
        [](const std::string&) { return std::optional<std::uint64_t>(4 * GiB); });
    // What the Review page keeps: a destination of the user's choice.
    controller->setSaveDirectory(saveFolder);
  }
  ~SaveWizard() {
    if (WindowMain* main = controller->mainWindow()) {
      controller->setPage(pgNone);
      main->Destroy();
    }
    WizardKit::pumpEvents();
    controller.reset();
  }

  PageSave* savePage() const { return dynamic_cast<PageSave*>(controller->currentPage()); }

  // Switches to the Save page and starts the save as the first idle event does.
  PageSave* startSave() {
    controller->setPage(pgSave);
    PageSave* page = savePage();
    if (!page) return nullptr;
    page->startSave();
    controller->updateButtons();
    return page;
  }

  // A found picture as the scan reports it, its work file a copy of the sample.
  VXApp::ScanResultItem* found(const std::string& sample, FileInf::EFileType type) {
    const std::string folder = disk.path() + "/found";
    std::filesystem::create_directories(folder);
    const std::string work = folder + "/VX" + std::to_string(1000 + next++);
    std::filesystem::copy_file(TestKit::samplePath(sample), work);
    // The samples are read-only; a work file is the program's own.
    std::filesystem::permissions(work, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    VX::RecoveredFileInfo info(new VX::RecoveredFileInfoImpl(type, std::filesystem::file_size(work), ""));
    VXApp::ScanThreadEventFileRecoverableContent recoverable(info, work);
    controller->scanResult()->handleEvent(recoverable);
    auto file = std::make_unique<Files::File>(work);
    EXPECT_TRUE(file->open(true)) << work;
    std::unique_ptr<FileInf::FileInformation> information = FileInf::getFileInformation(*file);
    VXApp::ScanThreadEventFileRecoveryCompleted completed(file.release(), information.release());
    controller->scanResult()->handleEvent(completed);
    return controller->scanResult()->findItem(work);
  }

  std::wstring text(const std::string& key, const Translation::VariableSet& variables) {
    return controller->expandw(key, variables);
  }

  ControllerTestKit::Install install;
  TestKit::TempDir disk;
  std::string tmp = disk.path() + "/tmp";
  std::string saveFolder = disk.path() + "/Recovered";
  TestKit::ScopedEnv tmpEnv{"TMP", tmp.c_str()};
  VXAppTest::ImageFileDeviceManager devices;
  std::unique_ptr<SaveWizardController> controller;
  int next = 0;
};

// Presses the button with this id on each modal message window that opens,
// while answers are left.
struct AnswerMessages {
  explicit AnswerMessages(std::vector<int> buttonIds) : ids(std::move(buttonIds)) {
    timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
      for (wxWindow* window : wxTopLevelWindows) {
        auto* message = dynamic_cast<MessageWindow*>(window);
        if (!message || !message->IsModal() || message == lastAnswered || answered >= ids.size()) continue;
        wxWindow* button = message->FindWindow(ids[answered]);
        if (!button) continue;
        lastAnswered = message;
        ++answered;
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->GetEventHandler()->AddPendingEvent(event);
      }
    });
    timer.Start(20);
  }
  std::vector<int> ids;
  std::size_t answered = 0;
  wxWindow* lastAnswered = nullptr;
  wxTimer timer;
};

constexpr int firstButton = messageFirstButtonId;       // Yes or Ok
constexpr int secondButton = messageFirstButtonId + 1;  // No or Cancel

std::uint32_t pixel(const wxImage& image, int x, int y) { return GuiTestKit::pixelAt(image, x, y); }

bool nextEnabled(SaveWizard& w) { return w.controller->mainWindow()->buttonNext->IsEnabled(); }

std::wstring statusOf(const PageSave& page) { return page.LabelSaveStatus->GetLabel().ToStdWstring(); }

Translation::VariableSet counters(unsigned total, unsigned saved, unsigned failed) {
  Translation::VariableSet variables;
  variables.add("FileCount", total);
  variables.add("FilesSaved", saved);
  variables.add("FilesFailed", failed);
  return variables;
}

// A card with real pictures, some deleted, is scanned on the Scan page; one
// found file is unticked there; the Save page saves the rest into the
// destination kept on the Review page.
TEST(PageSaveTest, AScannedCardIsSavedWholeExceptWhatWasUnticked) {
  TestKit::FatImage card;
  std::map<std::string, std::string> originals;  // SHA-256 → name
  std::vector<std::string> names;
  for (const char* sample : {"Canon.jpg", "Nikon.jpg", "PNG.png", "GIF.gif", "BMP.bmp"}) {
    card.add(sample, TestKit::readFileBytes(TestKit::samplePath(sample)));
    originals[sha256Of(TestKit::samplePath(sample))] = sample;
  }
  for (const char* picture : {"landscape.jpg", "portrait.jpg"}) {
    const std::string path = TestKit::fixturePath(std::string("gui/") + picture);
    card.add(picture, TestKit::readFileBytes(path));
    originals[sha256Of(path)] = picture;
  }
  card.remove("Canon.jpg");
  card.remove("portrait.jpg");

  SaveWizard w;
  VXController& c = *w.controller;
  ASSERT_NE(c.addImageFileDevice(card.path()), nullptr);
  c.setSelectedDevice(card.path());
  GuiTestKit::showAndWait(c.mainWindow());
  c.setPage(pgScan);
  auto* scan = dynamic_cast<PageScan*>(c.currentPage());
  ASSERT_NE(scan, nullptr);
  scan->startScan();
  ASSERT_TRUE(GuiTestKit::pumpUntil([&] { return scan->scanController()->isDone(); }, 30000));
  VXApp::ScanResult& result = *c.scanResult();
  ASSERT_GE(result.count(), originals.size());

  // Untick the found GIF on the strip, as a click on its check box does.
  std::map<std::string, std::string> foundHashes;  // key → SHA-256 of its bytes
  for (std::size_t i = 0; i < result.count(); ++i) {
    const std::vector<std::uint8_t> bytes = VXAppTest::itemBytes(*result.item(i));
    Utils::Sha256 sum;
    sum.add(bytes.data(), bytes.size());
    foundHashes[result.item(i)->key()] = sum.hexDigest();
  }
  WXUtils::WXThumbnails& strip = *scan->thumbnailStrip();
  std::string untickedKey;
  for (int i = 0; i < strip.count() && untickedKey.empty(); ++i) {
    const std::string& hash = foundHashes[strip.item(i)->key];
    if (originals.count(hash) && originals[hash] == "GIF.gif") {
      strip.item(i)->setCheckboxChecked(false);
      scan->scanController()->checkToggled(i);
      untickedKey = strip.item(i)->key;
    }
  }
  ASSERT_FALSE(untickedKey.empty()) << "the GIF was not found";
  ASSERT_FALSE(result.findItem(untickedKey)->keep());

  // The strip's thumbnails arrive before the user moves on.
  EXPECT_TRUE(GuiTestKit::pumpUntil(
      [&] {
        for (std::size_t i = 0; i < result.count(); ++i)
          if (result.item(i)->thumbnailState() == VXApp::iisGenerating) return false;
        return true;
      },
      10000));
  const unsigned toSave = static_cast<unsigned>(result.keptCount());
  PageSave* page = w.startSave();
  ASSERT_NE(page, nullptr);
  // Held at its end for a look at the page while saving.
  c.pauseSave();
  ASSERT_TRUE(GuiTestKit::pumpUntil([&] { return c.filesSaved() + c.filesFailed() == toSave; }, 30000));
  EXPECT_FALSE(page->isNextEnabled());
  EXPECT_TRUE(page->ButtonStop->IsEnabled());
  // The page shows the last saved file's picture on a later tick.
  GuiTestKit::pumpUntil(
      [&] { return page->BitmapThumbnail->IsShown() && page->BitmapThumbnail->GetBitmap().IsOk(); },
      GuiTestKit::waitDeadlineMs);
  GuiTestKit::pumpUntilIdle();
  GuiTestKit::screenshot(c.mainWindow(), "PageSave-saving");
  EXPECT_TRUE(page->BitmapThumbnail->IsShown());
  EXPECT_TRUE(page->BitmapThumbnail->GetBitmap().IsOk()) << "the last saved file's picture";
  c.resumeSave();
  ASSERT_TRUE(GuiTestKit::pumpUntil([&] { return page->isNextEnabled(); }, 30000));
  GuiTestKit::pumpUntilIdle();

  // Every kept file in its folder (its category, or its volume's and its own
  // folders when named), whole, under its target name as
  // every destination takes it (a deleted entry's lost first letter "?" is not).
  std::string session = c.targetDirectory(-1);
  while (session.ends_with('/')) session.pop_back();
  std::set<std::string> savedHashes;
  unsigned kept = 0;
  for (std::size_t i = 0; i < result.count(); ++i) {
    VXApp::ScanResultItem* item = result.item(i);
    SCOPED_TRACE(item->targetFileName());
    if (!item->keep()) continue;
    ++kept;
    const VX::EFileCategory category = item->fileInfo().category();
    // A file the card's file system names goes below the card's label and
    // its own folders.
    const std::string folder =
        item->isNamed() ? session + "/VX5TEST" +
                              (item->originalPath().empty() ? "" : "/" + VXApp::joinFolders(VXApp::destinationFolders(item->originalPath())))
                        : c.targetDirectory(VXApp::dataTypeCategoryOf(category));
    const std::string target = folder + "/" + VXApp::destinationFileName(item->targetFileName());
    EXPECT_EQ(item->workFileName(), target);
    EXPECT_EQ(sha256Of(target), foundHashes[item->key()]);
    savedHashes.insert(sha256Of(target));
  }
  for (const auto& [hash, name] : originals)
    EXPECT_EQ(savedHashes.count(hash), name == "GIF.gif" ? 0u : 1u) << name;
  VXApp::ScanResultItem* unticked = result.findItem(untickedKey);
  EXPECT_FALSE(VXAppTest::pathExists(c.targetDirectory(0) + "/" + unticked->targetFileName()));

  // One row per file; the final status; Next leads on.
  EXPECT_EQ(page->FileList->GetItemCount(), static_cast<int>(kept));
  EXPECT_EQ(c.filesSaved(), kept);
  EXPECT_EQ(statusOf(*page), w.text("PageSave.LabelSaveStatusCompletedNoErrors", counters(kept, kept, 0)));
  EXPECT_EQ(page->progressPercent(), 100);
  // The whole bar in the progress colour, under its text too.
  const wxImage bar = GuiTestKit::grabClientArea(page->PanelProgress);
  ASSERT_TRUE(bar.IsOk());
  const std::uint32_t progressColour = 0x8FC1E9;  // the shipped "UI/Styles/ProgressBar/ProgressColor"
  EXPECT_EQ(pixel(bar, 2, bar.GetHeight() / 2), progressColour);
  EXPECT_EQ(pixel(bar, bar.GetWidth() - 3, bar.GetHeight() / 2), progressColour);
  EXPECT_FALSE(page->ButtonStop->IsEnabled());
  EXPECT_TRUE(nextEnabled(w));
  GuiTestKit::screenshot(c.mainWindow(), "PageSave-done");
}

TEST(PageSaveTest, WithNothingToSaveTheRunEndsAtOnceWithNoRows) {
  SaveWizard w;
  ASSERT_TRUE(w.found("GIF.gif", FileInf::ftGIF)->setKeep(false));
  w.controller->setPage(pgSave);
  PageSave* page = w.savePage();
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(page->isNextEnabled()) << "before the start";
  EXPECT_FALSE(nextEnabled(w));
  EXPECT_TRUE(page->LabelProgress->GetLabel().IsEmpty());
  EXPECT_EQ(page->FileList->GetColumnCount(), PageSave::columnCount);
  page->startSave();
  w.controller->updateButtons();
  EXPECT_EQ(page->FileList->GetItemCount(), 0);
  EXPECT_EQ(statusOf(*page), w.text("PageSave.LabelSaveStatusCompletedNoErrors", counters(0, 0, 0)));
  EXPECT_TRUE(page->LabelProgress->GetLabel().IsEmpty());
  EXPECT_EQ(page->progressPercent(), 0);
  EXPECT_TRUE(page->isNextEnabled());
  EXPECT_TRUE(nextEnabled(w));
  EXPECT_FALSE(page->isPreviousEnabled());
  // The empty list's headings stay whole ("File", not "Fi").
  for (int column = 0; column < PageSave::columnCount; ++column) {
    wxListItem heading;
    heading.SetMask(wxLIST_MASK_TEXT);
    ASSERT_TRUE(page->FileList->GetColumn(column, heading));
    EXPECT_GE(page->FileList->GetColumnWidth(column), page->FileList->GetTextExtent(heading.GetText()).x)
        << heading.GetText();
  }
  GuiTestKit::screenshot(w.controller->mainWindow(), "PageSave-empty-headings");
  // A language refresh renames the headings in place.
  page->updateFromLNG();
  EXPECT_EQ(page->FileList->GetColumnCount(), PageSave::columnCount);
}

// A destination that refuses writes asks the write-error question: Ok saves
// the same file again into a destination computed afresh, Cancel ends the
// save with resAccessDenied. Stop answered Yes ends it with resCancelled, No
// lets it go on. The boxes are answered by posted clicks.
TEST(PageSaveTest, QuestionsAnsweredOnTheBoxesDecideHowTheSaveGoesOn) {
  struct Row {
    const char* what;
    bool refuse;      // the first write is refused
    bool pressStop;
    int answer;       // button pressed on the one box
    unsigned saved;   // of two files
    std::string status;
    ErrorCodes::EResult code;
  };
  const Row rows[] = {
      {"write refused, Ok", true, false, firstButton, 2, "PageSave.LabelSaveStatusCompletedNoErrors",
       ErrorCodes::resOK},
      {"write refused, Cancel", true, false, secondButton, 0, "PageSave.LabelSaveStatusFailedNoErrors",
       ErrorCodes::resAccessDenied},
      {"Stop, Yes", false, true, firstButton, 0, "PageSave.LabelSaveStatusFailedNoErrors", ErrorCodes::resCancelled},
      {"Stop, No", false, true, secondButton, 2, "PageSave.LabelSaveStatusCompletedNoErrors", ErrorCodes::resOK},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SaveWizard w;
    VXAppTest::InjectedOperations operations;
    operations.FRenameError = EXDEV;  // copies, so that writing can be refused
    if (row.refuse) {
      operations.FCreateError = EACCES;
      operations.FOnce = true;
    }
    w.controller->FOperations = &operations;
    w.found("Canon.jpg", FileInf::ftExifJPEG);
    w.found("BMP.bmp", FileInf::ftBMP);
    const std::string elsewhere = w.saveFolder + "/Elsewhere";
    GuiTestKit::showAndWait(w.controller->mainWindow());
    AnswerMessages answers({row.answer});
    PageSave* page = w.startSave();
    ASSERT_NE(page, nullptr);
    if (row.refuse) w.controller->setSaveDirectory(elsewhere);
    if (row.pressStop) {
      // Before any file is reported: the save is held while the user is asked.
      EXPECT_TRUE(page->ButtonStop->IsEnabled());
      wxCommandEvent click(wxEVT_BUTTON, PageSave::idButtonStop);
      click.SetEventObject(page->ButtonStop);
      page->ButtonStop->GetEventHandler()->ProcessEvent(click);
    }
    ASSERT_TRUE(GuiTestKit::pumpUntil([&] { return page->isNextEnabled(); }, 10000));
    EXPECT_EQ(answers.answered, 1u);
    const unsigned saved = w.controller->filesSaved();
    if (row.code == ErrorCodes::resCancelled) {
      // Files not started when Yes came stay unsaved, kept for another run.
      EXPECT_EQ(saved + w.controller->unsavedFileCount(), 2u);
    } else {
      EXPECT_EQ(saved, row.saved);
    }
    Translation::VariableSet variables = counters(2, saved, 0);
    if (row.code != ErrorCodes::resOK) variables.add("ErrorCode", row.code);
    EXPECT_EQ(statusOf(*page), w.text(row.status, variables));
    const int rows = page->FileList->GetItemCount();
    if (row.code == ErrorCodes::resCancelled) {
      // Files reported while the question was open are listed; the run ends
      // with the file in hand after Yes, which is counted without a row.
      EXPECT_LE(rows, static_cast<int>(saved));
    } else {
      EXPECT_EQ(rows, static_cast<int>(saved)) << "no row for a refused file";
    }
    if (row.refuse && row.answer == firstButton) {
      // The refused file went to the folder chosen meanwhile; the other one
      // had been queued before.
      EXPECT_EQ(w.controller->scanResult()->item(0)->workFileName().rfind(elsewhere, 0), 0u);
      EXPECT_EQ(w.controller->scanResult()->item(1)->workFileName().rfind(elsewhere, 0), std::string::npos);
    }
    EXPECT_TRUE(nextEnabled(w));
    // The Completed page's heading: "Done" only when nothing is left unsaved.
    const unsigned left = w.controller->unsavedFileCount();
    w.controller->next();
    ASSERT_EQ(w.controller->page(), pgCompleted);
    const WindowMain& main = *w.controller->mainWindow();
    if (left == 0) {
      EXPECT_EQ(main.labelPageName->GetLabel(), "Done");
    } else {
      EXPECT_EQ(main.labelPageName->GetLabel(), "Not saved yet");
      const std::string files = left == 1 ? "One found file is" : std::to_string(left) + " found files are";
      EXPECT_EQ(main.labelPageDescription->GetLabel().utf8_string(),
                files + " not saved yet. Press Back to save " + (left == 1 ? "it" : "them") + " into another folder.");
      GuiTestKit::pumpUntilIdle();
      GuiTestKit::screenshot(w.controller->mainWindow(), std::string("PageCompleted-NotSaved-") + row.what);
    }
    w.controller->FOperations = nullptr;
  }
}

Image::Picture redPicture(std::uint32_t width, std::uint32_t height) {
  Image::Picture p(width, height);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* px = p.row(y) + x * 4;
      px[0] = 255;  // red, fully opaque
      px[3] = 255;
    }
  return p;
}

// On a canvas of the thumbnail size: a smaller picture centred, a larger one
// drawn from the top-left corner and cut; a null picture hides the canvas.
TEST(PageSaveTest, AThumbnailIsCentredOrCutOnItsCanvas) {
  SaveWizard w;
  w.controller->setPage(pgSave);
  PageSave* page = w.savePage();
  ASSERT_NE(page, nullptr);
  const int width = static_cast<int>(w.controller->scanResult()->thumbnailWidth());
  const int height = static_cast<int>(w.controller->scanResult()->thumbnailHeight());
  const std::uint32_t background = page->GetBackgroundColour().GetRGB() & 0xFFFFFF;
  const std::uint32_t backgroundRGB =
      ((background & 0xFF) << 16) | (background & 0xFF00) | ((background >> 16) & 0xFF);
  ASSERT_NE(backgroundRGB, 0xFF0000u);

  page->showPicture(redPicture(10, 6));
  ASSERT_TRUE(page->BitmapThumbnail->IsShown());
  wxImage shown = page->BitmapThumbnail->GetBitmap().ConvertToImage();
  ASSERT_EQ(shown.GetWidth(), width);
  ASSERT_EQ(shown.GetHeight(), height);
  const int left = (width - 10) / 2, top = (height - 6) / 2;
  EXPECT_EQ(pixel(shown, left, top), 0xFF0000u);
  EXPECT_EQ(pixel(shown, left + 9, top + 5), 0xFF0000u);
  EXPECT_EQ(pixel(shown, left - 1, top), backgroundRGB);
  EXPECT_EQ(pixel(shown, left + 10, top + 5), backgroundRGB);
  EXPECT_EQ(pixel(shown, 0, 0), backgroundRGB);
  EXPECT_TRUE(!shown.HasAlpha() || shown.GetAlpha(0, 0) == 255) << "the canvas is opaque";
  // And on the screen.
  GuiTestKit::showAndWait(w.controller->mainWindow());
  const wxImage screen = GuiTestKit::grabClientArea(page->BitmapThumbnail);
  ASSERT_TRUE(screen.IsOk());
  ASSERT_EQ(screen.GetWidth(), width);
  EXPECT_EQ(pixel(screen, left + 5, top + 3), 0xFF0000u);

  page->showPicture(redPicture(static_cast<std::uint32_t>(width) * 2, 5));
  shown = page->BitmapThumbnail->GetBitmap().ConvertToImage();
  const int middle = (height - 5) / 2;
  EXPECT_EQ(pixel(shown, 0, middle), 0xFF0000u) << "cut from the left edge";
  EXPECT_EQ(pixel(shown, width - 1, middle + 4), 0xFF0000u);
  EXPECT_EQ(pixel(shown, 0, middle - 1), backgroundRGB);

  page->showPicture(Image::Picture());
  EXPECT_FALSE(page->BitmapThumbnail->IsShown());
}

// Every row is fitted into the columns as it comes: a wider text widens the
// width its column wants to what measuring every row would give, though
// every row is measured again after rows 1, 21, 41 ... only; what the list
// has no room for is shown narrowed.
TEST(PageSaveTest, ColumnsGrowWithEachWiderRowToTheirFittedWidth) {
  SaveWizard w;
  w.controller->setPage(pgSave);
  PageSave* page = w.savePage();
  ASSERT_NE(page, nullptr);
  wxListCtrl& list = *page->FileList;
  const auto widthAfterRow = [&](const std::string& name) {
    page->fileFailed(nullptr, "/save/Image/" + name, ErrorCodes::resIOError);
    return page->wantedColumnWidth(0);
  };
  const auto fittedWidth = [&] {
    const int before = list.GetColumnWidth(0);
    list.SetColumnWidth(0, wxLIST_AUTOSIZE);
    const int fitted = list.GetColumnWidth(0);
    list.SetColumnWidth(0, before);
    return fitted;
  };
  const int first = widthAfterRow("abcdefgh.jpg");
  const int margin = first - list.GetTextExtent("abcdefgh.jpg").x;
  EXPECT_EQ(widthAfterRow("b.jpg"), first) << "a narrower row changes nothing";
  int width = first;
  for (int row = 3; row <= 20; ++row) {
    SCOPED_TRACE(row);
    const int wider = widthAfterRow(std::string(static_cast<std::size_t>(row) * 4, 'w') + ".jpg");
    EXPECT_GT(wider, width);
    EXPECT_EQ(wider, fittedWidth());
    width = wider;
  }
  EXPECT_EQ(widthAfterRow("c.jpg"), width) << "row 21 measures every row";
  // The toolkit's fit measures only the rows in view: the widest text stays
  // in full all the same.
  const std::string longest = std::string(200, 'w') + ".jpg";
  EXPECT_EQ(widthAfterRow(longest), list.GetTextExtent(longest).x + margin) << "row 22";
  // Wider than the list, it is shown narrowed: every column stays in view,
  // the narrowed text ends in an ellipsis instead of at the list's edge.
  int shown = 0;
  for (int column = 0; column < PageSave::columnCount; ++column) shown += list.GetColumnWidth(column);
  EXPECT_LE(shown, list.GetClientSize().x);
  EXPECT_LT(list.GetColumnWidth(0), page->wantedColumnWidth(0));
  EXPECT_EQ(list.GetItemText(21, 1).ToStdWstring(),
            [&] {
              Translation::VariableSet error;
              error.add("Error", ErrorCodes::resIOError);
              return w.text("PageSave.FileStatusError", error);
            }());
  EXPECT_TRUE(list.GetItemText(21, 2).IsEmpty());
}

}  // namespace

namespace {

// A destination that cannot take the files: the reason at once, nothing
// moved, Back enabled; Back chooses another folder (the chooser starts at the
// current one) and saves everything there, byte-exact, without a new search;
// the Completed page then tells how many went where.
TEST(PageSaveTest, BackAfterARefusedDestinationSavesTheRestElsewhere) {
  SaveWizard w;
  VXApp::DestinationProbe readOnly = VXApp::systemDestinationProbe();
  readOnly.writable = [](const std::string&) { return EROFS; };
  w.controller->setDestinationProbe(readOnly);
  w.found("Canon.jpg", FileInf::ftExifJPEG);
  w.found("PNG.png", FileInf::ftPNG);
  PageSave* page = w.startSave();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(WizardKit::pumpUntil([&] { return page->isNextEnabled(); }));
  EXPECT_NE(statusOf(*page).find(L"read-only"), std::wstring::npos) << statusOf(*page);
  EXPECT_TRUE(page->isPreviousEnabled());
  EXPECT_TRUE(w.controller->mainWindow()->buttonPrevious->IsEnabled());
  EXPECT_EQ(w.controller->unsavedFileCount(), 2u);

  w.controller->setDestinationProbe(VXApp::systemDestinationProbe());
  GuiTestKit::ScriptedChooser chooser;
  const std::string second = w.disk.path() + "/Second";
  chooser.answer(wxString::FromUTF8(second));
  EXPECT_FALSE(page->onPrevious()) << "stays on the page";
  ASSERT_EQ(chooser.requests().size(), 1u);
  EXPECT_EQ(chooser.requests()[0].FDefaultDirectory, wxString::FromUTF8(w.saveFolder));
  ASSERT_TRUE(WizardKit::pumpUntil([&] { return !w.controller->isSaving(); }));
  EXPECT_EQ(w.controller->unsavedFileCount(), 0u);
  EXPECT_FALSE(page->isPreviousEnabled());
  for (std::size_t i = 0; i < w.controller->scanResult()->count(); ++i) {
    const VXApp::ScanResultItem* item = w.controller->scanResult()->item(i);
    EXPECT_EQ(item->workFileName().rfind(second, 0), 0u) << item->workFileName();
  }
  w.controller->setPage(pgCompleted);
  auto* completed = dynamic_cast<PageCompleted*>(w.controller->currentPage());
  ASSERT_NE(completed, nullptr);
  const std::wstring info = completed->LabelInfoText->GetLabel().ToStdWstring();
  EXPECT_EQ(info.rfind(L"All 2 files are saved into " + Utils::utf8ToWide(w.controller->targetDirectory(-1)), 0),
            0u)
      << info;
  EXPECT_FALSE(completed->isPreviousEnabled());
}

}  // namespace

}  // namespace PageSaveTestFile
