// Rows of the burn window's recorder list drawn into memory: style by
// selection and enabling, the icon's place, the text lines' places.

#include "GridCellRendererRecorder.h"

#include "Burn/BurnTestKit.h"
#include "Burn/RecorderInfo.h"
#include "Burn/Recorders.h"
#include "GuiTestKit.h"
#include "WXUtils/ListRowLayout.h"
#include "WindowMain.h"
#include "WizardKit.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/grid.h>

#include <memory>
#include <string>
#include <vector>

namespace GridCellRendererRecorderTestFile {

namespace {

constexpr std::uint32_t red = 0xFF0000;

struct RendererRig {
  RendererRig() {
    fake->addRecorder(BurnTestKit::recorder(true, 1000));
    wizard = std::make_unique<WizardKit::Wizard>();
    controller().recorders().recorder(0)->refresh();
    grid = new wxGrid(controller().mainWindow(), wxID_ANY);
    grid->CreateGrid(2, 1);
    grid->SetCellValue(0, 0, wxString::FromUTF8(BurnTestKit::recorderId));
    grid->SetCellValue(1, 0, "no such recorder");
    renderer = new GridCellRendererRecorder(
        controller(), [this](const std::string& id) { return controller().recorders().recorderById(id); });
    renderer->FItemHeight = 50;
    renderer->FIconWidth = 40;
    renderer->FLineCount = 2;
    renderer->FVerticalTextBorder = 5;
    renderer->FHorizontalTextBorder = 6;
    renderer->FTranslationPrefix = "WindowBurn.";
  }
  ~RendererRig() {
    renderer->DecRef();
    grid->Destroy();
  }
  VXController& controller() { return *wizard->controller; }
  std::uint32_t rgb(const wxColour& c) const { return (c.Red() << 16) | (c.Green() << 8) | c.Blue(); }
  std::uint32_t background(const std::string& style) { return rgb(controller().styleBackgroundColor(style)); }

  wxImage draw(int row, bool selected) {
    wxBitmap bitmap(width, renderer->FItemHeight, 24);
    {
      wxMemoryDC dc(bitmap);
      dc.SetBackground(wxBrush(wxColour(0, 255, 0)));
      dc.Clear();
      wxGridCellAttr* attr = grid->GetOrCreateCellAttr(row, 0);
      renderer->Draw(*grid, *attr, dc, wxRect(0, 0, width, renderer->FItemHeight), row, 0, selected);
      attr->DecRef();
    }
    return bitmap.ConvertToImage();
  }
  // The rows of the text column that hold anything but the background.
  std::vector<int> textRows(const wxImage& image, std::uint32_t back) const {
    std::vector<int> rows;
    const int left = WXUtils::listRowTextLeft(renderer->FIconWidth, renderer->FHorizontalTextBorder);
    for (int y = 0; y < image.GetHeight(); ++y)
      for (int x = left; x < image.GetWidth(); ++x)
        if (GuiTestKit::pixelAt(image, x, y) != back) {
          rows.push_back(y);
          break;
        }
    return rows;
  }

  DiscRecTestKit::FakeBackend fake;
  std::unique_ptr<WizardKit::Wizard> wizard;
  wxGrid* grid = nullptr;
  GridCellRendererRecorder* renderer = nullptr;
  const int width = 300;
};

TEST(GridCellRendererRecorderTest, TheStyleFollowsSelectionAndTheGridsEnabling) {
  RendererRig rig;
  struct Row {
    bool selected, enabled;
    const char* style;
  };
  const Row rows[] = {{false, true, "RecorderList"},
                      {true, true, "RecorderListSelection"},
                      {false, false, "RecorderListDisabled"},
                      {true, false, "RecorderListSelectionDisabled"}};
  for (const Row& r : rows) {
    EXPECT_EQ(GridCellRendererRecorder::styleName(r.selected, r.enabled), r.style);
    rig.grid->Enable(r.enabled);
    const wxImage image = rig.draw(0, r.selected);
    EXPECT_EQ(GuiTestKit::pixelAt(image, rig.width - 1, 49), rig.background(r.style)) << r.style;
  }
}

TEST(GridCellRendererRecorderTest, TheIconIsCentredInItsColumnOrLeftOut) {
  RendererRig rig;
  struct Row {
    int width, height;
    bool drawn;
    int x, y;
  };
  // Icon column 40 wide, rows 50 high.
  const Row rows[] = {{32, 32, true, 4, 9}, {41, 32, true, 0, 9}, {42, 32, false, 0, 0}};
  for (const Row& r : rows) {
    wxImage picture(r.width, r.height);
    picture.SetRGB(wxRect(0, 0, r.width, r.height), 255, 0, 0);
    rig.renderer->FIcon = wxBitmap(picture);
    rig.renderer->FLineCount = 0;
    const wxImage image = rig.draw(0, false);
    const std::uint32_t back = rig.background("RecorderList");
    if (!r.drawn) {
      for (int x = 0; x < 40; ++x) EXPECT_EQ(GuiTestKit::pixelAt(image, x, 25), back) << r.width << " at " << x;
      continue;
    }
    EXPECT_EQ(GuiTestKit::pixelAt(image, r.x, r.y), red) << r.width;
    EXPECT_EQ(GuiTestKit::pixelAt(image, r.x + r.width - 1, r.y + r.height - 1), red) << r.width;
    EXPECT_EQ(GuiTestKit::pixelAt(image, r.x + r.width, r.y + r.height), back) << r.width;
    if (r.x > 0) {
      EXPECT_EQ(GuiTestKit::pixelAt(image, r.x - 1, r.y), back) << r.width;
    }
    EXPECT_EQ(GuiTestKit::pixelAt(image, r.x, r.y - 1), back) << r.width;
  }
}

TEST(GridCellRendererRecorderTest, LinesSitBetweenTheBordersAndUnknownIdsDrawBackgroundOnly) {
  RendererRig rig;
  const std::uint32_t back = rig.background("RecorderList");
  rig.renderer->FItemHeight = 60;
  // The tallest line's height, measured as the renderer measures it.
  wxBitmap probe(10, 10, 24);
  wxMemoryDC dc(probe);
  dc.SetFont(rig.controller().styleFont("RecorderList"));
  const int lineHeight = dc.GetTextExtent("Xg").y;
  dc.SelectObject(wxNullBitmap);
  for (int lines : {0, 1, 2, 3}) {
    rig.renderer->FLineCount = lines;
    const std::vector<int> rows = rig.textRows(rig.draw(0, false), back);
    const std::vector<int> tops = WXUtils::listRowLineTops(60, 5, lines, lineHeight);
    if (lines == 0) {
      EXPECT_TRUE(rows.empty());
      continue;
    }
    ASSERT_FALSE(rows.empty()) << lines;
    for (int y : rows) {
      bool inALine = false;
      for (int top : tops) inALine |= y >= top && y < top + lineHeight;
      EXPECT_TRUE(inALine) << lines << " lines: row " << y << " lies outside every line";
    }
    for (int top : tops) {
      bool inked = false;
      for (int y : rows) inked |= y >= top && y < top + lineHeight;
      EXPECT_TRUE(inked) << lines << " lines: nothing drawn in the line at " << top;
    }
  }
  rig.renderer->FIcon = wxBitmap(wxImage(32, 32));
  const wxImage unknown = rig.draw(1, false);
  for (int x = 0; x < rig.width; x += 7)
    for (int y = 0; y < 60; y += 3) ASSERT_EQ(GuiTestKit::pixelAt(unknown, x, y), back) << x << "," << y;
}

}  // namespace

}  // namespace GridCellRendererRecorderTestFile
