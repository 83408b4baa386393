#include "pages/PageReview.h"

#include "Configuration/OEM/Configuration.h"
#include "Engine/Device.h"
#include "Foundation/UnicodeConversion.h"
#include "Image/ImageData.h"
#include "MessageButtons.h"
#include "TestKit/TempDir.h"
#include "Recovery/Support/DeviceKit.h"
#include "WXUtils/TransparentText.h"
#include "WindowMain.h"
#include "gui/GuiTestKit.h"
#include "gui/WindowMainKit.h"
#include "gui/WizardKit.h"

#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/dcmemory.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <array>
#include <functional>
#include <string>

namespace PageReviewTestFile {

namespace {

// The wizard on the real Review page, shown.
struct ReviewWizard {
  explicit ReviewWizard(const std::function<void(OEM::Configuration&)>& edit = {}) : w(edit) {
    w.controller->FRecordPages = false;
    w.controller->setPage(pgReview);
    GuiTestKit::showAndWait(w.controller->mainWindow());
  }
  PageReview* page() const { return dynamic_cast<PageReview*>(w.controller->currentPage()); }
  VXController& c() const { return *w.controller; }
  std::wstring text(const std::string& key) const { return c().expandw(key, Translation::VariableSet()); }
  void clickDestination() const {
    wxCommandEvent click(wxEVT_BUTTON, PageReview::idButtonDestination);
    click.SetEventObject(page()->ButtonDestination);
    GuiTestKit::postAndPump(page()->ButtonDestination, click);
  }

