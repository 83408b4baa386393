#include "GridCellRendererDevice.h"

#include "Configuration/OEM/Configuration.h"
#include "GuiTestKit.h"
#include "Image/ImageData.h"
#include "TestKit/LogCapture.h"
#include "WXUtils/ListRowLayout.h"
#include "WindowMain.h"
#include "WizardKit.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace GridCellRendererDeviceTestFile {

namespace {

std::uint32_t rgb(const wxColour& colour) {
  return (std::uint32_t{colour.Red()} << 16) | (std::uint32_t{colour.Green()} << 8) | colour.Blue();
}

// The first and last image rows with a pixel other than `background`
// between x0 and x1; nothing when there is none.
std::optional<std::pair<int, int>> inkRows(const wxImage& image, int x0, int x1, std::uint32_t background) {
  std::optional<std::pair<int, int>> rows;
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = x0; x < x1; ++x)
      if (GuiTestKit::pixelAt(image, x, y) != background) {
        if (!rows) rows = std::make_pair(y, y);
        rows->second = y;
        break;
      }
  return rows;
}

// The first picture row (top row 0) with a pixel whose alpha is at least
// `alpha`; a 24 bpp picture is opaque.
int firstRowWithAlpha(const Image::ImageData& icon, int alpha) {
  for (std::uint32_t y = 0; y < icon.height(); ++y) {
    const std::uint8_t* row = icon.row(icon.height() - 1 - y);
    for (std::uint32_t x = 0; x < icon.width(); ++x)
      if (icon.bpp() != 32 || row[x * 4 + 3] >= alpha) return static_cast<int>(y);
  }
  return static_cast<int>(icon.height());
}

// A one-column grid whose row 0 names a removable disk of the fake device
// manager and row 1 a device nobody knows.
class GridCellRendererDeviceTest : public ::testing::Test {
 protected:
  GridCellRendererDeviceTest() {
    EngineTest::FakeDeviceSetup disk;
    disk.FIdentifier = "IOService:/1-2/sdb";
    disk.FBytes = std::make_shared<std::vector<std::uint8_t>>(1 << 20, 0);
    wizard.devices.addPhysical(disk);
    wizard.controller->updateDeviceList();
    grid = new wxGrid(wizard.controller->mainWindow(), wxID_ANY);
    grid->CreateGrid(2, 1);
    grid->SetCellValue(0, 0, disk.FIdentifier);
    grid->SetCellValue(1, 0, "IOService:/nobody");
    renderer.keyPrefix = "PageDevice.";
    renderer.itemHeight = 60;
    renderer.iconWidth = 50;
    renderer.verticalTextBorder = 4;
    renderer.horizontalTextBorder = 6;
  }
  ~GridCellRendererDeviceTest() override { grid->Destroy(); }

