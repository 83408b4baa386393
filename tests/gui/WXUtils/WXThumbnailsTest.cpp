#include "WXUtils/WXThumbnails.h"

#include "WXUtils/WXThumbnailsEventHandler.h"
#include "WXUtils/WXThumbnailsItem.h"
#include "gui/GuiTestKit.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/filefn.h>
#include <wx/frame.h>
#include <wx/scrolbar.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>
#include "VX5BuildPaths.h"

namespace WXThumbnailsTestFile {

namespace {

using namespace GuiTestKit;
using WXUtils::VisibleElement;
using WXUtils::WXThumbnails;

// The period of the strip's scroll timer while a button is held.
constexpr int scrollTimerMs = 5;

// Records the strip's notifications as short lines; judges labels with a rule.
class RecordingListener : public WXUtils::WXThumbnailsEventHandler {
public:
  std::vector<std::string> FCalls;
  std::vector<std::wstring> FValidated;
  std::function<bool(const std::wstring&)> FAccepts = [](const std::wstring&) { return true; };
  bool FEditingAtSelection = false;

  void scrolled(WXThumbnails*) override { FCalls.push_back("scrolled"); }
  void selectionChanged(WXThumbnails* strip, int index) override {
    FEditingAtSelection = strip->isEditing();
    FCalls.push_back("selectionChanged " + std::to_string(index));
  }
  void checkToggled(WXThumbnails*, int index) override { FCalls.push_back("checkToggled " + std::to_string(index)); }
  void hoverChanged(WXThumbnails*, int) override {}
  bool validateLabel(WXThumbnails*, int, const std::wstring& label) override {
    FValidated.push_back(label);
    return FAccepts(label);
  }
  void labelChanged(WXThumbnails*, int index) override { FCalls.push_back("labelChanged " + std::to_string(index)); }

  int count(const std::string& call) const { return static_cast<int>(std::count(FCalls.begin(), FCalls.end(), call)); }
};

wxBitmap solid(int width, int height, const wxColour& colour) {
  wxImage image(width, height);
  image.SetRGB(wxRect(0, 0, width, height), colour.Red(), colour.Green(), colour.Blue());
  return wxBitmap(image);
}

const wxColour buttonNormal(0, 160, 0);
const wxColour buttonHover(0, 220, 0);
const wxColour buttonPushing(0, 90, 0);
const wxColour buttonDisabled(120, 120, 120);

// A strip of the default layout filling a 900 x 330 frame, with an injected
// clock and a recording listener.
class WXThumbnailsTest : public ::testing::Test {
protected:
  void SetUp() override {
    FFrame = new wxFrame(nullptr, wxID_ANY, "WXThumbnails", wxPoint(20, 20), wxSize(900, 330));
    FStrip = new WXThumbnails(FFrame, 10501);
    FStrip->setClock([this] { return FNowMS; });
    FStrip->setEventHandler(&FListener);
    ASSERT_TRUE(showAndWait(FFrame));
    moveMouse(wxPoint(-50, -50));  // off the strip
  }

  void TearDown() override {
    FStrip->setEventHandler(nullptr);
    FFrame->Destroy();
    pumpUntilIdle();
  }

  void append(std::initializer_list<const wchar_t*> labels) {
    for (const wchar_t* label : labels)
      FStrip->appendItem(label);
    pumpUntilIdle();
    FListener.FCalls.clear();
  }

  void setButtons() {
    auto pictures = [](int width) {
      return std::vector<wxBitmap>{solid(width, 60, buttonNormal), solid(width, 60, buttonHover),
                                   solid(width, 60, buttonPushing), solid(width, 60, buttonDisabled)};
    };
    const auto left = pictures(30);
    const auto right = pictures(30);
    FStrip->setLeftButtonBitmaps(left[0], left[1], left[2], left[3]);
    FStrip->setRightButtonBitmaps(right[0], right[1], right[2], right[3]);
    renderErase(FStrip);  // lays the controls out
  }

  // The centre of an item's label row, right of the check-box square, in client coordinates.
  wxPoint labelCentre(int index) const {
    const wxRect cell = cellOnScreen(index);
    const auto& l = FStrip->layoutData();
    return wxPoint(cell.x + l.selectionFrame + l.labelHeight + 20, cell.y + l.selectionFrame + l.imageHeight + l.labelHeight / 2);
  }
  wxPoint pictureCentre(int index) const {
    const wxRect cell = cellOnScreen(index);
    return wxPoint(cell.x + cell.width / 2, cell.y + cell.height / 3);
  }
  // Client coordinates of the cell, as the strip draws it.
  wxRect cellOnScreen(int index) const {
    wxRect cell = FStrip->itemRect(index);
    const int areaX = FStrip->layoutData().outerFrame + FStrip->layoutData().buttonToImage;
    const int clientHeight = FStrip->GetClientSize().GetHeight() - FStrip->scrollBar()->GetSize().GetHeight();
    cell.x += areaX - FStrip->scrollPosition();
    cell.y = (clientHeight - cell.height) / 2;
    return cell;
  }

