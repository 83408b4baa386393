// The Completed page after a save that repaired a recording cut before its
// index: the text says so, and the page holds it at two window sizes
// (screenshots PageCompleted-Repaired-*).
#include "GuiTestKit.h"
#include "WindowMain.h"
#include "WizardKit.h"
#include "Engine/RecoveredFileInfo.h"
#include "Engine/RecoveredFileInfoImpl.h"
#include "SaveController.h"
#include "ScanController.h"
#include "TestKit/Fixtures.h"
#include "TestKit/TempDir.h"
#include "VXApp/ScanResult.h"
#include "Recovery/ScanThreadEvent.h"
#include "pages/PageFactory.h"
#include "pages/PageSave.h"
#include "pages/PageScan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace PageCompletedRepairTestFile {

namespace {

using namespace WizardKit;

void findMovie(VXController& c, TestKit::TempDir& dir, const std::string& workName, const std::string& fixture) {
  const auto bytes = TestKit::readFileBytes(TestKit::fixturePath("cut-recordings/" + fixture));
  VX::RecoveredFileInfo info(new VX::RecoveredFileInfoImpl(FileInf::ftMP4, bytes.size(), ""));
  VXApp::ScanThreadEventFileRecoverableContent found(info, dir.writeFile(workName, bytes));
  c.scanResult()->handleEvent(found);
}

// The labels of the page's windows, as one string; lines a label was
// wrapped into are joined again.
std::string pageTexts(wxWindow* page) {
  std::string texts;
  for (wxWindow* child : page->GetChildren()) {
    std::string label = child->GetLabel().utf8_string();
    std::replace(label.begin(), label.end(), '\n', ' ');
    texts += label + "|" + pageTexts(child);
  }
  return texts;
}

TEST(PageCompletedRepairTest, TellsTheRepairedRecordingAtTwoSizes) {
  Wizard w;
  addCardReader(w, 64 * 1024);
  w.controller->FRecordPages = false;  // the program's own pages
  WindowMain& m = *w.controller->mainWindow();
  ASSERT_TRUE(GuiTestKit::pumpUntil([&] { return m.IsShownOnScreen(); }));
  TestController& c = *w.controller;
  TestKit::TempDir destination;
  c.setSaveDirectory(destination.path());
  c.setSelectedDevice("IOService:/1-2/sdb");
  c.setPage(pgScan);
  auto* scanPage = dynamic_cast<PageScan*>(c.currentPage());
  ASSERT_NE(scanPage, nullptr);
  startScan(scanPage);
  ASSERT_TRUE(GuiTestKit::pumpUntil([&] { return scanPage->scanController()->isDone(); }, 30000));
  c.setPage(pgSave);
  auto* savePage = dynamic_cast<PageSave*>(c.currentPage());
  ASSERT_NE(savePage, nullptr);
  TestKit::TempDir work;
  findMovie(c, work, "VX1000", "h264-donor.mp4");
  findMovie(c, work, "VX1001", "h264-cut.mp4");
  startSave(savePage);
  ASSERT_TRUE(GuiTestKit::pumpUntil([&] { return savePage->saveController()->isFinished(); }, 30000));
  EXPECT_EQ(c.lastSaveOutcome().repaired, 1u);
  c.setPage(pgCompleted);
  GuiTestKit::pumpUntilIdle();
  const std::string texts = pageTexts(c.currentPage());
  EXPECT_NE(texts.find("One video was cut short"), std::string::npos) << texts;
  // The window as it opens, and a common laptop screen.
  for (const wxSize size : {wxSize(800, 600), wxSize(1280, 720)}) {
    m.SetSize(size);
    m.Move(0, 0);  // all of it on the screen, for the screenshot
    GuiTestKit::pumpUntil([&] { return m.GetSize() == size; }, 10000);
    GuiTestKit::pumpUntilIdle();
    GuiTestKit::screenshot(&m, "PageCompleted-Repaired-" + std::to_string(size.x) + "x" + std::to_string(size.y));
  }
}

}  // namespace

}  // namespace PageCompletedRepairTestFile
