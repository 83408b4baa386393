#include "WXUtils/WXPushButtonController.h"
#include "WXUtils/WXToggleButtonController.h"

#include "Configuration/OEM/Group.h"
#include "gui/GuiTestKit.h"

#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <vector>

namespace WXButtonControllersTestFile {

namespace {

using namespace GuiTestKit;

wxBitmap solid(int width, int height, const wxColour& colour) {
  wxImage image(width, height);
  image.SetRGB(wxRect(0, 0, width, height), colour.Red(), colour.Green(), colour.Blue());
  return wxBitmap(image);
}

std::uint32_t centreOf(const wxBitmap& bitmap) {
  if (!bitmap.IsOk())
    return 0xFFFFFFFFu;
  return pixelAt(bitmap.ConvertToImage(), bitmap.GetWidth() / 2, bitmap.GetHeight() / 2);
}

const wxColour red(200, 0, 0);
const wxColour green(0, 200, 0);
const wxColour blue(0, 0, 200);
const wxColour grey(120, 120, 120);

// Two borderless bitmap buttons on a panel in a shown frame.
class ButtonControllerTest : public ::testing::Test {
protected:
  void SetUp() override {
    FFrame = new wxFrame(nullptr, wxID_ANY, "buttons", wxPoint(20, 20), wxSize(400, 200));
    FPanel = new wxPanel(FFrame);
    FButton = new wxBitmapButton(FPanel, wxID_ANY, solid(80, 40, *wxWHITE), wxPoint(40, 40), wxSize(80, 40),
                                 wxBORDER_NONE);
    FOther = new wxBitmapButton(FPanel, wxID_ANY, solid(80, 40, *wxWHITE), wxPoint(200, 40), wxSize(80, 40),
                                wxBORDER_NONE);
    ASSERT_TRUE(showAndWait(FFrame));
  }
  void TearDown() override {
    FFrame->Destroy();
    pumpUntilIdle();
  }

  wxPoint centre(wxWindow* window) const { return window->GetScreenRect().GetPosition() + wxPoint(40, 20); }
  void moveTo(wxPoint screen) { moveMouseAndWait(FSimulator, screen); }
  // A press that the toolkit itself would not deliver to a disabled button.
  void sendLeftDown(wxWindow* window) {
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(down);
  }

