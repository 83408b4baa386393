#include "Image/ImageData.h"
#include "Image/ImageParseResult.h"

#include <gtest/gtest.h>

#include <sstream>

namespace ImageDataTestFile {

namespace {

using Image::ImageData;

void fill(ImageData& picture, std::uint8_t value) {
  for (std::uint64_t i = 0; i < picture.bytes(); ++i) picture.buffer()[i] = value;
}

TEST(ImageDataTest, CreateRefusesWhatCannotBeHeldBeforeAllocating) {
  struct Case {
    std::uint32_t width, height, bpp;
    std::uint32_t expectedWidth, expectedHeight, expectedBpp;
    std::uint64_t expectedBytes;
  };
  const Case cases[] = {
      {3, 2, 24, 3, 2, 24, 18},
      {3, 2, 32, 3, 2, 32, 24},
      {100001, 1, 32, 0, 0, 32, 0},
      {1, 100001, 24, 0, 0, 32, 0},
      {2, 2, 16, 0, 0, 32, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" + std::to_string(c.bpp));
    ImageData picture;
    EXPECT_TRUE(picture.create(c.width, c.height, c.bpp));
    EXPECT_EQ(picture.width(), c.expectedWidth);
    EXPECT_EQ(picture.height(), c.expectedHeight);
    EXPECT_EQ(picture.bpp(), c.expectedBpp);
    EXPECT_EQ(picture.bytes(), c.expectedBytes);
    EXPECT_EQ(picture.buffer() != nullptr, c.expectedBytes != 0);
  }
}

// A picture created with room for 32 bpp is widened in its own buffer; one
// without gets a new buffer. The pixels come out the same either way.
TEST(ImageDataTest, WideningTo32BitsKeepsThePixels) {
  const std::uint8_t pixels[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
  const std::uint8_t wide[] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0, 13, 14, 15, 0, 16, 17, 18, 0};
  for (const std::uint32_t room : {0u, 32u}) {
    SCOPED_TRACE(room);
    ImageData picture;
    ASSERT_TRUE(picture.create(3, 2, 24, room));
    EXPECT_EQ(picture.bytes(), sizeof pixels);
    std::copy(std::begin(pixels), std::end(pixels), picture.buffer());
    const std::uint8_t* before = picture.buffer();
    ASSERT_TRUE(picture.convert(32));
    EXPECT_EQ(picture.bpp(), 32u);
    EXPECT_EQ(picture.bytes(), sizeof wide);
    EXPECT_EQ(picture.buffer() == before, room == 32);
    EXPECT_TRUE(std::equal(std::begin(wide), std::end(wide), picture.buffer()));
    // Narrowed into a buffer of its own size, then widened again.
    ASSERT_TRUE(picture.convert(24));
    ASSERT_TRUE(picture.convert(32));
    EXPECT_TRUE(std::equal(std::begin(wide), std::end(wide), picture.buffer()));
  }
}

TEST(ImageDataTest, ConvertSwapAndFlipKeepPixelsInPlace) {
  ImageData picture;
  ASSERT_TRUE(picture.create(2, 2, 24));
  const std::uint8_t pixels[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  std::copy(std::begin(pixels), std::end(pixels), picture.buffer());

  ASSERT_TRUE(picture.convert(32));
  EXPECT_EQ(picture.bpp(), 32u);
  const std::uint8_t wide[] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0};
  EXPECT_TRUE(std::equal(std::begin(wide), std::end(wide), picture.buffer()));

  picture.swapRedBlue();
  ASSERT_TRUE(picture.flipVertical());
  const std::uint8_t flipped[] = {9, 8, 7, 0, 12, 11, 10, 0, 3, 2, 1, 0, 6, 5, 4, 0};
  EXPECT_TRUE(std::equal(std::begin(flipped), std::end(flipped), picture.buffer()));
  EXPECT_EQ(picture.row(1), picture.buffer() + 8);
  EXPECT_EQ(picture.row(2), nullptr);

  ASSERT_TRUE(picture.convert(24));
  const std::uint8_t narrow[] = {9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4};
  EXPECT_TRUE(std::equal(std::begin(narrow), std::end(narrow), picture.buffer()));

  // An odd number of rows keeps its middle one.
  ASSERT_TRUE(picture.create(1, 3, 24));
  const std::uint8_t column[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  std::copy(std::begin(column), std::end(column), picture.buffer());
  ASSERT_TRUE(picture.flipVertical());
  const std::uint8_t upsideDown[] = {7, 8, 9, 4, 5, 6, 1, 2, 3};
  EXPECT_TRUE(std::equal(std::begin(upsideDown), std::end(upsideDown), picture.buffer()));
}

TEST(ImageDataTest, ScaleToFitShrinksOnlyAndKeepsTheAspect) {
  struct Case {
    std::uint32_t width, height, maxWidth, maxHeight;
    bool expectedResult;
    std::uint32_t expectedWidth, expectedHeight;
  };
  const Case cases[] = {
      {1600, 1000, 160, 120, true, 160, 100},
      {100, 50, 160, 120, true, 100, 50},
      {160, 120, 160, 120, true, 160, 120},
      {1000, 1600, 160, 120, true, 75, 120},
      // One side truncates to 0: refused.
      {1000, 2, 160, 120, false, 1000, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    ImageData picture;
    ASSERT_TRUE(picture.create(c.width, c.height, 32));
    fill(picture, 7);
    EXPECT_EQ(picture.scaleToFit(c.maxWidth, c.maxHeight), c.expectedResult);
    EXPECT_EQ(picture.width(), c.expectedWidth);
    EXPECT_EQ(picture.height(), c.expectedHeight);
  }
  ImageData empty;
  EXPECT_FALSE(empty.scaleToFit(10, 10));
}

TEST(ImageDataTest, ResampleAveragesTheSourceBox) {
  struct Case {
    const char* name;
    std::uint32_t bpp;
    std::vector<std::uint8_t> source;  // 4 x 2 pixels
    std::uint32_t newWidth, newHeight;
    std::vector<std::uint8_t> expected;
  };
  const std::vector<std::uint8_t> halves32 = {
      127, 0, 10, 9,  128, 0, 20, 9,  0, 0, 0, 9,  255, 255, 255, 9,
      128, 0, 30, 9,  127, 0, 40, 9,  0, 0, 0, 9,  255, 255, 255, 9};
  const Case cases[] = {
      // Each target pixel is the plain average of its 2 x 2 block, half up.
      {"halve 32 bpp", 32, halves32, 2, 1, {128, 0, 25, 0, 128, 128, 128, 0}},
      {"halve 24 bpp", 24,
       {127, 0, 10, 128, 0, 20, 0, 0, 0, 255, 255, 255, 128, 0, 30, 127, 0, 40, 0, 0, 0, 255, 255, 255},
       2, 1, {128, 0, 25, 128, 128, 128}},
      {"one pixel", 32, halves32, 1, 1, {128, 64, 76, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageData picture;
    ASSERT_TRUE(picture.create(4, 2, c.bpp));
    std::copy(c.source.begin(), c.source.end(), picture.buffer());
    ASSERT_TRUE(picture.resample(c.newWidth, c.newHeight));
    ASSERT_EQ(picture.bytes(), c.expected.size());
    EXPECT_EQ(std::vector<std::uint8_t>(picture.buffer(), picture.buffer() + picture.bytes()), c.expected);
  }
  ImageData picture;
  ASSERT_TRUE(picture.create(4, 2, 32));
  EXPECT_FALSE(picture.resample(0, 1));
  EXPECT_TRUE(picture.resample(4, 2));
}

TEST(ImageDataTest, ResultsReadAsTheirWords) {
  std::ostringstream out;
  out << Image::iprSuccess << "|" << Image::iprUnsupported << "|" << Image::iprFailed << "|" << Image::iprCanceled
      << "|" << static_cast<Image::EImageParseResult>(7);
  EXPECT_EQ(out.str(), "Success|Unsupported|Failed|Canceled|(EImageParseResult) 7");
}

}  // namespace

}  // namespace ImageDataTestFile