  void moveMouse(wxPoint client) { moveMouseAndWait(FSimulator, FStrip->ClientToScreen(client)); }
  void click(wxPoint client) {
    moveMouse(client);
    clickAndWait(FSimulator);
  }
  void type(const char* text) { textAndWait(FSimulator, text); }
  void key(int code) { charAndWait(FSimulator, code); }

  wxFrame* FFrame = nullptr;
  WXThumbnails* FStrip = nullptr;
  RecordingListener FListener;
  std::uint64_t FNowMS = 1'000'000;
  wxUIActionSimulator FSimulator;
};

struct EditSelectionCase {
  const char* FName;
  const wchar_t* FLabel;
  long FFrom;
  long FTo;
};

class WXThumbnailsEditSelectionTest : public WXThumbnailsTest,
                                      public ::testing::WithParamInterface<EditSelectionCase> {};

TEST_P(WXThumbnailsEditSelectionTest, ClickOnALabelSelectsThenEditsTheNameBeforeItsLastDot) {
  const auto& c = GetParam();
  append({L"first.jpg", c.FLabel, L"third.jpg"});
  click(labelCentre(1));
  EXPECT_EQ(FStrip->selection(), 1);
  EXPECT_FALSE(FListener.FEditingAtSelection);  // the editor opens after the click
  ASSERT_TRUE(pumpUntil([&] { return FStrip->isEditing(); }));
  EXPECT_EQ(FStrip->editIndex(), 1);
  wxTextCtrl* editor = FStrip->editor();
  EXPECT_TRUE(editor->IsShown());
  EXPECT_EQ(editor->GetValue(), wxString(c.FLabel));
  long from = -1;
  long to = -1;
  editor->GetSelection(&from, &to);
  EXPECT_EQ(from, c.FFrom);
  EXPECT_EQ(to, c.FTo);
  EXPECT_FALSE(FStrip->scrollBar()->IsEnabled());
  // Over the label row, right of the check-box square.
  const wxRect r = editor->GetRect();
  const wxRect cell = cellOnScreen(1);
  EXPECT_EQ(r.x, cell.x + 5 + 25);
  EXPECT_EQ(r.width, 256 - 25);
}

INSTANTIATE_TEST_SUITE_P(
    Labels, WXThumbnailsEditSelectionTest,
    ::testing::Values(EditSelectionCase{"Extension", L"IMG_0001.JPG", 0, 8},
                      EditSelectionCase{"TwoDots", L"archive.tar.gz", 0, 11},
                      EditSelectionCase{"OnlyALeadingDot", L".profile", 0, 0},
                      EditSelectionCase{"NoDot", L"README", 0, 6}),
    [](const auto& i) { return std::string(i.param.FName); });

TEST_F(WXThumbnailsTest, ReturnAppliesOnlyANameTheListenerAccepts) {
  append({L"IMG_0001.JPG", L"IMG_0002.JPG"});
  FListener.FAccepts = [](const std::wstring& label) { return label.find(L"taken") == std::wstring::npos; };
  FStrip->setSelection(0);
  moveMouse(pictureCentre(0));  // the text takes the hover colour of the cell under the mouse
  FStrip->startEditing(0);
  EXPECT_EQ(FStrip->editor()->GetForegroundColour(), FStrip->layoutData().colorLabelHover);

  // Typing replaces the selected name; every state of the text is judged.
  FListener.FValidated.clear();
  type("taken");
  EXPECT_EQ(FStrip->editor()->GetValue(), "taken.JPG");
  EXPECT_EQ(FListener.FValidated.back(), L"taken.JPG");
  EXPECT_GE(FListener.FValidated.size(), 5u);
  EXPECT_EQ(FStrip->editor()->GetForegroundColour(), FStrip->layoutData().colorLabelInvalidName);
  key(WXK_RETURN);
  EXPECT_FALSE(FStrip->isEditing());
  EXPECT_FALSE(FStrip->editor()->IsShown());
  EXPECT_TRUE(FStrip->scrollBar()->IsEnabled());
  EXPECT_EQ(FStrip->item(0)->label(), L"IMG_0001.JPG");
  EXPECT_EQ(FListener.count("labelChanged 0"), 0);

  FStrip->startEditing(1);
  FListener.FValidated.clear();
  type("beach");
  const std::size_t whileTyping = FListener.FValidated.size();
  key(WXK_RETURN);
  EXPECT_EQ(FListener.FValidated.size(), whileTyping + 1);  // once more on completion
  EXPECT_EQ(FStrip->item(1)->label(), L"beach.JPG");
  EXPECT_EQ(FListener.count("labelChanged 1"), 1);
}

TEST_F(WXThumbnailsTest, AClickElsewhereEscapeOrFocusLossCancelsTheEdit) {
  append({L"a.jpg", L"b.jpg", L"c.jpg"});
  FStrip->setSelection(0);
  FStrip->startEditing(0);
  type("x");
  click(pictureCentre(1));
  EXPECT_FALSE(FStrip->isEditing());
  EXPECT_EQ(FStrip->selection(), 1);  // the click itself is handled as usual
  EXPECT_EQ(FStrip->item(0)->label(), L"a.jpg");

  FStrip->startEditing(1);
  type("y");
  key(WXK_ESCAPE);
  EXPECT_FALSE(FStrip->isEditing());
  EXPECT_EQ(FStrip->item(1)->label(), L"b.jpg");

  FStrip->startEditing(1);
  type("z");
  FStrip->SetFocus();  // the editor loses the focus
  EXPECT_TRUE(pumpUntil([&] { return !FStrip->isEditing(); }));
  EXPECT_EQ(FStrip->item(1)->label(), L"b.jpg");
  EXPECT_EQ(FListener.count("labelChanged 1"), 0);
  EXPECT_EQ(FListener.count("labelChanged 0"), 0);
}

TEST_F(WXThumbnailsTest, RemovingOrShiftingTheEditedItemEndsTheEdit) {
  append({L"a.jpg", L"b.jpg", L"c.jpg", L"d.jpg"});
  FStrip->startEditing(1);
  FStrip->removeItem(3);  // right of it: the edit goes on
  EXPECT_TRUE(FStrip->isEditing());
  FStrip->removeItem(1);
  EXPECT_FALSE(FStrip->isEditing());
  EXPECT_FALSE(FStrip->editor()->IsShown());
  // The hidden editor had the focus: the strip takes it, so that the key
  // lands in the program and its arrival can be waited for.
  FStrip->SetFocus();
  pumpUntilIdle();
  key(WXK_RETURN);  // nothing left to complete
  EXPECT_EQ(FListener.count("labelChanged 1"), 0);

  FStrip->startEditing(1);
  FStrip->insertItem(0, L"new.jpg");
  EXPECT_FALSE(FStrip->isEditing());

  // A deferred request for an item that is gone by the time it is processed.
  wxCommandEvent request(wxEventTypeTag<wxCommandEvent>(WXThumbnails::editLabelEventType), FStrip->GetId());
  request.SetInt(7);
  FStrip->GetEventHandler()->AddPendingEvent(request);
  pumpUntilIdle();
  EXPECT_FALSE(FStrip->isEditing());
  EXPECT_EQ(FStrip->count(), 3);
}

TEST_F(WXThumbnailsTest, HoldingScrollRightMovesByTheInjectedTime) {
  setButtons();
  for (int i = 0; i < 20; ++i)
    FStrip->appendItem(L"IMG_" + std::to_wstring(i) + L".JPG");
  renderErase(FStrip);
  const wxSize client = FStrip->GetClientSize();
  const wxPoint rightButton(client.x - 5 - 15, (client.y - FStrip->scrollBar()->GetSize().y) / 2);
  ASSERT_EQ(FStrip->hitTest(rightButton).type, WXUtils::veButtonRight);

  moveMouse(rightButton);
  FSimulator.MouseDown();
  ASSERT_TRUE(pumpUntil([&] { return FStrip->pushedElement().type == WXUtils::veButtonRight; }));
  pumpTimerTurns(scrollTimerMs, 6);
  EXPECT_EQ(FStrip->scrollPosition(), 0);  // no time has passed
  FNowMS += 500;
  EXPECT_TRUE(pumpUntil([&] { return FStrip->scrollPosition() == 500; }));
  moveMouse(rightButton + wxPoint(0, 3));  // moving while held changes nothing
  EXPECT_EQ(FStrip->pushedElement().type, WXUtils::veButtonRight);
  mouseUpAndWait(FSimulator);
  EXPECT_EQ(FStrip->pushedElement(), VisibleElement{});
  FNowMS += 500;
  pumpTimerTurns(scrollTimerMs, 6);
  EXPECT_EQ(FStrip->scrollPosition(), 500);
  EXPECT_EQ(FStrip->scrollBar()->GetThumbPosition(), 500);
}

TEST_F(WXThumbnailsTest, ScrollButtonsShowTheirDisabledPictureAtTheEndsOfTheRange) {
  setButtons();
  append({L"a.jpg", L"b.jpg", L"c.jpg", L"d.jpg", L"e.jpg"});
  const wxSize client = FStrip->GetClientSize();
  const int middle = (client.y - FStrip->scrollBar()->GetSize().y) / 2;
  const int leftX = 5 + 15;
  const int rightX = client.x - 5 - 15;

  wxImage shown = renderErase(FStrip);
  EXPECT_EQ(pixelAt(shown, leftX, middle), 0x787878u);
  EXPECT_EQ(pixelAt(shown, rightX, middle), 0x00A000u);

  // Held at the start, the left button still shows that it cannot go on.
  moveMouse(wxPoint(leftX, middle));
  FSimulator.MouseDown();
  pumpUntil([&] { return FStrip->pushedElement().type == WXUtils::veButtonLeft; });
  shown = renderErase(FStrip);
  EXPECT_EQ(pixelAt(shown, leftX, middle), 0x787878u);
  FSimulator.MouseUp();
  moveMouse(wxPoint(client.x / 2, 2));

  FStrip->setScrollPosition(FStrip->maxScrollPosition());
  shown = renderErase(FStrip);
  EXPECT_EQ(pixelAt(shown, leftX, middle), 0x00A000u);
  EXPECT_EQ(pixelAt(shown, rightX, middle), 0x787878u);
}

TEST_F(WXThumbnailsTest, CheckBoxClicksAndKeysFlipWithoutSelecting) {
  append({L"a.jpg", L"b.jpg", L"c.jpg"});
  const wxRect cell = cellOnScreen(1);
  // The left end of the label row flips the box even without check-box pictures.
  click(wxPoint(cell.x + 5 + 12, cell.y + 5 + 200 + 12));
  EXPECT_FALSE(FStrip->item(1)->isCheckboxChecked());
  EXPECT_EQ(FStrip->selection(), -1);
  EXPECT_EQ(FListener.FCalls, (std::vector<std::string>{"checkToggled 1"}));

  FStrip->SetFocus();
  pumpUntilIdle();
  key(' ');  // no selection: nothing
  key(WXK_F2);
  EXPECT_FALSE(FStrip->isEditing());
  key(WXK_RIGHT);
  EXPECT_EQ(FStrip->selection(), 0);
  key(' ');
  EXPECT_FALSE(FStrip->item(0)->isCheckboxChecked());
  EXPECT_EQ(FListener.count("checkToggled 0"), 1);
  key(WXK_END);
  EXPECT_EQ(FStrip->selection(), 2);
}

TEST_F(WXThumbnailsTest, ClicksSelectAndScrollOnlyWhereACellNeedsIt) {
  append({L"a.jpg", L"b.jpg", L"c.jpg", L"d.jpg", L"e.jpg"});
  const int middle = cellOnScreen(0).y + 100;
  FStrip->startEditing(0);
  pumpUntilIdle();  // GTK may send a size event when the editor shows up
  FListener.FCalls.clear();
  click(wxPoint(10 + 270, middle));  // the gap between the first two cells
  EXPECT_FALSE(FStrip->isEditing());
  EXPECT_EQ(FStrip->selection(), -1);
  EXPECT_EQ(FStrip->hoverElement(), VisibleElement{});
  EXPECT_EQ(FListener.count("scrolled"), 0);

  // Item 3 is cut at the right edge: selecting it scrolls its last column to
  // one pixel right of the items area.
  const int areaWidth = FStrip->GetClientSize().x - 20;
  ASSERT_LT(areaWidth, 3 * 276 + 266);
  click(wxPoint(cellOnScreen(3).x + 20, middle));
  EXPECT_EQ(FStrip->selection(), 3);
  EXPECT_EQ(FStrip->scrollPosition(), 3 * 276 + 266 - 1 - areaWidth);
  EXPECT_EQ(FListener.count("scrolled"), 1);
  click(wxPoint(cellOnScreen(3).x + 20, middle));  // already selected: no scrolling
  EXPECT_EQ(FListener.count("scrolled"), 1);

  // A resize applies the position anew and always reports it.
  FFrame->SetSize(wxSize(880, 330));
  EXPECT_TRUE(pumpUntil([&] { return FListener.count("scrolled") == 2; }));
}

// A check box of 16 x 16: a framed white square, with a filled middle when checked.
wxBitmap checkBox(bool checked, const wxColour& frame) {
  wxBitmap bitmap(16, 16, 24);
  wxMemoryDC dc(bitmap);
  dc.SetPen(wxPen(frame, 2));
  dc.SetBrush(*wxWHITE_BRUSH);
  dc.DrawRectangle(0, 0, 16, 16);
  if (checked) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(20, 40, 160)));
    dc.DrawRectangle(4, 4, 8, 8);
  }
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}

