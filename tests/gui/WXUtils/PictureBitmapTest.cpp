#include "WXUtils/PictureBitmap.h"


#include <gtest/gtest.h>
#include <wx/image.h>

namespace PictureBitmapTestFile {

namespace {

TEST(PictureBitmapTest, PixelsAndAlphaSurviveTheRoundTrip) {
  // Odd sides catch swapped width and height; distinct corners catch flips.
  Image::Picture picture(5, 3);
  for (std::uint32_t y = 0; y < 3; ++y)
    for (std::uint32_t x = 0; x < 5; ++x) {
      std::uint8_t* p = picture.row(y) + x * 4;
      p[0] = static_cast<std::uint8_t>(x * 50);
      p[1] = static_cast<std::uint8_t>(y * 100);
      p[2] = 7;
      p[3] = static_cast<std::uint8_t>(x == 0 ? 0 : 255);
    }
  const wxBitmap bitmap = WXUtils::bitmapFromPicture(picture);
  ASSERT_TRUE(bitmap.IsOk());
  EXPECT_EQ(bitmap.GetWidth(), 5);
  EXPECT_EQ(bitmap.GetHeight(), 3);
  const wxImage image = bitmap.ConvertToImage();
  EXPECT_EQ(image.GetRed(4, 0), 200);
  EXPECT_EQ(image.GetGreen(4, 2), 200);
  EXPECT_EQ(image.GetAlpha(0, 1), 0);
  EXPECT_EQ(WXUtils::pictureFromBitmap(bitmap).pixels(), picture.pixels());
}

TEST(PictureBitmapTest, NullStaysNullAndOpaqueBitmapsComeBackOpaque) {
  EXPECT_FALSE(WXUtils::bitmapFromPicture(Image::Picture()).IsOk());
  EXPECT_TRUE(WXUtils::pictureFromBitmap(wxNullBitmap).isNull());
  wxImage rgb(2, 2);
  rgb.SetRGB(1, 1, 10, 20, 30);
  const Image::Picture picture = WXUtils::pictureFromBitmap(wxBitmap(rgb));
  ASSERT_FALSE(picture.isNull());
  const std::uint8_t* p = picture.row(1) + 4;
  EXPECT_EQ(p[0], 10);
  EXPECT_EQ(p[1], 20);
  EXPECT_EQ(p[2], 30);
  EXPECT_EQ(p[3], 255);
}

}  // namespace

}  // namespace PictureBitmapTestFile
