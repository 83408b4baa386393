#include "Image/PpmShrink.h"

#include "Image/ImageData.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace PpmShrinkTestFile {

namespace {

using Image::ImageData;
using Image::PpmShrink;

// Pixels whose channels tell their place: red x, green y, blue x + y.
std::vector<std::uint8_t> gradient(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> bytes;
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      bytes.push_back(static_cast<std::uint8_t>(x * 10));
      bytes.push_back(static_cast<std::uint8_t>(y * 10));
      bytes.push_back(static_cast<std::uint8_t>(x + y));
    }
  return bytes;
}

// The block average a shrink by `factor` should give, rounded half up.
std::vector<std::uint8_t> averaged(const std::vector<std::uint8_t>& bytes, std::uint32_t width, std::uint32_t height,
                                   std::uint32_t factor) {
  std::vector<std::uint8_t> out;
  for (std::uint32_t by = 0; by < height; by += factor)
    for (std::uint32_t bx = 0; bx < width; bx += factor)
      for (std::uint32_t c = 0; c < 3; ++c) {
        std::uint64_t sum = 0;
        std::uint64_t count = 0;
        for (std::uint32_t y = by; y < by + factor && y < height; ++y)
          for (std::uint32_t x = bx; x < bx + factor && x < width; ++x, ++count)
            sum += bytes[(std::size_t{y} * width + x) * 3 + c];
        out.push_back(static_cast<std::uint8_t>((sum + count / 2) / count));
      }
  return out;
}

TEST(PpmShrinkTest, FactorIsTheLargestThatStillCoversTheBox) {
  struct Case {
    const char* name;
    std::uint32_t width, height, boxWidth, boxHeight, factor;
  };
  const Case cases[] = {
      {"a raw's preview into the strip", 3000, 2000, 128, 128, 15},
      {"the wide side decides nothing", 6000, 200, 128, 128, 1},
      {"exactly twice", 256, 256, 128, 128, 2},
      {"just below twice", 255, 256, 128, 128, 1},
      {"smaller than the box", 64, 64, 128, 128, 1},
      {"no box", 3000, 2000, 0, 0, 1},
      {"one side of the box 0", 3000, 2000, 128, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Image::ppmShrinkFactor(c.width, c.height, c.boxWidth, c.boxHeight), c.factor);
  }
}

// Rows split anywhere by the pipe, edges of fewer pixels than the factor.
TEST(PpmShrinkTest, BlocksAreAveragedHoweverTheBytesArrive) {
  struct Case {
    const char* name;
    std::uint32_t width, height, factor;
    std::size_t piece;  // bytes a take
  };
  const Case cases[] = {
      {"whole blocks, one take", 8, 6, 2, 8 * 6 * 3},
      {"whole blocks, byte by byte", 8, 6, 2, 1},
      {"edges narrower than a block", 7, 5, 3, 5},
      {"pieces across rows", 10, 9, 4, 17},
      {"factor 1 copies", 3, 2, 1, 4},
      {"one block holds everything", 3, 3, 5, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> bytes = gradient(c.width, c.height);
    ImageData picture;
    PpmShrink shrink(c.width, c.height, c.factor, picture);
    ASSERT_TRUE(shrink.ok());
    for (std::size_t at = 0; at < bytes.size(); at += c.piece)
      ASSERT_TRUE(shrink.take(std::span(bytes).subspan(at, std::min(c.piece, bytes.size() - at))));
    EXPECT_EQ(shrink.missing(), 0u);
    EXPECT_EQ(picture.width(), (c.width + c.factor - 1) / c.factor);
    EXPECT_EQ(picture.height(), (c.height + c.factor - 1) / c.factor);
    EXPECT_EQ(picture.bpp(), 24u);
    EXPECT_EQ(std::vector<std::uint8_t>(picture.buffer(), picture.buffer() + picture.bytes()),
              averaged(bytes, c.width, c.height, c.factor));
  }
}

TEST(PpmShrinkTest, BytesBeyondThePictureAreRefused) {
  const std::vector<std::uint8_t> bytes = gradient(4, 4);
  ImageData picture;
  PpmShrink shrink(4, 4, 2, picture);
  ASSERT_TRUE(shrink.ok());
  ASSERT_TRUE(shrink.take(std::span(bytes).first(bytes.size() - 1)));
  EXPECT_EQ(shrink.missing(), 1u);
  const std::uint8_t two[2] = {1, 2};
  EXPECT_FALSE(shrink.take(two)) << "one byte was missing, two came";
  EXPECT_EQ(shrink.missing(), 1u);
  EXPECT_TRUE(shrink.take(std::span(two).first(1)));
  EXPECT_FALSE(shrink.take(std::span(two).first(1)));
}

}  // namespace

}  // namespace PpmShrinkTestFile