  wxFrame* FFrame = nullptr;
  wxPanel* FPanel = nullptr;
  wxBitmapButton* FButton = nullptr;
  wxBitmapButton* FOther = nullptr;
  wxUIActionSimulator FSimulator;
};

using PushButtonControllerTest = ButtonControllerTest;

TEST_F(PushButtonControllerTest, ShowsThePushingPictureOnlyWhileHeld) {
  WXUtils::WXPushButtonController controller;
  controller.setBitmaps(solid(80, 40, red), solid(80, 40, green), solid(80, 40, blue), solid(80, 40, grey),
                        *wxBLACK, *wxBLACK, *wxBLACK, *wxBLACK, 40, 20);
  EXPECT_EQ(centreOf(FButton->GetBitmapLabel()), 0xFFFFFFu);  // before the attachment it only stores
  controller.attach(FButton);
  EXPECT_EQ(centreOf(FButton->GetBitmapLabel()), 0xC80000u);
  EXPECT_EQ(centreOf(FButton->GetBitmapCurrent()), 0x00C800u);
  EXPECT_EQ(centreOf(FButton->GetBitmapDisabled()), 0x787878u);

  moveTo(centre(FButton));
  FSimulator.MouseDown();
  ASSERT_TRUE(pumpUntil([&] { return controller.isPushing(); }));
  for (const wxBitmap& role : {FButton->GetBitmapLabel(), FButton->GetBitmapPressed(), FButton->GetBitmapFocus(),
                               FButton->GetBitmapCurrent()})
    EXPECT_EQ(centreOf(role), 0x0000C8u);
  EXPECT_EQ(centreOf(FButton->GetBitmapDisabled()), 0x787878u);
  FSimulator.MouseUp();
  ASSERT_TRUE(pumpUntil([&] { return !controller.isPushing(); }));
  EXPECT_EQ(centreOf(FButton->GetBitmapLabel()), 0xC80000u);
  EXPECT_EQ(centreOf(FButton->GetBitmapCurrent()), 0x00C800u);

  // Leaving the button while held ends the pushing phase as well.
  FSimulator.MouseDown();
  ASSERT_TRUE(pumpUntil([&] { return controller.isPushing(); }));
  moveTo(centre(FButton) + wxPoint(0, 100));
  EXPECT_TRUE(pumpUntil([&] { return !controller.isPushing(); }));
  EXPECT_EQ(centreOf(FButton->GetBitmapLabel()), 0xC80000u);
  mouseUpAndWait(FSimulator);

  // A disabled parent disables the button: a press changes nothing.
  FPanel->Disable();
  sendLeftDown(FButton);
  EXPECT_FALSE(controller.isPushing());
  EXPECT_EQ(centreOf(FButton->GetBitmapLabel()), 0xC80000u);
}

// The keyboard focus shows on the drawn button: its focus picture has a frame
// in the highlight colour along the edge, and so has its hover picture while
// it has the focus (the pointer may rest on the focused button).
TEST_F(PushButtonControllerTest, TheFocusedButtonShowsAFrameAlsoUnderThePointer) {
  // Where no window manager gives the focus, the pointer over the frame does.
  moveTo(centre(FOther));
  FOther->SetFocus();
  ASSERT_TRUE(pumpUntil([&] { return FOther->HasFocus(); }));
  WXUtils::WXPushButtonController controller;
  controller.setBitmaps(solid(80, 40, red), solid(80, 40, green), solid(80, 40, blue), solid(80, 40, grey),
                        *wxBLACK, *wxBLACK, *wxBLACK, *wxBLACK, 40, 20);
  controller.attach(FButton);
  const wxColour h = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
  const std::uint32_t highlight = (std::uint32_t(h.Red()) << 16) | (std::uint32_t(h.Green()) << 8) | h.Blue();
  const auto corner = [](const wxBitmap& bitmap) { return pixelAt(bitmap.ConvertToImage(), 0, 0); };
  const wxImage focus = FButton->GetBitmapFocus().ConvertToImage();
  EXPECT_EQ(pixelAt(focus, 0, 0), highlight);
  EXPECT_EQ(pixelAt(focus, 79, 39), highlight);
  EXPECT_EQ(pixelAt(focus, 2, 20), 0xC80000u) << "two pixels wide";
  EXPECT_EQ(centreOf(FButton->GetBitmapFocus()), 0xC80000u);
  EXPECT_EQ(corner(FButton->GetBitmapCurrent()), 0x00C800u);

  FButton->SetFocus();
  EXPECT_TRUE(pumpUntil([&] { return corner(FButton->GetBitmapCurrent()) == highlight; }));
  EXPECT_EQ(centreOf(FButton->GetBitmapCurrent()), 0x00C800u);
  FOther->SetFocus();
  EXPECT_TRUE(pumpUntil([&] { return corner(FButton->GetBitmapCurrent()) == 0x00C800u; }));
}

TEST_F(PushButtonControllerTest, DefaultPictureServesEveryStateFromTheOEMGroup) {
  OEM::Group group;
  addPicture(group, "Default", 80, 40, blue);
  addPicture(group, "Pushing", 80, 40, green);
  WXUtils::WXPushButtonController controller;
  controller.attach(FButton);
  controller.setLabel(L"HHHH");
  controller.applyOEM(group);
  // "Default" stands in for the missing normal, hover and disabled pictures
  // (inside the focus frame the hover picture gets while the button has the
  // focus, which the frame's first button has).
  for (const wxBitmap& role : {FButton->GetBitmapLabel(), FButton->GetBitmapCurrent(), FButton->GetBitmapDisabled()})
    EXPECT_EQ(pixelAt(role.ConvertToImage(), 4, 4), 0x0000C8u);
  // The hover picture carries the label in light grey; the normal one in black.
  const wxImage hover = FButton->GetBitmapCurrent().ConvertToImage();
  const wxImage normal = FButton->GetBitmapLabel().ConvertToImage();
  int light = 0;
  int black = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 80; ++x) {
      light += pixelAt(hover, x, y) == 0xDDDDDDu;
      black += pixelAt(normal, x, y) == 0x000000u;
    }
  EXPECT_GT(light, 10);
  EXPECT_GT(black, 10);
}

TEST_F(PushButtonControllerTest, LabelShowsOnlyWhereA32BitPictureIsOpaque) {
  // White, transparent on the left half and opaque on the right.
  wxImage image(80, 40);
  image.SetRGB(wxRect(0, 0, 80, 40), 255, 255, 255);
  image.InitAlpha();
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 80; ++x)
      image.SetAlpha(x, y, x < 40 ? 0 : 255);
  const wxBitmap picture(image, 32);
  ASSERT_EQ(picture.GetDepth(), 32);

