#include "Image/Picture.h"

#include "Image/ImageData.h"

#include <gtest/gtest.h>

#include <vector>

namespace PictureTestFile {

namespace {

using Image::Picture;

// A 2 x 2 picture whose bottom row (data row 0) is blue, green and whose top
// row is red, white; bytes blue, green, red (+ a 4th byte 0x77 at 32 bpp).
void fillKnownPixels(Image::ImageData& data, std::uint32_t bpp) {
  EXPECT_TRUE(data.create(2, 2, bpp));
  const std::vector<std::vector<std::uint8_t>> bgr = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  for (std::uint32_t i = 0; i < 4; ++i) {
    std::uint8_t* pixel = data.row(i / 2) + (i % 2) * (bpp / 8);
    std::copy(bgr[i].begin(), bgr[i].end(), pixel);
    if (bpp == 32) pixel[3] = 0x77;
  }
}

TEST(PictureTest, DecodedDataBecomesTopDownOpaqueRGBA) {
  const std::vector<std::uint8_t> expected = {
      255, 0,   0, 255, 255, 255, 255, 255,  // top: red, white
      0,   0, 255, 255, 0,   255, 0,   255,  // bottom: blue, green
  };
  for (std::uint32_t bpp : {24u, 32u}) {
    SCOPED_TRACE(bpp);
    Image::ImageData data;
    fillKnownPixels(data, bpp);
    const Picture picture = Picture::fromImageData(data);
    ASSERT_EQ(picture.width(), 2u);
    ASSERT_EQ(picture.height(), 2u);
    EXPECT_EQ(picture.pixels(), expected);
  }
  EXPECT_TRUE(Picture::fromImageData(Image::ImageData()).isNull());
}

// Only the alpha-keeping form reads the fourth byte, and only at 32 bpp.
TEST(PictureTest, TheAlphaKeepingFormTakesTheFourthByteAsAlpha) {
  for (std::uint32_t bpp : {24u, 32u}) {
    SCOPED_TRACE(bpp);
    Image::ImageData data;
    fillKnownPixels(data, bpp);
    const Picture picture = Picture::fromImageDataWithAlpha(data);
    ASSERT_EQ(picture.width(), 2u);
    ASSERT_EQ(picture.height(), 2u);
    const std::uint8_t alpha = bpp == 32 ? 0x77 : 255;
    const std::vector<std::uint8_t> expected = {
        255, 0,   0, alpha, 255, 255, 255, alpha,  // top: red, white
        0,   0, 255, alpha, 0,   255, 0,   alpha,  // bottom: blue, green
    };
    EXPECT_EQ(picture.pixels(), expected);
  }
  EXPECT_TRUE(Picture::fromImageDataWithAlpha(Image::ImageData()).isNull());
}

TEST(PictureTest, CentringPadsWithZeroesOrCutsTheEdges) {
  Picture dot(1, 1);
  std::fill(dot.row(0), dot.row(0) + 4, 9);
  // Centred on 4 x 3: offsets (4 - 1) / 2 = 1 and (3 - 1) / 2 = 1.
  const Picture padded = dot.centredOn(4, 3);
  ASSERT_EQ(padded.width(), 4u);
  ASSERT_EQ(padded.height(), 3u);
  for (std::uint32_t y = 0; y < 3; ++y)
    for (std::uint32_t x = 0; x < 4; ++x)
      EXPECT_EQ(padded.row(y)[x * 4], (x == 1 && y == 1) ? 9 : 0) << x << "," << y;

  // A 3 x 3 picture numbered 1..9 on 1 x 1 keeps its middle pixel.
  Picture numbered(3, 3);
  for (std::uint32_t i = 0; i < 9; ++i) std::fill(numbered.row(i / 3) + (i % 3) * 4, numbered.row(i / 3) + (i % 3) * 4 + 4, i + 1);
  const Picture middle = numbered.centredOn(1, 1);
  EXPECT_EQ(middle.pixels(), std::vector<std::uint8_t>(4, 5));
  EXPECT_EQ(numbered.centredOn(3, 3), numbered);
  EXPECT_TRUE(numbered.centredOn(0, 5).isNull());
}

}  // namespace

}  // namespace PictureTestFile
