#include "WXUtils/CirclePanel.h"

#include "gui/GuiTestKit.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

namespace CirclePanelTestFile {

namespace {

using GuiTestKit::pixelAt;

struct CircleFrame {
  CircleFrame() {
    frame = new wxFrame(nullptr, wxID_ANY, "circle", wxDefaultPosition, wxSize(300, 200));
    circle = new WXUtils::CirclePanel;
    circle->Create(frame, wxID_ANY, wxDefaultPosition, wxSize(100, 60));
    circle->SetClientSize(100, 60);
    circle->SetBackgroundColour(*wxWHITE);
  }
  ~CircleFrame() { frame->Destroy(); }
  wxFrame* frame;
  WXUtils::CirclePanel* circle;
};

TEST(CirclePanel, DrawsTheRingInsideTheCircleOnTheBackground) {
  CircleFrame f;
  const wxImage image = GuiTestKit::renderErase(f.circle);
  // Centre (50, 30), radius 29, ring between radii 15 and 25 (defaults 4 and 10).
  EXPECT_EQ(pixelAt(image, 50, 30), 0x000000u) << "inside the ring: the circle";
  EXPECT_EQ(pixelAt(image, 50 + 20, 30), 0xFF0000u) << "the ring";
  EXPECT_EQ(pixelAt(image, 50, 30 - 20), 0xFF0000u);
  EXPECT_EQ(pixelAt(image, 50 - 27, 30), 0x000000u) << "the rim outside the ring";
  EXPECT_EQ(pixelAt(image, 50 + 35, 30), 0xFFFFFFu) << "beside the circle: background";
  EXPECT_EQ(pixelAt(image, 2, 2), 0xFFFFFFu);
}

TEST(CirclePanel, WhatCannotBeDrawnLeavesTheBackground) {
  CircleFrame f;
  f.circle->setBorderThickness(20);  // with ring 10 the inner radius is below 0
  GuiTestKit::pumpPending();
  wxImage image = GuiTestKit::renderErase(f.circle);
  EXPECT_EQ(pixelAt(image, 50, 30), 0xFFFFFFu);
  f.circle->SetClientSize(2, 60);
  image = GuiTestKit::renderErase(f.circle);
  EXPECT_EQ(pixelAt(image, 1, 30), 0xFFFFFFu);
}

TEST(CirclePanel, ChangesRequestOneRepaintAndSizesRenderAgain) {
  CircleFrame f;
  GuiTestKit::renderErase(f.circle);
  const wxBitmap first = f.circle->cachedPicture();
  ASSERT_TRUE(first.IsOk());
  f.circle->setRingThickness(10);
  f.circle->setRingColor(wxColour(255, 0, 0));
  EXPECT_FALSE(f.circle->isRepaintPending()) << "equal values change nothing";
  GuiTestKit::renderErase(f.circle);
  EXPECT_TRUE(f.circle->cachedPicture().IsSameAs(first)) << "unchanged size: the cached picture is reused";

  f.circle->setRingColor(*wxGREEN);
  f.circle->setCircleColor(*wxBLUE);
  f.circle->setRingThickness(5);
  EXPECT_TRUE(f.circle->isRepaintPending());
  EXPECT_TRUE(f.circle->cachedPicture().IsOk()) << "dropped only when the queued call runs";
  GuiTestKit::pumpPending();
  EXPECT_FALSE(f.circle->isRepaintPending());
  EXPECT_FALSE(f.circle->cachedPicture().IsOk());
  const wxImage image = GuiTestKit::renderErase(f.circle);
  EXPECT_EQ(pixelAt(image, 50, 30 - 22), 0x00FF00u) << "ring now 20 to 25";
  EXPECT_EQ(pixelAt(image, 50, 30), 0x0000FFu);

  f.circle->SetClientSize(80, 80);
  GuiTestKit::renderErase(f.circle);
  EXPECT_EQ(f.circle->cachedPicture().GetSize(), wxSize(80, 80));
}

}  // namespace

}  // namespace CirclePanelTestFile
