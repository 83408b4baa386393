#include "GridCellRendererBrand.h"

#include "Configuration/OEM/Configuration.h"
#include "Configuration/OEM/Group.h"
#include "Image/ImageData.h"
#include "Image/Picture.h"
#include "WXUtils/ListRowLayout.h"
#include "WXUtils/PictureBitmap.h"
#include "gui/GuiTestKit.h"
#include "gui/WizardKit.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace GridCellRendererBrandTestFile {

namespace {

using GuiTestKit::pixelAt;

std::uint32_t rgb(const wxColour& colour) {
  return (std::uint32_t(colour.Red()) << 16) | (std::uint32_t(colour.Green()) << 8) | colour.Blue();
}

// Rows drawn by the renderer on the wizard's controller (shipped OEM file and
// texts) into a picture, at an offset inside it so that the row's own
// rectangle is what counts.
class GridCellRendererBrandTest : public ::testing::Test {
 protected:
  static constexpr int left = 10, top = 20;

  GridCellRendererBrandTest() {
    frame = new wxFrame(nullptr, wxID_ANY, "brands");
    grid = new wxGrid(frame, wxID_ANY);
    grid->CreateGrid(2, 1);
    grid->SetCellValue(0, 0, "Canon");
    grid->SetCellValue(1, 0, "Nobody");
  }
  ~GridCellRendererBrandTest() override {
    frame->Destroy();
    WizardKit::pumpEvents();
  }

  VXController& c() { return *wizard.controller; }

  GridCellRendererBrand renderer(int iconWidth, int itemHeight, int lineCount) {
    GridCellRendererBrand r(c(), c());
    r.iconWidth = iconWidth;
    r.itemHeight = itemHeight;
    r.lineCount = lineCount;
    r.verticalTextBorder = 4;
    r.horizontalTextBorder = 8;
    r.keyPrefix = "PageTypeBrand.Brands.";
    return r;
  }

  // The row in a rectangle of the item height and `width`, inside a black
  // picture that is larger on every side.
  wxImage draw(GridCellRendererBrand& r, int row, bool selected, int width = 400) {
    wxBitmap bitmap(left + width + 10, top + r.itemHeight + 10, 24);
    {
      wxMemoryDC dc(bitmap);
      dc.SetBackground(*wxBLACK_BRUSH);
      dc.Clear();
      wxGridCellAttr* attr = grid->GetOrCreateCellAttr(row, 0);
      r.Draw(*grid, *attr, dc, wxRect(left, top, width, r.itemHeight), row, 0, selected);
      attr->DecRef();
    }
    return bitmap.ConvertToImage();
  }

  wxImage canonPicture() {
    return WXUtils::bitmapFromPicture(Image::Picture::fromImageDataWithAlpha(*c().brandImage("Canon"))).ConvertToImage();
  }

  // Rows (relative to the row's top) holding a pixel other than the
  // background between x0 and x1 (relative to the row's left).
  static std::vector<int> inkRows(const wxImage& image, int x0, int x1, int height, std::uint32_t background) {
    std::vector<int> rows;
    for (int y = 0; y < height; ++y)
      for (int x = x0; x < x1; ++x)
        if (pixelAt(image, left + x, top + y) != background) {
          rows.push_back(y);
          break;
        }
    return rows;
  }

  WizardKit::Wizard wizard;
  wxFrame* frame = nullptr;
  wxGrid* grid = nullptr;
};

TEST_F(GridCellRendererBrandTest, ThePictureIsCentredWhenItFitsOrIsOnePixelTooLarge) {
  const wxImage picture = canonPicture();
  ASSERT_TRUE(picture.IsOk());
  const int w = picture.GetWidth(), h = picture.GetHeight();
  const std::uint32_t background = rgb(c().styleBackgroundColor("BrandList"));
  struct Case {
    const char* FName;
    int FIconWidth, FItemHeight;
    std::optional<wxPoint> FAt;
  };
  const Case cases[] = {
      {"RoomAround", w + 10, h + 6, wxPoint(5, 3)},
      {"AsWideAsTheColumn", w, h + 6, wxPoint(0, 3)},
      {"OnePixelWider", w - 1, h + 6, wxPoint(0, 3)},
      {"TwoPixelsWider", w - 2, h + 6, std::nullopt},
      {"OnePixelTaller", w + 10, h - 1, wxPoint(5, 0)},
      {"TwoPixelsTaller", w + 10, h - 2, std::nullopt},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.FName);
    GridCellRendererBrand r = renderer(k.FIconWidth, k.FItemHeight, 0);  // background and picture only
    const wxImage row = draw(r, 0, false);
    EXPECT_EQ(pixelAt(row, left - 1, top), 0u) << "nothing drawn outside the row";
    int mismatches = 0, foreign = 0;
    for (int y = 0; y < k.FItemHeight; ++y)
      for (int x = 0; x < k.FIconWidth + 20; ++x) {
        const std::uint32_t shown = pixelAt(row, left + x, top + y);
        const bool inPicture = k.FAt && x >= k.FAt->x && x < k.FAt->x + w && y >= k.FAt->y && y < k.FAt->y + h;
        if (inPicture) {
          // Opaque picture pixels show as they are, transparent ones show the
          // row; the blend of the ones in between is the toolkit's.
          const int alpha = picture.HasAlpha() ? picture.GetAlpha(x - k.FAt->x, y - k.FAt->y) : 255;
          if (alpha == 255) mismatches += shown != pixelAt(picture, x - k.FAt->x, y - k.FAt->y);
          if (alpha == 0) mismatches += shown != background;
        } else {
          foreign += shown != background;
        }
      }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(foreign, 0);
  }
}

