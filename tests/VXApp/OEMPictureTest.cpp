#include "VXApp/OEMPicture.h"

#include "Configuration/OEM/Value.h"
#include "Foundation/StaticVariant.h"
#include "Image/ImageData.h"
#include "Image/Picture.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace OEMPictureTestFile {

namespace {

// An OEM blob value holding the bytes of a fixture file.
OEM::Value blobValue(const std::string& fixture) {
  const std::vector<std::uint8_t> bytes = TestKit::readFileBytes(TestKit::fixturePath(fixture));
  const Utils::StaticVariant blob(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return OEM::Value(nullptr, "Image", "blob", blob);
}

// Red, green, blue, alpha of picture pixel (x, y), top row 0.
std::array<int, 4> rgba(const Image::Picture& picture, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = picture.row(y) + x * 4;
  return {p[0], p[1], p[2], p[3]};
}

// Both PNGs (tools/fixtures/make-icon-alpha-fixtures.sh) are 4 x 2 with a
// transparent pixel at (1, 0). One also has a half transparent pixel, so wx
// keeps an alpha channel; the other has only 0 and 255, which wx holds as a
// mask colour. Either way the transparency reaches the drawn picture.
TEST(OEMPicture, APictureWithTransparencyKeepsItsAlpha) {
  struct Case {
    const char* FFixture;
    std::array<int, 4> FCorner;  // pixel (3, 1)
  };
  const Case cases[] = {
      {"gui/icon-alpha.png", {255, 255, 0, 127}},
      {"gui/icon-mask.png", {255, 255, 0, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FFixture);
    const auto data = VXApp::pictureFromOEM(blobValue(c.FFixture));
    ASSERT_EQ(data->width(), 4u);
    ASSERT_EQ(data->height(), 2u);
    EXPECT_EQ(data->bpp(), 32u);
    const Image::Picture picture = Image::Picture::fromImageDataWithAlpha(*data);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(rgba(picture, 0, 0), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(rgba(picture, 1, 0)[3], 0) << "the transparent pixel";
    EXPECT_EQ(rgba(picture, 2, 0), (std::array<int, 4>{0, 255, 0, 255}));
    EXPECT_EQ(rgba(picture, 3, 0), (std::array<int, 4>{0, 0, 255, 255}));
    EXPECT_EQ(rgba(picture, 0, 1), (std::array<int, 4>{255, 255, 255, 255}));
    EXPECT_EQ(rgba(picture, 3, 1), c.FCorner);
    // Callers that take the picture as opaque see the same colours as before.
    const Image::Picture opaque = Image::Picture::fromImageData(*data);
    EXPECT_EQ(rgba(opaque, 0, 0), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(rgba(opaque, 1, 0)[3], 255);
  }
}

// An opaque picture stays at 24 bits, as every caller had it.
TEST(OEMPicture, AnOpaquePictureStaysAt24Bits) {
  const auto data = VXApp::pictureFromOEM(blobValue("gui/landscape.jpg"));
  EXPECT_EQ(data->width(), 400u);
  EXPECT_EQ(data->height(), 300u);
  EXPECT_EQ(data->bpp(), 24u);
  const Image::Picture picture = Image::Picture::fromImageDataWithAlpha(*data);
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(rgba(picture, 0, 0)[3], 255);
}

}  // namespace

}  // namespace OEMPictureTestFile