  WizardKit::Wizard w;
};

std::wstring label(wxWindow* window) { return window->GetLabel().ToStdWstring(); }

// The width of the text in the label's font.
int widthIn(wxWindow* label, const std::wstring& text) {
  wxBitmap canvas(1, 1);
  wxMemoryDC dc(canvas);
  dc.SetFont(label->GetFont());
  return dc.GetTextExtent(wxString(text)).GetWidth();
}

TEST(PageReviewTest, TheCategoryBoxNamesAndShowsTheEnabledCategories) {
  ReviewWizard r;
  PageReview* page = r.page();
  ASSERT_NE(page, nullptr);
  const std::array<wxStaticBitmap*, 4> pictures = {page->BitmapImage, page->BitmapVideo, page->BitmapMusic,
                                                   page->BitmapOther};
  struct Case {
    const char* FName;
    std::array<bool, 4> FEnabled;
    std::wstring FText;
  };
  const Case cases[] = {
      {"None", {false, false, false, false}, L""},
      {"OneAlone", {false, false, true, false}, r.text("PageReview.CategoryMusic")},
      {"ImageAndOther",
       {true, false, false, true},
       r.text("PageReview.CategoryImage") + L", " + r.text("PageReview.CategoryOther")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FName);
    for (int i = 0; i < 4; ++i) r.c().setCategoryEnabled(i, c.FEnabled[i]);
    page->updateState();
    EXPECT_EQ(label(page->LabelCategory), c.FText);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(pictures[i]->IsShown(), c.FEnabled[i]) << i;
  }
}

TEST(PageReviewTest, TheDeviceBoxDescribesEachKindAndAGoneDeviceLeavesItEmpty) {
  TestKit::TempDir dir;
  const std::string image = dir.writeFile("card.img", std::vector<std::uint8_t>(4096, 0));
  ReviewWizard r;
  PageReview* page = r.page();
  ASSERT_NE(page, nullptr);
  VXAppTest::addDisk(r.w.devices, {.FIdentifier = "/dev/sdb", .FVolumes = {"/dev/sdb1"}});
  VXAppTest::addVolume(r.w.devices,
                       {.FIdentifier = "/dev/sdb1", .FMountPoints = {"/media/card"}, .FDisks = {"/dev/sdb"}});
  r.c().updateDeviceList();
  ASSERT_NE(r.c().addImageFileDevice(image), nullptr);
  EXPECT_EQ(label(page->LabelDevice), L"") << "no device chosen yet";
  EXPECT_FALSE(page->BitmapDevice->GetBitmap().IsOk());

  struct Case {
    const char* FName;
    std::string FId;
    const char* FKey;
  };
  const Case cases[] = {
      {"Disk", "/dev/sdb", "PageReview.LabelPhysicalDevice"},
      {"Volume", "/dev/sdb1", "PageReview.LabelLogicalDevice"},
      {"ImageFile", image, "PageReview.LabelVirtualDevice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FName);
    r.c().setSelectedDevice(c.FId);  // the change hook refreshes the page
    VX::Device* device = r.c().selectedDevice();
    ASSERT_NE(device, nullptr);
    Translation::VariableSet variables;
    r.c().fillInDeviceVars(device, variables);
    const std::wstring expected = r.c().expandw(c.FKey, variables);
    EXPECT_EQ(label(page->LabelDevice), expected);
    EXPECT_EQ(expected.find(L"[UD"), std::wstring::npos) << "every variable filled";
    EXPECT_EQ(page->BitmapDevice->GetBitmap().IsOk(), r.c().deviceIcon(device)->width() > 0);
  }
  EXPECT_TRUE(page->BitmapDevice->GetBitmap().IsOk()) << "the shipped icon of an image file";

  // The card is taken out: its identifier stays stored, the device is gone.
  r.c().setSelectedDevice("/dev/sdb");
  r.w.devices.FLogical.clear();
  r.w.devices.FPhysical.clear();
  r.c().updateDeviceList();
  ASSERT_EQ(r.c().selectedDevice(), nullptr);
  page->updateState();
  EXPECT_EQ(label(page->LabelDevice), L"");
  EXPECT_FALSE(page->BitmapDevice->GetBitmap().IsOk());
}

TEST(PageReviewTest, TheBrandBoxShowsTheBrandAndItsPicture) {
  ReviewWizard r;
  PageReview* page = r.page();
  ASSERT_NE(page, nullptr);
  r.c().setSelectedBrand("Nikon");
  EXPECT_EQ(label(page->LabelBrand), L"Nikon");
  EXPECT_TRUE(page->BitmapBrand->GetBitmap().IsOk());
  r.c().setSelectedBrand("");
  EXPECT_EQ(label(page->LabelBrand), L"");
  EXPECT_FALSE(page->BitmapBrand->GetBitmap().IsOk());
}

TEST(PageReviewTest, ALongDestinationIsShortenedToTheLabelsWidth) {
  ReviewWizard r;
  PageReview* page = r.page();
  ASSERT_NE(page, nullptr);
  wxStaticText* shown = page->LabelDestination;

  const std::wstring fifteen = L"/home/user/Phot";
  const std::wstring sixteen = L"/home/user/Photo";
  const std::wstring longPath = L"/media/user/CARD/DCIM/100CANON/recovered files/2026-12-14";
  struct Case {
    const char* FName;
    std::wstring FPath;
    int FLabelWidth;
    std::wstring FShown;
  };
  const Case cases[] = {
      {"FifteenWiderThanTheLabelShownWhole", fifteen, 20, fifteen},
      {"SixteenCutAfterTheThird", sixteen, 20, L"/ho...ser/Photo"},
      {"NeverBelowFifteen", longPath, 20, L"/me...026-12-14"},
      {"FitsUnchanged", longPath, 2000, longPath},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FName);
    shown->SetSize(wxSize(c.FLabelWidth, shown->GetSize().GetHeight()));
    page->setDestinationText(Utils::wideToUtf8(c.FPath));
    EXPECT_EQ(label(shown), c.FShown);
  }

  // Measured in the label's own font: shortened just enough.
  const int width = widthIn(shown, L"/media/user/CARD/DCIM");
  shown->SetSize(wxSize(width, shown->GetSize().GetHeight()));
  page->setDestinationText(Utils::wideToUtf8(longPath));
  const std::wstring cut = label(shown);
  ASSERT_GT(cut.size(), 15u);
  EXPECT_EQ(cut.substr(0, 6), L"/me...");
  EXPECT_EQ(longPath.substr(longPath.size() - (cut.size() - 6)), cut.substr(6));
  EXPECT_LE(widthIn(shown, cut), width);
  const std::wstring oneMore = L"/me..." + longPath.substr(longPath.size() - (cut.size() - 5));
  EXPECT_GT(widthIn(shown, oneMore), width);

  // Through the state refresh, at the width the layout gives the label.
  r.c().setSaveDirectory(Utils::wideToUtf8(longPath + L"/and/some/more/folders/below/it"));
  EXPECT_LE(widthIn(shown, label(shown)), shown->GetSize().GetWidth());
  EXPECT_EQ(label(shown).substr(0, 6), L"/me...");
  GuiTestKit::screenshot(r.c().mainWindow(), "PageReview-LongDestination");
}

TEST(PageReviewTest, TheChooserStartsAtTheFolderAndOnlyAnAnswerChangesIt) {
  TestKit::TempDir dir;
  const std::string start = dir.path() + "/a folder with a rather long name for the label/Recovered";
  const std::string chosen = dir.path() + "/elsewhere";
  ReviewWizard r;
  PageReview* page = r.page();
  ASSERT_NE(page, nullptr);
  r.c().setSaveDirectory(start);
  wxStaticText* shown = page->LabelDestination;
  shown->SetSize(wxSize(60, shown->GetSize().GetHeight()));
  page->setDestinationText(start);
  const wxString shortened = shown->GetLabel();
  ASSERT_NE(shortened.utf8_string(), start);

  GuiTestKit::ScriptedChooser chooser;
  chooser.answer("");  // cancelled
  r.clickDestination();
  ASSERT_EQ(chooser.requests().size(), 1u);
  EXPECT_EQ(chooser.requests()[0].FDefaultDirectory.utf8_string(), start) << "the folder, not the shortened label";
  EXPECT_EQ(chooser.requests()[0].FMessage.ToStdWstring(), r.text("PageReview.DestinationDialogTitle"));
  EXPECT_EQ(chooser.requests()[0].FParent, page);
  EXPECT_EQ(r.c().stringUserSetting("SaveDir"), start);
  EXPECT_EQ(shown->GetLabel(), shortened);

  chooser.answer(wxString::FromUTF8(chosen));
  r.clickDestination();
  EXPECT_EQ(r.c().stringUserSetting("SaveDir"), chosen);
  EXPECT_EQ(r.c().saveDirectory(), chosen);
  const std::wstring wide = Utils::utf8ToWide(chosen);
  const std::wstring now = label(shown);
  EXPECT_TRUE(now == wide || (now.substr(3, 3) == L"..." && wide.ends_with(now.substr(6)))) << now;
}

TEST(PageReviewTest, AFolderOnTheSearchedDeviceIsWarnedAboutAndNextWaits) {
  TestKit::TempDir card;  // stands for the card's mount point
  const std::string onCard = card.path() + "/Recovered";
  ReviewWizard r;
  PageReview* page = r.page();
  ASSERT_NE(page, nullptr);
  VXAppTest::addVolume(r.w.devices, {.FIdentifier = "/dev/sdc1", .FMountPoints = {card.path()}});
  r.c().updateDeviceList();
  r.c().setSelectedDevice("/dev/sdc1");
  ASSERT_NE(r.c().selectedDevice(), nullptr);

  GuiTestKit::ScriptedChooser chooser;
  chooser.answer(wxString::FromUTF8(onCard));
  {
    WizardKit::AnswerNextMessage ok(messageFirstButtonId);
    r.clickDestination();
    EXPECT_TRUE(ok.answered);
  }
  EXPECT_EQ(r.c().saveDirectory(), onCard) << "stored all the same: the choice is the user's";
  {
    WizardKit::AnswerNextMessage ok(messageFirstButtonId);
    EXPECT_FALSE(page->onNext());
    EXPECT_TRUE(ok.answered);
  }

  // Another file system: no question, Next goes on. (Whether /proc could
  // take files is not this test's matter.)
  r.c().setDestinationProbe({});
  chooser.answer("/proc/vx5-elsewhere");
  WizardKit::AnswerNextMessage none(messageFirstButtonId);
  r.clickDestination();
  EXPECT_TRUE(page->onNext());
  // A question would be asked inside onNext or from a call it queued.
  GuiTestKit::pumpUntilIdle();
  EXPECT_FALSE(none.answered);
}

TEST(PageReviewTest, WithCustomerNamesTheButtonGoesAndItsCaptionStays) {
  for (const bool customerNames : {false, true}) {
    SCOPED_TRACE(customerNames);
    ReviewWizard r([=](OEM::Configuration& oem) {
      WindowMainKit::setOEMValue(oem, "Settings/CustomerNameEnabled", Utils::StaticVariant(customerNames));
    });
    PageReview* page = r.page();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->ButtonDestination->IsShown(), !customerNames);
    EXPECT_TRUE(page->LabelButtonDestination->IsShown());
    EXPECT_EQ(label(page->LabelButtonDestination), r.text("PageReview.LabelButtonDestination"));
    EXPECT_EQ(label(page->LabelDestinationPrefix), r.text("PageReview.LabelDestinationPrefix"));
  }
}

}  // namespace

}  // namespace PageReviewTestFile
