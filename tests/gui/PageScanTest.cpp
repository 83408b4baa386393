#include "pages/PageScan.h"

#include "Configuration/OEM/Configuration.h"
#include "GuiTestKit.h"
#include "Image/Picture.h"
#include "ScanStatus.h"
#include "VXApp/ScanResult.h"
#include "WXUtils/WXThumbnails.h"
#include "WindowMain.h"
#include "WizardKit.h"
#include "Engine/RecoveredFileInfo.h"
#include "Engine/RecoveredFileInfoImpl.h"
#include "MessageButtons.h"
#include "TestKit/TempDir.h"
#include "Recovery/ScanThreadEvent.h"

#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/scrolwin.h>
#include <wx/statbmp.h>

#include <functional>

namespace PageScanTestFile {

namespace {

using namespace WizardKit;

Image::Picture picture(std::uint32_t width, std::uint32_t height) {
  Image::Picture p(width, height);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* px = p.row(y) + x * 4;
      px[0] = 200;
      px[3] = 255;
    }
  return p;
}

class PageScanTest : public ::testing::Test {
 protected:
  PageScanTest() {
    page = new PageScan(*wizard.controller, *wizard.controller, wizard.controller->mainWindow(), 10500,
                        wxDefaultPosition, wxSize(760, 400), wxTAB_TRAVERSAL);
    page->applyOEM();
    page->updateFromLNG();
  }
  ~PageScanTest() override { page->Destroy(); }