  WXUtils::WXPushButtonController controller;
  FButton->SetFont(wxFontInfo(14).Bold().FaceName("DejaVu Sans"));
  controller.setLabel(L"HHHHHHHH");  // wider than the button: across both halves
  controller.setBitmaps(picture, picture, picture, picture, *wxBLACK, *wxBLACK, *wxBLACK, *wxBLACK, 40, 20);
  controller.attach(FButton);

  const wxImage shown = FButton->GetBitmapLabel().ConvertToImage();
  ASSERT_TRUE(shown.HasAlpha());
  int dark = 0;
  int top = 40;
  int bottom = -1;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 80; ++x) {
      ASSERT_EQ(shown.GetAlpha(x, y), x < 40 ? 0 : 255) << x << "," << y;
      if (x >= 40 && shown.GetRed(x, y) < 64) {
        ++dark;
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  EXPECT_GT(dark, 20);
  // Centred on y = 20: the glyphs sit inside the measured box around it.
  const int textHeight = FButton->GetTextExtent("HHHHHHHH").GetHeight();
  EXPECT_GE(top, 20 - textHeight / 2);
  EXPECT_LT(bottom, 20 - textHeight / 2 + textHeight);
}

using ToggleButtonControllerTest = ButtonControllerTest;

OEM::Group& toggleGroup(OEM::Group& group) {
  addPicture(group, "UpNormal", 80, 40, red);
  addPicture(group, "UpHover", 80, 40, red);
  addPicture(group, "DownNormal", 80, 40, blue);
  addPicture(group, "DownHover", 80, 40, blue);
  addPicture(group, "Disabled", 80, 40, grey);
  return group;
}

TEST_F(ToggleButtonControllerTest, FlipsOnThePressBeforeTheClickReachesThePage) {
  OEM::Group group;
  WXUtils::WXToggleButtonController controller;
  controller.attach(FButton);
  controller.applyOEM(toggleGroup(group));
  std::vector<bool> seenByClick;
  FButton->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) { seenByClick.push_back(controller.isDown()); });

  moveTo(centre(FButton));
  FSimulator.MouseDown();
  ASSERT_TRUE(pumpUntil([&] { return controller.isDown(); }));
  EXPECT_TRUE(seenByClick.empty());  // the click comes with the release
  EXPECT_EQ(centreOf(FButton->GetBitmapLabel()), 0x0000C8u);
  FSimulator.MouseUp();
  ASSERT_TRUE(pumpUntil([&] { return !seenByClick.empty(); }));
  EXPECT_TRUE(controller.isDown());  // release and leave change nothing
  FSimulator.MouseClick();
  pumpUntil([&] { return seenByClick.size() == 2; });
  EXPECT_EQ(seenByClick, (std::vector<bool>{true, false}));
  EXPECT_EQ(centreOf(FButton->GetBitmapLabel()), 0xC80000u);

  FButton->Disable();
  sendLeftDown(FButton);
  EXPECT_FALSE(controller.isDown());
  EXPECT_EQ(centreOf(FButton->GetBitmapDisabled()), 0x787878u);
}

TEST_F(ToggleButtonControllerTest, StateSetBeforeAttachingShowsOnAttachAndMovesWithTheButton) {
  OEM::Group group;
  WXUtils::WXToggleButtonController controller;
  controller.applyOEM(toggleGroup(group));
  controller.setDown(true);
  EXPECT_EQ(centreOf(FButton->GetBitmapLabel()), 0xFFFFFFu);
  controller.attach(FButton);
  EXPECT_EQ(centreOf(FButton->GetBitmapLabel()), 0x0000C8u);

  controller.attach(FOther);
  EXPECT_EQ(centreOf(FOther->GetBitmapLabel()), 0x0000C8u);
  sendLeftDown(FButton);  // no longer connected: the first button keeps its pictures
  EXPECT_TRUE(controller.isDown());
  EXPECT_EQ(centreOf(FButton->GetBitmapLabel()), 0x0000C8u);
  sendLeftDown(FOther);
  EXPECT_FALSE(controller.isDown());
  EXPECT_EQ(centreOf(FOther->GetBitmapLabel()), 0xC80000u);
}

}  // namespace

}  // namespace WXButtonControllersTestFile
