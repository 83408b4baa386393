// Every wizard page at 800 x 600 (the size the window opens at) and at
// 1280 x 720, checked from the widget tree: each shown control lies inside
// the frame's client area, no text is wider than its parent or broken inside
// a word, and Next is on the screen. The pages are walked twice: empty, and
// as a user meets them, with a card scanned, a picture selected and the found
// files saved. ctest runs this also under a real window manager (GuiTestWM),
// where the frame's size is the manager's to grant; make screenshots keeps
// every page at both sizes (Layout-* empty, Walk-* with the found files).
#include "GuiTestKit.h"
#include "SaveController.h"
#include "ScanController.h"
#include "TestKit/FatImage.h"
#include "TestKit/Fixtures.h"
#include "TestKit/ScopedEnv.h"
#include "TestKit/TempDir.h"
#include "VXApp/ScanResult.h"
#include "VXApp/ScanResultItem.h"
#include "VXApp/Support/ControllerMachine.h"
#include "WXUtils/WXThumbnails.h"
#include "WindowMain.h"
#include "WizardKit.h"
#include "pages/PageSave.h"
#include "pages/PageScan.h"
#include "WXUtils/TransparentButton.h"
#include "WXUtils/TransparentText.h"
#include "pages/BasePage.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/grid.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/tokenzr.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>
#include "VX5BuildPaths.h"

