#include "FileInfo/FileIdentification.h"
#include "FileInfo/Pictures/FileTypeBitmap.h"
#include "FileInfo/Pictures/FileTypeGIF.h"
#include "FileInfo/Pictures/FileTypePCX.h"
#include "FileInfo/Pictures/FileTypePNG.h"
#include "FileInfo/HandlerTestKit.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

namespace FixedHeaderPicturesTestFile {

using namespace FileInf;
using namespace HandlerTestKit;

namespace {

Bytes bitmap(char second, std::uint32_t infoSize) {
  Bytes b;
  b.raw(0, {'B', static_cast<std::uint8_t>(second)}).le32(2, 1000).le32(10, 54).le32(14, infoSize);
  return b.resize(14 + infoSize);
}

// A 40-byte header: width, height (signed), 24 bits, resolution 2835 x 3780.
Bytes bitmap40(char second, std::int32_t width, std::int32_t height) {
  return bitmap(second, 40)
      .le32(18, static_cast<std::uint32_t>(width))
      .le32(22, static_cast<std::uint32_t>(height))
      .le16(26, 1)
      .le16(28, 24)
      .le32(38, 2835)
      .le32(42, 3780);
}

Bytes pcx(std::uint8_t bitsPerPlane, std::uint8_t planes, std::uint16_t xMin, std::uint16_t yMin, std::uint16_t xMax,
          std::uint16_t yMax) {
  Bytes b(128);
  return b.raw(0, {0x0A, 0x05, 0x01, bitsPerPlane}).le16(4, xMin).le16(6, yMin).le16(8, xMax).le16(10, yMax).u8(65, planes);
}

Bytes png(const char* firstChunk, std::uint32_t width, std::uint32_t height, std::uint8_t depth) {
  Bytes b;
  b.raw(0, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}).be32(8, 13).text(12, firstChunk);
  return b.be32(16, width).be32(20, height).u8(24, depth).resize(33);
}

struct HeaderCase {
  const char* name;
  FileTypeHandlerCreate create;
  std::vector<std::uint8_t> bytes;
  Outcome outcome;
  std::string elements;  // present() after an acceptance
};

class FixedHeaderCases : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(FixedHeaderCases, ReadsTheHeader) {
  const HeaderCase& c = GetParam();
  const Analysis a = analyzeBytes(c.create, c.bytes);
  EXPECT_EQ(a.outcome, c.outcome);
  if (c.outcome == Outcome::accepted) {
    EXPECT_EQ(present(a.info), c.elements);
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Headers, FixedHeaderCases, ::testing::Values(
    HeaderCase{"BitmapCoreWidthTopBitIsUnsigned", &FileTypeBitmap::create,
               bitmap('M', 12).le16(18, 0x8001).le16(20, 3).le16(22, 1).le16(24, 24), Outcome::accepted,
               "FileType=BMP; ByteOrder=LSB; Width=32769; Height=3; BitsPerPixel=24"},
    HeaderCase{"BitmapInfoTopDown", &FileTypeBitmap::create, bitmap40('M', 640, -100), Outcome::accepted,
               "FileType=BMP; ByteOrder=LSB; Width=640; Height=100; BitsPerPixel=24; "
               "HorizontalPixelsPerMeter=2835; VerticalPixelsPerMeter=3780"},
    HeaderCase{"BitmapInfoBottomUp", &FileTypeBitmap::create, bitmap40('M', 640, 100), Outcome::accepted,
               "FileType=BMP; ByteOrder=LSB; Width=640; Height=100; BitsPerPixel=24; "
               "HorizontalPixelsPerMeter=2835; VerticalPixelsPerMeter=3780"},
    HeaderCase{"BitmapHeightMostNegative", &FileTypeBitmap::create, bitmap40('M', 1, INT32_MIN), Outcome::accepted,
               "FileType=BMP; ByteOrder=LSB; Width=1; Height=2147483648; BitsPerPixel=24; "
               "HorizontalPixelsPerMeter=2835; VerticalPixelsPerMeter=3780"},
    HeaderCase{"BitmapBRIsRaw", &FileTypeBitmap::create, bitmap40('R', 3, 2), Outcome::accepted,
               "FileType=BMPRaw; ByteOrder=LSB; Width=3; Height=2; BitsPerPixel=24; "
               "HorizontalPixelsPerMeter=2835; VerticalPixelsPerMeter=3780"},
    HeaderCase{"BitmapOtherSecondByteIsBMP", &FileTypeBitmap::create, bitmap40('X', 3, 2), Outcome::accepted,
               "FileType=BMP; ByteOrder=LSB; Width=3; Height=2; BitsPerPixel=24; "
               "HorizontalPixelsPerMeter=2835; VerticalPixelsPerMeter=3780"},
    HeaderCase{"BitmapV5HeaderReadAsInfo", &FileTypeBitmap::create, bitmap('M', 124).le32(18, 7).le32(22, 5).le16(28, 32).resize(138),
               Outcome::accepted,
               "FileType=BMP; ByteOrder=LSB; Width=7; Height=5; BitsPerPixel=32; HorizontalPixelsPerMeter=0; VerticalPixelsPerMeter=0"},
    HeaderCase{"BitmapOS2V2HeaderRefused", &FileTypeBitmap::create, bitmap('M', 64).resize(78), Outcome::rejected, ""},
    HeaderCase{"BitmapFirstReservedWord", &FileTypeBitmap::create, bitmap40('M', 3, 2).le16(6, 1), Outcome::rejected, ""},
    HeaderCase{"BitmapSecondReservedWord", &FileTypeBitmap::create, bitmap40('M', 3, 2).le16(8, 0x8000), Outcome::rejected, ""},
    HeaderCase{"BitmapInfoHeaderCut", &FileTypeBitmap::create, bitmap40('M', 3, 2).resize(53), Outcome::dataAccessError, ""},
    HeaderCase{"BitmapCoreHeaderCut", &FileTypeBitmap::create, bitmap('M', 12).resize(25), Outcome::dataAccessError, ""},

    HeaderCase{"Pcx24Bits", &FileTypePCX::create, pcx(8, 3, 0, 0, 639, 479), Outcome::accepted,
               "FileType=PCX; ByteOrder=LSB; Width=640; Height=480; BitsPerPixel=24"},
    HeaderCase{"Pcx4Planes1Bit", &FileTypePCX::create, pcx(1, 4, 10, 20, 10, 20), Outcome::accepted,
               "FileType=PCX; ByteOrder=LSB; Width=1; Height=1; BitsPerPixel=4"},
    HeaderCase{"PcxMaxBelowMinWraps", &FileTypePCX::create, pcx(8, 1, 10, 0, 8, 0), Outcome::accepted,
               "FileType=PCX; ByteOrder=LSB; Width=4294967295; Height=1; BitsPerPixel=8"},
    HeaderCase{"PcxTwoPlanes", &FileTypePCX::create, pcx(8, 2, 0, 0, 1, 1), Outcome::rejected, ""},
    HeaderCase{"PcxThreeBits", &FileTypePCX::create, pcx(3, 1, 0, 0, 1, 1), Outcome::rejected, ""},
    HeaderCase{"PcxHeaderCut", &FileTypePCX::create, pcx(8, 3, 0, 0, 1, 1).resize(127), Outcome::dataAccessError, ""},

    HeaderCase{"PngIhdr", &FileTypePNG::create, png("IHDR", 640, 480, 16), Outcome::accepted,
               "FileType=PNG; ByteOrder=MSB; Width=640; Height=480; BitsPerPixel=16"},
    HeaderCase{"PngOtherFirstChunk", &FileTypePNG::create, png("IDAT", 640, 480, 8), Outcome::rejected, ""},
    // Both reads come first: a short file fails even with the wrong chunk.
    HeaderCase{"PngCutBeforeDepth", &FileTypePNG::create, png("IDAT", 1, 1, 8).resize(28), Outcome::dataAccessError, ""},

    HeaderCase{"Gif87a320x200", &FileTypeGIF::create, Bytes().text(0, "GIF87a").le16(6, 320).le16(8, 200).resize(13),
               Outcome::accepted, "FileType=GIF; ByteOrder=LSB; Width=320; Height=200; BitsPerPixel=24"},
    HeaderCase{"GifScreenCut", &FileTypeGIF::create, Bytes().text(0, "GIF89a").resize(12), Outcome::dataAccessError, ""}),
    [](const auto& i) { return std::string(i.param.name); });
// clang-format on

struct RealFile {
  const char* path;  // under the samples folder, or "fixture:" + a path under tests/fixtures
  std::string elements;
};

std::string resolve(const std::string& path) {
  if (path.rfind("fixture:", 0) == 0) return TestKit::fixturePath(path.substr(8));
  return TestKit::samplePath(path);
}

// Real files through the program's identification: each reaches its own
// handler first and gets exactly these elements.
TEST(FixedHeaderPicturesTest, RealFilesAreIdentified) {
  const RealFile files[] = {
      {"BMP.bmp", "FileType=BMP; FileSize=1142; ByteOrder=LSB; Width=8; Height=8; BitsPerPixel=8; "
                  "HorizontalPixelsPerMeter=2835; VerticalPixelsPerMeter=2835"},
      {"fixture:pictures/core12.bmp", "FileType=BMP; FileSize=146; ByteOrder=LSB; Width=7; Height=5; BitsPerPixel=24"},
      {"fixture:pictures/info40.bmp", "FileType=BMP; FileSize=174; ByteOrder=LSB; Width=7; Height=5; BitsPerPixel=24; "
                                      "HorizontalPixelsPerMeter=0; VerticalPixelsPerMeter=0"},
      {"PCX.pcx", "FileType=PCX; FileSize=160; ByteOrder=LSB; Width=8; Height=8; BitsPerPixel=24"},
      {"fixture:pictures/rgb24.pcx", "FileType=PCX; FileSize=158; ByteOrder=LSB; Width=7; Height=5; BitsPerPixel=24"},
      {"PNG.png", "FileType=PNG; FileSize=572; ByteOrder=MSB; Width=16; Height=16; BitsPerPixel=1"},
      {"GIF.gif", "FileType=GIF; FileSize=2321; ByteOrder=LSB; Width=8; Height=8; BitsPerPixel=24"},
      {"fixture:pictures/gif87a.gif", "FileType=GIF; FileSize=64; ByteOrder=LSB; Width=7; Height=5; BitsPerPixel=24"},
  };
  for (const RealFile& f : files) {
    SCOPED_TRACE(f.path);
    const auto bytes = TestKit::readFileBytes(resolve(f.path));
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(present(*getFileInformation(bytes.data(), bytes.size())), f.elements);
  }
}

// ImageMagick writes the 124-byte header by default; it begins with the
// 40-byte layout and is identified as a bitmap with its picture size.
TEST(FixedHeaderPicturesTest, BitmapV5IsIdentified) {
  const auto bytes = TestKit::readFileBytes(TestKit::fixturePath("pictures/v5-124.bmp"));
  EXPECT_EQ(analyzeBytes(&FileTypeBitmap::create, bytes).outcome, Outcome::accepted);
  EXPECT_EQ(getFileInformation(bytes.data(), bytes.size())->fileType(), ftBMP);
}

}  // namespace

}  // namespace FixedHeaderPicturesTestFile