TEST_F(GridCellRendererBrandTest, LinesTouchBothBordersAndSpreadBetween) {
  const int iconWidth = canonPicture().GetWidth() + 10;
  const int textLeft = WXUtils::listRowTextLeft(iconWidth, 8);
  const std::uint32_t background = rgb(c().styleBackgroundColor("BrandList"));
  wxBitmap probe(1, 1);
  wxMemoryDC measure(probe);
  measure.SetFont(c().styleFont("BrandList"));
  const int lineHeight = measure.GetTextExtent("Canon").GetHeight();
  ASSERT_GT(lineHeight, 5);

  for (const int lineCount : {1, 2, 3}) {
    SCOPED_TRACE(lineCount);
    GridCellRendererBrand r = renderer(iconWidth, 60, lineCount);
    const wxImage row = draw(r, 0, false);
    const std::vector<int> tops = WXUtils::listRowLineTops(60, 4, lineCount, lineHeight);
    const std::vector<int> ink = inkRows(row, textLeft, 400, 60, background);
    for (const int y : ink) {
      bool inALine = false;
      for (const int t : tops) inALine = inALine || (y >= t && y < t + lineHeight);
      EXPECT_TRUE(inALine) << "ink at " << y;
    }
    for (const int t : tops) {
      bool inked = false;
      for (const int y : ink) inked = inked || (y >= t && y < t + lineHeight);
      EXPECT_TRUE(inked) << "no text in the line at " << t;
    }
    EXPECT_TRUE(inkRows(row, iconWidth, textLeft, 60, background).empty()) << "the gap before the text";
  }
}

TEST_F(GridCellRendererBrandTest, ANameThatIsNoBrandHasLinesButNoPicture) {
  const int iconWidth = canonPicture().GetWidth() + 10;
  const std::uint32_t background = rgb(c().styleBackgroundColor("BrandList"));
  GridCellRendererBrand r = renderer(iconWidth, 60, 2);
  const wxImage row = draw(r, 1, false);
  EXPECT_TRUE(inkRows(row, 0, iconWidth, 60, background).empty());
  EXPECT_FALSE(inkRows(row, iconWidth, 400, 60, background).empty());
}

TEST_F(GridCellRendererBrandTest, ASelectedRowTakesTheSelectionStyle) {
  const int iconWidth = canonPicture().GetWidth() + 10;
  const int textLeft = WXUtils::listRowTextLeft(iconWidth, 8);
  struct Look {
    std::uint32_t FBackground;
    bool FTextColourSeen = false;
    int FInkRight = 0;
  };
  Look looks[2];
  for (const bool selected : {false, true}) {
    SCOPED_TRACE(selected);
    const std::string style = selected ? "BrandListSelection" : "BrandList";
    Look& look = looks[selected];
    look.FBackground = rgb(c().styleBackgroundColor(style));
    const std::uint32_t text = rgb(c().styleTextColor(style));
    GridCellRendererBrand r = renderer(iconWidth, 60, 1);
    const wxImage row = draw(r, 0, selected);
    EXPECT_EQ(pixelAt(row, left, top), look.FBackground);
    EXPECT_EQ(pixelAt(row, left + 399, top + 59), look.FBackground);
    for (int y = 0; y < 60; ++y)
      for (int x = textLeft; x < 400; ++x) {
        const std::uint32_t shown = pixelAt(row, left + x, top + y);
        if (shown == text) look.FTextColourSeen = true;
        if (shown != look.FBackground) look.FInkRight = std::max(look.FInkRight, x);
      }
    EXPECT_TRUE(look.FTextColourSeen);
  }
  EXPECT_NE(looks[0].FBackground, looks[1].FBackground) << "the shipped styles differ";
  EXPECT_GT(looks[1].FInkRight, looks[0].FInkRight) << "the selection's bold font is wider";
}

TEST_F(GridCellRendererBrandTest, AStyleMissingAtPaintTimeStaysInsideDraw) {
  c().oem().group("UI/Styles")->removeGroup("BrandListSelection");
  GridCellRendererBrand r = renderer(100, 60, 2);
  EXPECT_NO_THROW(draw(r, 0, true));
  EXPECT_NO_THROW(draw(r, 0, false));
}

}  // namespace

}  // namespace GridCellRendererBrandTestFile
