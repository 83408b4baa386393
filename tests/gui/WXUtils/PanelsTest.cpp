#include "WXUtils/GradientPanel.h"
#include "WXUtils/TransparentBitmap.h"
#include "WXUtils/TransparentPanel.h"
#include "gui/GuiTestKit.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/toplevel.h>

#include <cstdlib>

namespace PanelsTestFile {

namespace {

using GuiTestKit::pixelAt;

// Colour channels within a few steps of the expected colour.
bool near(std::uint32_t actual, std::uint32_t expected, int tolerance = 8) {
  for (int shift : {0, 8, 16}) {
    const int a = (actual >> shift) & 0xFF, e = (expected >> shift) & 0xFF;
    if (std::abs(a - e) > tolerance) return false;
  }
  return true;
}

constexpr std::uint32_t black = 0x000000, white = 0xFFFFFF, magenta = 0xFF00FF;

struct PanelFrame {
  PanelFrame() { frame = new wxFrame(nullptr, wxID_ANY, "panels", wxDefaultPosition, wxSize(400, 300)); }
  ~PanelFrame() { frame->Destroy(); }
  wxFrame* frame;
};

WXUtils::GradientPanel* blackToWhite(wxWindow* parent, WXUtils::EGradientPanelStyle style, wxSize size) {
  auto* panel = new WXUtils::GradientPanel(parent, wxID_ANY, wxDefaultPosition, size);
  panel->SetClientSize(size);
  panel->setGradientStart(*wxBLACK);
  panel->setGradientEnd(*wxWHITE);
  panel->setGradientStyle(style);
  return panel;
}

TEST(GradientPanel, MirroredGradientsMeetInTheMiddleAtOddSizes) {
  PanelFrame f;
  // Height 101: rows 0-49 black to white, rows 50-100 white to black.
  wxImage image = GuiTestKit::renderErase(blackToWhite(f.frame, WXUtils::gpsVerticalMirror, wxSize(9, 101)));
  EXPECT_TRUE(near(pixelAt(image, 4, 0), black)) << std::hex << pixelAt(image, 4, 0);
  EXPECT_TRUE(near(pixelAt(image, 4, 49), white)) << std::hex << pixelAt(image, 4, 49);
  EXPECT_TRUE(near(pixelAt(image, 4, 50), white)) << std::hex << pixelAt(image, 4, 50);
  EXPECT_TRUE(near(pixelAt(image, 4, 100), black)) << std::hex << pixelAt(image, 4, 100);
  EXPECT_LT(pixelAt(image, 4, 25) & 0xFF, pixelAt(image, 4, 45) & 0xFF) << "brightening downwards";

  // Width 101: columns 0-49 black to white, then 49-100 white to black.
  image = GuiTestKit::renderErase(blackToWhite(f.frame, WXUtils::gpsHorizontalMirror, wxSize(101, 5)));
  EXPECT_TRUE(near(pixelAt(image, 0, 2), black));
  EXPECT_TRUE(near(pixelAt(image, 49, 2), white)) << std::hex << pixelAt(image, 49, 2);
  EXPECT_TRUE(near(pixelAt(image, 100, 2), black)) << std::hex << pixelAt(image, 100, 2);
  EXPECT_GT(pixelAt(image, 60, 2) & 0xFF, pixelAt(image, 90, 2) & 0xFF) << "darkening rightwards";
}

TEST(GradientPanel, SolidShowsTheBackgroundAndUnknownStylesPaintNothing) {
  PanelFrame f;
  auto* solid = blackToWhite(f.frame, WXUtils::gpsSolid, wxSize(20, 20));
  solid->SetBackgroundColour(wxColour(0x10, 0x20, 0x30));
  EXPECT_TRUE(near(pixelAt(GuiTestKit::renderErase(solid), 10, 10), 0x102030, 2));

  auto* unknown = blackToWhite(f.frame, static_cast<WXUtils::EGradientPanelStyle>(7), wxSize(20, 20));
  // renderErase starts from magenta: nothing was painted over it.
  EXPECT_EQ(pixelAt(GuiTestKit::renderErase(unknown), 10, 10), magenta);
  // The event was consumed: no other handler erased anything.
  bool reachedOthers = false;
  f.frame->Bind(wxEVT_ERASE_BACKGROUND, [&](wxEraseEvent& e) {
    reachedOthers = true;
    e.Skip();
  });
  GuiTestKit::renderErase(unknown);
  EXPECT_FALSE(reachedOthers);
  EXPECT_STREQ(wxClassInfo::FindClass("WXUtils::GradientPanel")->GetBaseClassName1(), L"wxPanel");
}

// The part of the parent's gradient under a transparent panel, as it paints.
wxImage backgroundOf(WXUtils::TransparentPanel* panel) {
  const wxSize size = panel->GetSize();
  wxBitmap bitmap(size.x, size.y, 24);
  {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(wxColour(255, 0, 255)));
    dc.Clear();
    panel->transparentBackground().drawBackground(dc, true);
  }
  return bitmap.ConvertToImage();
}

TEST(TransparentPanel, ShowsTheParentsGradientUnderItAlsoAfterAResize) {
  PanelFrame f;
  auto* parent = blackToWhite(f.frame, WXUtils::gpsHorizontal, wxSize(200, 50));
  auto* panel = new WXUtils::TransparentPanel(parent, wxID_ANY, wxPoint(100, 10), wxSize(50, 20));
  const wxImage whole = GuiTestKit::renderErase(parent);
  wxImage under = backgroundOf(panel);
  for (int x : {0, 25, 49}) EXPECT_EQ(pixelAt(under, x, 5), pixelAt(whole, 100 + x, 15)) << x;

  // Wider, the same x lies earlier in the gradient: darker.
  parent->SetClientSize(400, 50);
  const wxImage wider = GuiTestKit::renderErase(parent);
  under = backgroundOf(panel);
  EXPECT_EQ(pixelAt(under, 25, 5), pixelAt(wider, 125, 15));
  EXPECT_LT(pixelAt(under, 25, 5) & 0xFF, pixelAt(whole, 125, 15) & 0xFF);

  // Moved off the parent's client area to the left: nothing is painted.
  panel->SetSize(-1, 10, 50, 20, wxSIZE_ALLOW_MINUS_ONE);
  ASSERT_EQ(panel->GetPosition().x, -1);
  EXPECT_EQ(pixelAt(backgroundOf(panel), 25, 5), magenta);
}

TEST(TransparentPanel, PaintsTheParentsGradientOnTheScreen) {
  PanelFrame f;
  auto* parent = blackToWhite(f.frame, WXUtils::gpsVertical, wxSize(200, 100));
  auto* panel = new WXUtils::TransparentPanel(parent, wxID_ANY, wxPoint(50, 20), wxSize(60, 60));
  ASSERT_TRUE(GuiTestKit::showAndWait(f.frame));
  GuiTestKit::screenshot(f.frame, "WXUtilsTransparentPanel");
  const wxImage screen = GuiTestKit::grabClientArea(panel);
  ASSERT_TRUE(screen.IsOk()) << "import could not read the screen";
  const wxImage whole = GuiTestKit::renderErase(parent);
  for (int y : {2, 30, 57}) EXPECT_TRUE(near(pixelAt(screen, 30, y), pixelAt(whole, 80, 20 + y), 3)) << y;
}

TEST(TransparentBitmap, CentresItsPictureWithTruncatingDivision) {
  EXPECT_EQ(WXUtils::TransparentBitmap::pictureOrigin(wxSize(40, 40), wxSize(50, 30)), wxPoint(-5, 5));
  EXPECT_EQ(WXUtils::TransparentBitmap::pictureOrigin(wxSize(40, 40), wxSize(51, 31)), wxPoint(-5, 4));
}

}  // namespace

}  // namespace PanelsTestFile