namespace WizardLayoutTestFile {

namespace {

using namespace WizardKit;

std::string describe(wxWindow* window) {
  return wxString(window->GetClassInfo()->GetClassName()).utf8_string() + " \"" +
         window->GetLabel().Left(40).utf8_string() + "\"";
}

std::string describe(const wxRect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

// The widest word of the label in the window's font: a wrapping text
// narrower than that breaks a word (one letter per line in the worst case).
int widestWord(wxWindow* window) {
  wxBitmap bitmap(1, 1);
  wxMemoryDC dc(bitmap);
  dc.SetFont(window->GetFont());
  int widest = 0;
  wxStringTokenizer words(window->GetLabel(), " \t\r\n");
  while (words.HasMoreTokens()) widest = std::max(widest, dc.GetTextExtent(words.GetNextToken()).x);
  return widest;
}

// What is wrong with the shown windows under `window`, in words.
void collectLayoutFaults(wxWindow* window, const wxRect& clientArea, std::vector<std::string>& faults) {
  for (wxWindow* child : window->GetChildren()) {
    if (!child->IsShownOnScreen() || child->IsTopLevel()) continue;
    const wxRect rect = child->GetScreenRect();
    if (rect.width > 0 && rect.height > 0 && !clientArea.Contains(rect))
      faults.push_back(describe(child) + " at " + describe(rect) + " outside " + describe(clientArea));
    const bool isText = dynamic_cast<WXUtils::TransparentText*>(child) || dynamic_cast<wxStaticText*>(child);
    if (isText && !child->GetLabel().empty()) {
      if (rect.width > window->GetClientSize().x)
        faults.push_back(describe(child) + " wider than its parent");
      auto* text = dynamic_cast<WXUtils::TransparentText*>(child);
      if (text && text->wordWrap() && rect.width < widestWord(child))
        faults.push_back(describe(child) + " breaks a word: " + std::to_string(rect.width) + " px wide");
    }
    // A grid's cells scroll inside it; only the grid itself has to fit.
    if (!dynamic_cast<wxGrid*>(child)) collectLayoutFaults(child, clientArea, faults);
  }
}

std::string windowManager() {
  const char* name = std::getenv("VX5_WINDOW_MANAGER");
  return name && *name ? name : "nowm";
}

// Sizes the frame (its decorations included) and waits until the window
// manager (if any) has granted it.
void resizeFrame(wxTopLevelWindow* frame, const wxSize& size) {
  frame->SetSize(size);
  GuiTestKit::pumpUntil([&] { return frame->GetSize() == size; }, 10000);
  GuiTestKit::pumpUntilIdle();
}

// The two sizes every page is laid out and shown at: the window as it opens,
// and a common laptop screen.
const std::vector<std::pair<std::string, wxSize>>& frameSizes() {
  static const std::vector<std::pair<std::string, wxSize>> sizes = {{"800x600", wxSize(800, 600)},
                                                                   {"1280x720", wxSize(1280, 720)}};
  return sizes;
}

// What is wrong with the page on the screen now, in words.
std::vector<std::string> pageFaults(WindowMain* main) {
  const wxRect clientArea(main->ClientToScreen(wxPoint(0, 0)), main->GetClientSize());
  std::vector<std::string> faults;
  collectLayoutFaults(main, clientArea, faults);
  if (!main->buttonNext->IsShownOnScreen() || !clientArea.Contains(main->buttonNext->GetScreenRect()))
    faults.push_back("Next is not on the screen");
  return faults;
}

// The page's faults once its layout has settled: a window manager sizes the
// frame and tells its decorations in its own time, so a layout without
// faults is waited for, and what is left at the deadline is the answer.
std::vector<std::string> settledPageFaults(WindowMain* main) {
  std::vector<std::string> faults;
  GuiTestKit::pumpUntil(
      [&] {
        faults = pageFaults(main);
        return faults.empty();
      },
      GuiTestKit::waitDeadlineMs);
  return faults;
}

TEST(WizardLayoutTest, EveryPageFitsTheFrameAtEachSize) {
  Wizard w;
  w.controller->FRecordPages = false;
  WindowMain* main = w.controller->mainWindow();
  ASSERT_NE(main, nullptr);
  GuiTestKit::pumpUntil([&] { return main->IsShownOnScreen(); });
  GuiTestKit::pumpUntilIdle();
  // Resizable, and never below what the pages need.
  EXPECT_TRUE(main->GetWindowStyleFlag() & wxRESIZE_BORDER);
  EXPECT_NE(main->GetMinSize(), main->GetMaxSize());

  // Also 1200 pixels wide, where the Welcome text once ran past the edge.
  std::vector<std::pair<std::string, wxSize>> sizes = frameSizes();
  sizes.emplace_back("1200x800", wxSize(1200, 800));
  for (const auto& [sizeName, frameSize] : sizes) {
    resizeFrame(main, frameSize);
    const wxSize clientSize = main->GetClientSize();
    for (int p = pgWelcome; p <= pgCompleted; ++p) {
      const EPage page = static_cast<EPage>(p);
      SCOPED_TRACE(sizeName + " " + pageName(page));
      w.controller->setPage(page);
      GuiTestKit::pumpUntilIdle();
      const std::vector<std::string> faults = settledPageFaults(main);
      EXPECT_TRUE(faults.empty()) << testing::PrintToString(faults);
      // No page makes the frame grow: the size holds every page.
      EXPECT_EQ(main->GetClientSize(), clientSize);
      GuiTestKit::screenshot(main, "Layout-" + windowManager() + "-" + sizeName + "-" + pageName(page));
    }
  }
}

// The wizard with its own pages on a machine whose work volume is a temporary
// folder, a card image with pictures to find and a destination folder.
struct WalkWizard {
  WalkWizard() {
    install.writeOEM(install.sharedOEM());
    if (::symlink(VX5_LNG_DIR, (install.share + "/lng").c_str()) != 0) ADD_FAILURE() << "cannot link lng";
    if (::symlink(VX5_SHARE_DIR "/icons", (install.share + "/icons").c_str()) != 0) ADD_FAILURE() << "no icons";
    if (::symlink(VX5_CONVERTER_PATH, (install.bin + "/VazArad").c_str()) != 0) ADD_FAILURE() << "no converter";
    EXPECT_EQ(::mkdir(tmp.c_str(), 0700), 0) << tmp;
    VXAppTest::addVolume(devices, {.FIdentifier = "/dev/vx5work1",
                                   .FType = Devices::ldtFixedDisk,
                                   .FMountPoints = {disk.path()}});
    controller = std::make_unique<TestController>(install, devices);
    controller->FRecordPages = false;
    controller->updateDeviceList();
    controller->workDirectories()->setFreeSpaceQuery(
        [](const std::string&) { return std::optional<std::uint64_t>(std::uint64_t{4} << 30); });
    controller->setSaveDirectory(disk.path() + "/Recovered Photos");
  }
  ~WalkWizard() {
    if (WindowMain* main = controller->mainWindow()) {
      controller->setPage(pgNone);
      main->Destroy();
    }
    WizardKit::pumpEvents();
    controller.reset();
  }

  ControllerTestKit::Install install;
  TestKit::TempDir disk;
  std::string tmp = disk.path() + "/tmp";
  TestKit::ScopedEnv tmpEnv{"TMP", tmp.c_str()};
  VXAppTest::ImageFileDeviceManager devices;
  std::unique_ptr<TestController> controller;
};

// The walk a user makes, each page at both sizes once its work is done.
TEST(WizardLayoutTest, AWalkWithFoundFilesFitsTheFrameAtBothSizes) {
  TestKit::FatImage card;
  for (const char* sample : {"Canon.jpg", "Nikon.jpg", "PNG.png", "GIF.gif", "BMP.bmp"})
    card.add(sample, TestKit::readFileBytes(TestKit::samplePath(sample)));
  for (const char* picture : {"landscape.jpg", "portrait.jpg"})
    card.add(picture, TestKit::readFileBytes(TestKit::fixturePath(std::string("gui/") + picture)));
  card.remove("Nikon.jpg");

  WalkWizard w;
  TestController& c = *w.controller;
  WindowMain* main = c.mainWindow();
  ASSERT_NE(main, nullptr);
  GuiTestKit::showAndWait(main);
  ASSERT_NE(c.addImageFileDevice(card.path()), nullptr);
  const auto showAtBothSizes = [&](const std::string& what) {
    for (const auto& [sizeName, frameSize] : frameSizes()) {
      SCOPED_TRACE(sizeName + " " + what);
      resizeFrame(main, frameSize);
      // A tick for what follows the size (the preview is fitted on it).
      c.onTimer();
      GuiTestKit::pumpUntilIdle();
      const std::vector<std::string> faults = settledPageFaults(main);
      EXPECT_TRUE(faults.empty()) << testing::PrintToString(faults);
      GuiTestKit::screenshot(main, "Walk-" + windowManager() + "-" + sizeName + "-" + what);
    }
  };
  for (const EPage page : {pgWelcome, pgTypeBrand}) {
    c.setPage(page);
    showAtBothSizes(pageName(page));
  }
  c.setPage(pgDevice);
  c.handleIdle();
  c.setSelectedDevice(card.path());
  showAtBothSizes("Device");
  c.setPage(pgReview);
  showAtBothSizes("Review");

  c.setPage(pgScan);
  auto* scan = dynamic_cast<PageScan*>(c.currentPage());
  ASSERT_NE(scan, nullptr);
  scan->startScan();
  ASSERT_TRUE(GuiTestKit::pumpUntil([&] { return scan->scanController()->isDone(); }, 60000));
  VXApp::ScanResult& result = *c.scanResult();
  ASSERT_GE(result.count(), 6u);
  EXPECT_TRUE(GuiTestKit::pumpUntil(
      [&] {
        for (std::size_t i = 0; i < result.count(); ++i)
          if (result.item(i)->thumbnailState() == VXApp::iisGenerating) return false;
        return true;
      },
      20000));
  // The landscape photo selected: its preview beside its details.
  const std::vector<std::uint8_t> landscape = TestKit::readFileBytes(TestKit::fixturePath("gui/landscape.jpg"));
  int selected = -1;
  for (std::size_t i = 0; i < result.count(); ++i)
    if (VXAppTest::itemBytes(*result.item(i)) == landscape) selected = static_cast<int>(i);
  ASSERT_GE(selected, 0) << "the landscape photo was not found";
  scan->thumbnailStrip()->setSelection(selected);
  EXPECT_TRUE(GuiTestKit::pumpUntil([&] { return scan->previewControl()->IsShown(); }, 20000));
  showAtBothSizes("Scan");

  c.setPage(pgSave);
  auto* save = dynamic_cast<PageSave*>(c.currentPage());
  ASSERT_NE(save, nullptr);
  save->startSave();
  ASSERT_TRUE(GuiTestKit::pumpUntil([&] { return save->isNextEnabled(); }, 60000));
  showAtBothSizes("Save");
  c.setPage(pgCompleted);
  showAtBothSizes("Completed");
}

}  // namespace

}  // namespace WizardLayoutTestFile