  Wizard wizard;
  PageScan* page = nullptr;
};

TEST_F(PageScanTest, BeforeTheScanTheBarIsEmptyAndOnlyTheWizardButtonsWork) {
  page->updateState();
  page->updateButtons();
  VXController& c = *wizard.controller;
  EXPECT_EQ(page->progress(), 0);
  const std::wstring expected =
      c.translations().expandw("PageScan.ProgressScanInactive", scanProgressVariables(0, ScanFigures()));
  EXPECT_FALSE(expected.empty());
  EXPECT_EQ(page->progressLabel()->GetLabel().ToStdWstring(), expected);
  EXPECT_FALSE(page->pauseButton()->IsEnabled());
  EXPECT_FALSE(page->resumeButton()->IsEnabled());
  EXPECT_FALSE(page->stopButton()->IsEnabled());
  EXPECT_TRUE(page->isPreviousEnabled());
  EXPECT_TRUE(page->isNextEnabled());
  EXPECT_EQ(page->scanController(), nullptr);
}

TEST_F(PageScanTest, StylingIsRepeatableAndTheDetailsColumnHasItsConfiguredWidth) {
  page->applyOEM();
  ASSERT_EQ(page->metaInfoLabels().size(), 8u);
  const int width = (*wizard.controller->oem().value("UI/Config/MetaInfo/AreaWidth")).value().getInteger();
  EXPECT_EQ(page->metaInfoLabels()[0].first->GetParent()->GetMinSize().GetWidth(), width);
  EXPECT_TRUE(page->infoHeader()->GetLabel().IsEmpty());
  for (const auto& row : page->metaInfoLabels()) EXPECT_TRUE(row.first->GetLabel().IsEmpty());
  const auto& layout = page->thumbnailStrip()->layoutData();
  EXPECT_EQ(static_cast<std::uint32_t>(layout.imageWidth), wizard.controller->scanResult()->thumbnailWidth());
}

TEST_F(PageScanTest, TheDetailsScrollOnlyWhenTheirRowsDoNotFit) {
  wxScrolledWindow* scroll = page->metaInfoScroll();
  ASSERT_NE(scroll, nullptr);
  for (const auto& [prefix, value] : page->metaInfoLabels()) {
    prefix->SetLabel("Camera model");
    value->SetLabel("A long\nvalue on\nthree lines");
    prefix->Show();
    value->Show();
  }
  page->metaInfoLabels()[0].first->GetParent()->Layout();
  scroll->FitInside();
  page->SetSize(wxSize(760, 400));
  page->Layout();
  int virtualHeight = scroll->GetVirtualSize().GetHeight();
  EXPECT_GT(virtualHeight, scroll->GetClientSize().GetHeight()) << "many rows are taller than the column";

  // No file: every row hidden, and nothing left to scroll.
  page->showItemInfo(nullptr);
  virtualHeight = scroll->GetVirtualSize().GetHeight();
  EXPECT_LE(virtualHeight, scroll->GetClientSize().GetHeight());
  for (const auto& row : page->metaInfoLabels()) EXPECT_FALSE(row.first->IsShown());
}

TEST_F(PageScanTest, APreviewIsShownAtMostAtTheAreaSizeOnTheNextTick) {
  page->SetSize(wxSize(760, 400));
  page->Layout();
  const wxSize area = page->previewControl()->GetParent()->GetClientSize() - wxSize(10, 10);
  ASSERT_GE(area.x, 10);
  ASSERT_GE(area.y, 10);
  page->setPreview(picture(4, 3), false);
  EXPECT_FALSE(page->previewControl()->IsShown()) << "drawn on the next tick only";
  page->onTimer();
  EXPECT_TRUE(page->previewControl()->IsShown());
  EXPECT_EQ(page->previewControl()->GetBitmap().GetWidth(), 4) << "a placeholder is never enlarged";
  page->setPreview(picture(static_cast<std::uint32_t>(area.x) * 4, static_cast<std::uint32_t>(area.y) * 2), true);
  page->onTimer();
  wxBitmap shown = page->previewControl()->GetBitmap();
  EXPECT_LE(shown.GetWidth(), area.x);
  EXPECT_LE(shown.GetHeight(), area.y);
  EXPECT_GE(shown.GetWidth(), area.x - 1);
  // A file's small picture fills the area; a larger area, after the window
  // grew, is filled again.
  page->setPreview(picture(40, 30), true);
  page->onTimer();
  shown = page->previewControl()->GetBitmap();
  EXPECT_TRUE(shown.GetWidth() >= area.x - 1 || shown.GetHeight() >= area.y - 1)
      << shown.GetWidth() << "x" << shown.GetHeight() << " in " << area.x << "x" << area.y;
  page->SetSize(wxSize(1100, 600));
  page->Layout();
  GuiTestKit::pumpUntilIdle();
  page->onTimer();
  const wxSize larger = page->previewControl()->GetParent()->GetClientSize() - wxSize(10, 10);
  shown = page->previewControl()->GetBitmap();
  EXPECT_TRUE(shown.GetWidth() >= larger.x - 1 || shown.GetHeight() >= larger.y - 1)
      << shown.GetWidth() << "x" << shown.GetHeight() << " in " << larger.x << "x" << larger.y;
  page->setPreview(Image::Picture(), false);
  page->onTimer();
  EXPECT_FALSE(page->previewControl()->IsShown());
}

TEST_F(PageScanTest, PreviousAfterTheScanAsksAndNoKeepsTheResults) {
  TestKit::TempDir dir;
  const std::string work = dir.writeFile("VX1000", std::vector<std::uint8_t>(100, 0));
  VX::RecoveredFileInfo info(new VX::RecoveredFileInfoImpl(FileInf::ftGIF, 100, ""));
  VXApp::ScanThreadEventFileRecoverableContent found(info, work);
  VXApp::ScanResult& result = *wizard.controller->scanResult();
  result.handleEvent(found);
  ASSERT_EQ(result.count(), 1u);
  {
    AnswerNextMessage no(messageFirstButtonId + 1);  // Yes, No
    EXPECT_FALSE(page->onPrevious());
    EXPECT_TRUE(no.answered);
    EXPECT_EQ(result.count(), 1u);
  }
  {
    AnswerNextMessage yes(messageFirstButtonId);
    EXPECT_TRUE(page->onPrevious());
    EXPECT_TRUE(yes.answered);
    EXPECT_EQ(result.count(), 0u);
  }
}

}  // namespace

}  // namespace PageScanTestFile