  wxImage draw(int row, bool selected, int width = 400) {
    wxBitmap bitmap(width, renderer.itemHeight, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    wxGridCellAttr* attr = grid->GetOrCreateCellAttr(row, 0);
    renderer.Draw(*grid, *attr, dc, wxRect(0, 0, width, renderer.itemHeight), row, 0, selected);
    attr->DecRef();
    dc.SelectObject(wxNullBitmap);
    return bitmap.ConvertToImage();
  }
  std::uint32_t background(const char* style) { return rgb(wizard.controller->styleBackgroundColor(style)); }
  int lineHeight(const char* style) {
    wxBitmap bitmap(10, 10, 24);
    wxMemoryDC dc(bitmap);
    dc.SetFont(wizard.controller->styleFont(style));
    return dc.GetTextExtent("Mg").GetHeight();
  }

  WizardKit::Wizard wizard;
  wxGrid* grid = nullptr;
  GridCellRendererDevice renderer{*wizard.controller, *wizard.controller};
};

TEST_F(GridCellRendererDeviceTest, LinesTouchTheBordersAndSpreadEvenlyBetween) {
  const int text = renderer.iconWidth + renderer.horizontalTextBorder;
  const std::uint32_t plain = background("DeviceList");
  const int h = lineHeight("DeviceList");
  ASSERT_GT(h, 5);
  for (int lineCount = 0; lineCount <= 3; ++lineCount) {
    SCOPED_TRACE(lineCount);
    renderer.lineCount = lineCount;
    const wxImage image = draw(0, false);
    EXPECT_EQ(GuiTestKit::pixelAt(image, image.GetWidth() - 1, image.GetHeight() - 1), plain);
    EXPECT_FALSE(inkRows(image, renderer.iconWidth, text, plain)) << "nothing between icon and text";
    const auto ink = inkRows(image, text, image.GetWidth(), plain);
    if (lineCount == 0) {
      EXPECT_FALSE(ink) << "background and icon only";
      continue;
    }
    ASSERT_TRUE(ink);
    EXPECT_GE(ink->first, renderer.verticalTextBorder);
    EXPECT_LT(ink->first, renderer.verticalTextBorder + h / 2) << "the first line starts at the top border";
    if (lineCount == 1) {
      EXPECT_LT(ink->second, renderer.verticalTextBorder + h);
      continue;
    }
    const int lastTop = renderer.itemHeight - renderer.verticalTextBorder - h;
    EXPECT_LT(ink->second, renderer.itemHeight - renderer.verticalTextBorder) << "the last line ends at the border";
    EXPECT_GE(ink->second, lastTop + h / 2);
    if (lineCount == 3) {
      // The middle line's band, between the first line's and the last's.
      const int gap = (renderer.itemHeight - 2 * renderer.verticalTextBorder - 3 * h) / 2;
      const int middle = renderer.verticalTextBorder + h + gap;
      wxImage band = image.GetSubImage(wxRect(0, middle, image.GetWidth(), h));
      EXPECT_TRUE(inkRows(band, text, band.GetWidth(), plain)) << "the second line";
    }
  }
}

TEST_F(GridCellRendererDeviceTest, TheIconIsDrawnWhenAtMostOnePixelTooLarge) {
  VX::Device* device = wizard.controller->findDevice("IOService:/1-2/sdb");
  ASSERT_NE(device, nullptr);
  const auto icon = wizard.controller->deviceIcon(device);
  ASSERT_TRUE(icon && icon->width() > 2) << "the shipped rules give a removable disk an icon";
  const int w = static_cast<int>(icon->width());
  const int h = static_cast<int>(icon->height());
  const std::uint32_t plain = background("DeviceList");
  struct Case {
    const char* FName;
    int FIconWidth;
    int FItemHeight;
    bool FDrawn;
  };
  const Case cases[] = {
      {"AsWideAsTheColumn", w, h + 10, true},  {"OnePixelWider", w - 1, h + 10, true},
      {"TwoPixelsWider", w - 2, h + 10, false}, {"AsTallAsTheRow", w + 10, h, true},
      {"OnePixelTaller", w + 10, h - 1, true},  {"TwoPixelsTaller", w + 10, h - 2, false},
  };
  renderer.lineCount = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FName);
    renderer.iconWidth = c.FIconWidth;
    renderer.itemHeight = c.FItemHeight;
    const wxImage image = draw(0, false);
    const auto ink = inkRows(image, 0, image.GetWidth(), plain);
    EXPECT_EQ(ink.has_value(), c.FDrawn);
    if (ink && c.FItemHeight < h) {
      // At the top, the first ink is the icon's first row that is not wholly transparent.
      EXPECT_GE(ink->first, firstRowWithAlpha(*icon, 1)) << "a picture one pixel too tall goes at the top";
      EXPECT_LE(ink->first, firstRowWithAlpha(*icon, 255)) << "a picture one pixel too tall goes at the top";
    }
  }
}