// The picture scaled to fit the thumbnail box, as the scan's thumbnails are.
wxBitmap thumbnail(const std::string& sample, int width, int height) {
  const wxString path = wxString::FromUTF8(std::string(VX5_SAMPLES_DIR) + "/" + sample);
  EXPECT_TRUE(wxFileExists(path)) << "missing sample " << path.utf8_str().data();
  wxImage image(path);
  EXPECT_TRUE(image.IsOk()) << "undecodable sample " << path.utf8_str().data();
  if (!image.IsOk())
    return wxNullBitmap;
  const double scale = std::min(double(width) / image.GetWidth(), double(height) / image.GetHeight());
  image.Rescale(std::max(1, int(image.GetWidth() * scale)), std::max(1, int(image.GetHeight() * scale)),
                wxIMAGE_QUALITY_HIGH);
  return wxBitmap(image);
}

TEST_F(WXThumbnailsTest, ShowsRealThumbnailsWithHoverCheckBoxesAndARunningEdit) {
  WXUtils::WXThumbnailsLayoutData layout = FStrip->layoutData();
  layout.imageWidth = 160;
  layout.imageHeight = 120;
  layout.labelHeight = 22;
  layout.colorBackgroundGradientLeft = wxColour(40, 44, 90);
  layout.colorBackgroundGradientRight = wxColour(170, 180, 230);
  layout.font = wxFontInfo(9).FaceName("DejaVu Sans");
  ASSERT_TRUE(FStrip->setLayoutData(layout));
  setButtons();
  const wxColour frame(60, 60, 60);
  const wxColour hoverFrame(20, 90, 220);
  FStrip->setCheckBoxBitmaps(checkBox(false, frame), checkBox(true, frame), checkBox(false, hoverFrame),
                             checkBox(true, hoverFrame));
  const char* samples[] = {"NikonD70.jpg", "GIF.gif", "PNG.png", "BMP.bmp", "Canon.jpg", "GPS.jpg"};
  for (const char* sample : samples)
    FStrip->appendItem(wxString(sample).ToStdWstring())->setImage(thumbnail(sample, 160, 120));
  FStrip->item(3)->setCheckboxChecked(false);
  FStrip->setSelection(0);

  // The picture is drawn centred in its rectangle: the cell's middle shows the picture's middle.
  const wxImage shown = renderErase(FStrip);
  const wxBitmap first = FStrip->item(0)->getImage();
  const int areaX = 5 + 30 + 5;
  const int areaY = (FStrip->GetClientSize().y - FStrip->scrollBar()->GetSize().y - (120 + 10 + 22)) / 2;
  const int bw = first.GetWidth();
  const int bh = first.GetHeight();
  EXPECT_EQ(pixelAt(shown, areaX + 5 + (160 - bw) / 2 + bw / 2, areaY + 5 + (120 - bh) / 2 + bh / 2),
            pixelAt(first.ConvertToImage(), bw / 2, bh / 2));
  // The selected cell's frame.
  EXPECT_EQ(pixelAt(shown, areaX + 1, areaY + 1), 0x0718EDu);

  const int pitch = 10 + 160 + 10;
  moveMouse(wxPoint(areaX + pitch + 80, areaY + 60));  // hover over the second picture
  EXPECT_EQ(FStrip->hoverElement(), (VisibleElement{WXUtils::veItemImage, 1}));
  FStrip->startEditing(2);
  EXPECT_TRUE(FStrip->editor()->IsShown());
  pumpUntilIdle();
  // Raising the frame (as screenshot does) would take the focus from the
  // editor and end the edit, so the strip's own pixels are saved instead.
  const wxImage grabbed = grabClientArea(FStrip);
  EXPECT_TRUE(FStrip->isEditing());
  if (const char* folder = std::getenv("VX5_SCREENSHOT_DIR"); folder && *folder && grabbed.IsOk()) {
    EXPECT_TRUE(grabbed.SaveFile(wxString::FromUTF8(std::string(folder) + "/WXUtilsThumbnails.png"), wxBITMAP_TYPE_PNG));
  }
}

}  // namespace

}  // namespace WXThumbnailsTestFile
