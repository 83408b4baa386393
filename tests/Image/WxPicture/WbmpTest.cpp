#include "Image/WxPicture/Wbmp.h"

#include "BlockIO/MemoryDataView.h"
#include "Image/WxPicture/PictureSinkKit.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace WbmpTestFile {

namespace {

using namespace Image::WxPicture;
using ImageTests::RecordingSink;

EWbmpResult decodeBytes(const std::vector<std::uint8_t>& bytes, RecordingSink& sink) {
  Utils::MemoryDataView view{std::span<const std::uint8_t>(bytes)};
  return decodeWbmp(view, bytes.size(), sink);
}

// ImageMagick's WBMP files, found by content (no file type knows WBMP), by
// name and from memory, against the pixels ImageMagick reads back.
TEST(WbmpTest, ImageMagickPicturesDecodeToTheirPixels) {
  for (const char* stem : {"wbmp-13x5", "wbmp-136x24"}) {
    SCOPED_TRACE(stem);
    const std::string path = TestKit::fixturePath(std::string("decode/") + stem + ".wbmp");
    ASSERT_TRUE(std::ifstream(path).good()) << "missing fixture " << path;
    const auto reference = ImageTests::readReference(TestKit::fixturePath(std::string("decode/") + stem + ".ppm"));
    RecordingSink byName;
    ASSERT_TRUE(loadFile(path, byName));
    ImageTests::expectPixels(byName, reference, 0);
    const auto bytes = TestKit::readFileBytes(path);
    RecordingSink fromMemory;
    ASSERT_TRUE(loadMemory(bytes.data(), bytes.size(), fromMemory));
    ImageTests::expectPixels(fromMemory, reference, 0);
    // A JPEG stream is asked for: our WBMP decoder is not tried.
    RecordingSink asJpeg;
    EXPECT_FALSE(loadJpeg(bytes.data(), bytes.size(), asJpeg));
  }
}

struct HeaderCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  EWbmpResult expected;
  std::uint32_t width, height;
};

class WbmpHeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(WbmpHeaderTest, SizesAndBodiesAreCheckedBeforeAnyPixel) {
  const HeaderCase& c = GetParam();
  RecordingSink sink;
  EXPECT_EQ(decodeBytes(c.bytes, sink), c.expected);
  if (c.expected == wbmpDecoded) {
    EXPECT_EQ(sink.FWidth, c.width);
    EXPECT_EQ(sink.FHeight, c.height);
    EXPECT_EQ(sink.FRgb.size(), std::size_t{c.width} * c.height * 3);
  } else {
    EXPECT_EQ(sink.FWidth, 0u) << "the sink was asked to hold a refused picture";
  }
  RecordingSink loaded;
  EXPECT_EQ(loadMemory(c.bytes.data(), c.bytes.size(), loaded), c.expected == wbmpDecoded);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, WbmpHeaderTest,
    ::testing::Values(
        //        name                type  fix   width             height      rows
        HeaderCase{"OnePixel",         {0,   0,    1,                1,          0x80}, wbmpDecoded, 1, 1},
        HeaderCase{"TrailingBytesKept", {0,  0,    9,                2,          0xFF, 0x80, 0x00, 0x00, 0xAA}, wbmpDecoded, 9, 2},
        HeaderCase{"PaddedMultiByte",  {0,   0,    0x80, 0x80, 0x03, 1,          0xE0}, wbmpDecoded, 3, 1},
        HeaderCase{"Empty",            {}, wbmpTruncated, 0, 0},
        HeaderCase{"TypeOnly",         {0}, wbmpTruncated, 0, 0},
        HeaderCase{"HeightCut",        {0,   0,    2,                0x81}, wbmpTruncated, 0, 0},
        HeaderCase{"NoRows",           {0,   0,    8,                1}, wbmpTruncated, 0, 0},
        HeaderCase{"LastRowOneByteShort", {0, 0,   9,                2,          0xFF, 0x80, 0xFF}, wbmpTruncated, 0, 0},
        HeaderCase{"TypeNotZero",      {1,   0,    1,                1,          0x80}, wbmpNotWbmp, 0, 0},
        HeaderCase{"ExtensionHeaders", {0,   0x80, 1,                1,          0x80}, wbmpNotWbmp, 0, 0},
        HeaderCase{"WidthZero",        {0,   0,    0,                1,          0x80}, wbmpNotWbmp, 0, 0},
        HeaderCase{"HeightZero",       {0,   0,    1,                0,          0x80}, wbmpNotWbmp, 0, 0},
        HeaderCase{"TypeFiveBytes",    {0x80, 0x80, 0x80, 0x80, 0, 0, 1, 1, 0x80}, wbmpNotWbmp, 0, 0},
        HeaderCase{"WidthFiveBytes",   {0,   0,    0x81, 0x80, 0x80, 0x80, 0x00, 1, 0x80}, wbmpTooLarge, 0, 0},
        // 100001 x 1: wider than a picture may be, however short the body.
        HeaderCase{"Width100001",      {0,   0,    0x86, 0x8D, 0x21, 1,          0x00}, wbmpTooLarge, 0, 0},
        // 10000 x 10000: each side fits, 100 million pixels do not.
        HeaderCase{"TenThousandSquared", {0, 0,    0xCE, 0x10,       0xCE, 0x10, 0x00}, wbmpTooLarge, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WbmpTest, CutAndFlippedFilesNeverReadPastTheirBytes) {
  for (const char* name : {"decode/wbmp-13x5.wbmp", "decode/wbmp-136x24.wbmp"}) {
    SCOPED_TRACE(name);
    const auto original = TestKit::readFileBytes(TestKit::fixturePath(name));
    ASSERT_GT(original.size(), 4u);
    // Every cut: the rows end before the picture, so nothing decodes.
    for (std::size_t cut = 0; cut < original.size(); ++cut) {
      RecordingSink sink;
      const std::vector<std::uint8_t> bytes(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(cut));
      EXPECT_NE(decodeBytes(bytes, sink), wbmpDecoded) << "cut at " << cut;
      EXPECT_FALSE(loadMemory(bytes.data(), bytes.size(), sink)) << "cut at " << cut;
    }
    std::srand(7);
    for (int flip = 0; flip < 64; ++flip) {
      auto bytes = original;
      const std::size_t at = static_cast<std::size_t>(std::rand()) % bytes.size();
      bytes[at] ^= static_cast<std::uint8_t>(1u << (std::rand() % 8));
      RecordingSink sink;
      if (decodeBytes(bytes, sink) == wbmpDecoded) {
        EXPECT_EQ(sink.FRgb.size(), std::size_t{sink.FWidth} * sink.FHeight * 3);
        EXPECT_LE((std::uint64_t{sink.FWidth} + 7) / 8 * sink.FHeight, bytes.size());
      }
    }
  }
}

}  // namespace

}  // namespace WbmpTestFile