// The shipped icons are PNGs with see-through corners: there the row shows
// its own background (plain or selected), never black.
TEST_F(GridCellRendererDeviceTest, TransparentIconPixelsShowTheRowBackground) {
  VX::Device* device = wizard.controller->findDevice("IOService:/1-2/sdb");
  ASSERT_NE(device, nullptr);
  const auto icon = wizard.controller->deviceIcon(device);
  ASSERT_TRUE(icon && icon->width() > 0);
  ASSERT_EQ(icon->bpp(), 32u) << "the shipped icon has transparency";
  // A fully transparent pixel and a fully opaque one, top row 0.
  std::optional<std::pair<int, int>> clear;
  std::optional<std::pair<int, int>> solid;
  for (std::uint32_t y = 0; y < icon->height(); ++y)
    for (std::uint32_t x = 0; x < icon->width(); ++x) {
      const std::uint8_t alpha = icon->row(icon->height() - 1 - y)[x * 4 + 3];
      const auto at = std::make_pair(static_cast<int>(x), static_cast<int>(y));
      if (alpha == 0 && !clear) clear = at;
      if (alpha == 255 && !solid) solid = at;
    }
  ASSERT_TRUE(clear) << "no transparent pixel in the shipped icon";
  ASSERT_TRUE(solid) << "no opaque pixel in the shipped icon";
  renderer.lineCount = 0;
  const int w = static_cast<int>(icon->width());
  const int h = static_cast<int>(icon->height());
  renderer.iconWidth = w + 10;
  renderer.itemHeight = h + 10;
  const auto offset = WXUtils::listRowPictureOffset(renderer.iconWidth, renderer.itemHeight, w, h);
  ASSERT_TRUE(offset);
  for (const bool selected : {false, true}) {
    SCOPED_TRACE(selected ? "selected" : "plain");
    const std::uint32_t expected = background(selected ? "DeviceListSelection" : "DeviceList");
    const wxImage image = draw(0, selected);
    EXPECT_EQ(GuiTestKit::pixelAt(image, offset->x + clear->first, offset->y + clear->second), expected);
    const std::uint8_t* pixel = icon->row(icon->height() - 1 - solid->second) + solid->first * 4;
    const std::uint32_t colour = (std::uint32_t{pixel[2]} << 16) | (std::uint32_t{pixel[1]} << 8) | pixel[0];
    EXPECT_EQ(GuiTestKit::pixelAt(image, offset->x + solid->first, offset->y + solid->second), colour)
        << "an opaque pixel keeps the icon's colour";
  }
}

TEST_F(GridCellRendererDeviceTest, TheSelectedRowTakesTheSelectionStyle) {
  renderer.lineCount = 2;
  const std::uint32_t plain = background("DeviceList");
  const std::uint32_t chosen = background("DeviceListSelection");
  ASSERT_NE(plain, chosen) << "the shipped styles differ";
  const wxImage unselected = draw(0, false);
  const wxImage selected = draw(0, true);
  EXPECT_EQ(GuiTestKit::pixelAt(unselected, 399, 59), plain);
  EXPECT_EQ(GuiTestKit::pixelAt(selected, 399, 59), chosen);
  const int text = renderer.iconWidth + renderer.horizontalTextBorder;
  EXPECT_TRUE(inkRows(selected, text, 400, chosen)) << "the lines are drawn on the selection too";
}

TEST_F(GridCellRendererDeviceTest, AnUnknownDeviceGivesAPlainRow) {
  renderer.lineCount = 2;
  const wxImage image = draw(1, false);
  EXPECT_FALSE(inkRows(image, 0, image.GetWidth(), background("DeviceList")));
}

TEST_F(GridCellRendererDeviceTest, AStyleThatCannotBeReadIsLoggedNotThrownIntoThePainting) {
  renderer.lineCount = 2;
  wizard.controller->oem().group("UI/Styles")->removeGroup("DeviceListSelection");
  TestKit::LogCapture capture;
  EXPECT_NO_THROW(draw(0, true));
  const auto lines = capture.lines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("GridCellRendererDevice::Draw") != std::string::npos;
  }));
}

}  // namespace

}  // namespace GridCellRendererDeviceTestFile
