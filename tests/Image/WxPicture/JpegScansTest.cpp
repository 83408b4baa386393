#include "Image/WxPicture/JpegScans.h"

#include "BlockIO/MemoryDataView.h"
#include "Image/ImageData.h"
#include "Image/ImageLoader.h"
#include "Image/WxPicture/PictureSinkKit.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

#include <fstream>

namespace JpegScansTestFile {

namespace {

using namespace Image::WxPicture;
using ImageTests::RecordingSink;

JpegScanCount count(const std::vector<std::uint8_t>& bytes) {
  Utils::MemoryDataView view{std::span<const std::uint8_t>(bytes)};
  return countJpegScans(view, bytes.size());
}

std::vector<std::uint8_t> fixture(const std::string& name) {
  const std::string path = TestKit::fixturePath("decode/" + name);
  EXPECT_TRUE(std::ifstream(path).good()) << "missing fixture " << path;
  return TestKit::readFileBytes(path);
}

// The JPEG with its last scan (header and data up to EOI) repeated until it
// holds `total` scans; libjpeg warns about the repeats and decodes on.
std::vector<std::uint8_t> withScans(const std::vector<std::uint8_t>& jpeg, std::uint32_t total) {
  const std::uint32_t have = count(jpeg).scans;
  std::size_t last = 0;
  for (std::size_t i = 0; i + 1 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) last = i;
  std::vector<std::uint8_t> out(jpeg.begin(), jpeg.end() - 2);
  for (std::uint32_t i = have; i < total; ++i) out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(last), jpeg.end() - 2);
  out.push_back(0xFF);
  out.push_back(0xD9);
  return out;
}

TEST(JpegScansTest, RealProgressiveJpegsDecodeWithTheirTenScans) {
  struct Case {
    const char* file;
    std::uint32_t scans, width, height;
  };
  // FLIR's APP1 data holds the SOS marker of an embedded picture: not a scan.
  for (const Case& c : {Case{"progressive.jpg", 10, 64, 48}, Case{"canon-progressive.jpg", 10, 8, 8},
                        Case{"flir-progressive.jpg", 10, 8, 8}, Case{"jpeg.jpg", 1, 5, 3}}) {
    SCOPED_TRACE(c.file);
    const auto bytes = fixture(c.file);
    const JpegScanCount counted = count(bytes);
    EXPECT_EQ(counted.scans, c.scans);
    EXPECT_EQ(counted.pixels, std::uint64_t{c.width} * c.height);
    EXPECT_TRUE(counted.withinLimit);
    RecordingSink sink;
    ASSERT_TRUE(loadFile(TestKit::fixturePath(std::string("decode/") + c.file), sink));
    EXPECT_EQ(sink.FWidth, c.width);
    EXPECT_EQ(sink.FHeight, c.height);
  }
  RecordingSink sink;
  ASSERT_TRUE(loadFile(TestKit::fixturePath("decode/progressive.jpg"), sink));
  ImageTests::expectPixels(sink, ImageTests::readReference(TestKit::fixturePath("decode/progressive.ppm")), 3);
}

// 2000 scans made by the fixture script; the walk stops at the first one over.
TEST(JpegScansTest, ManyScanJpegFailsInEveryDecodePath) {
  const std::string path = TestKit::fixturePath("decode/many-scans.jpg");
  const auto bytes = fixture("many-scans.jpg");
  const JpegScanCount counted = count(bytes);
  EXPECT_FALSE(counted.withinLimit);
  EXPECT_EQ(counted.scans, maxJpegScans + 1);
  RecordingSink sink;
  EXPECT_FALSE(loadFile(path, sink));
  EXPECT_FALSE(loadMemory(bytes.data(), bytes.size(), sink));
  EXPECT_FALSE(loadJpeg(bytes.data(), bytes.size(), sink));
  EXPECT_EQ(sink.FWidth, 0u) << "the library was let near the picture";
  Image::ImageLoader loader("/nonexistent/VazArad");
  Image::ImageData picture;
  EXPECT_EQ(loader.load(path, FileInf::ftJFIFJPEG, &picture, Image::ImageLoader::modeImage), Image::iprFailed);
}

TEST(JpegScansTest, TheLimitShrinksAsThePictureGrows) {
  struct Case {
    std::uint64_t pixels;
    std::uint32_t limit;
  };
  for (const Case& c : {Case{0, 500}, Case{64 * 48, 500}, Case{4294967, 500}, Case{4294968, 499},
                        Case{std::uint64_t{8000} * 8000, 33}, Case{maxPixels, 32}, Case{std::uint64_t{1} << 40, 1}}) {
    SCOPED_TRACE(c.pixels);
    EXPECT_EQ(jpegScanLimit(c.pixels), c.limit);
  }
  // The limit itself still decodes, one scan more does not.
  const auto original = fixture("progressive.jpg");
  for (const std::uint32_t scans : {maxJpegScans, maxJpegScans + 1}) {
    SCOPED_TRACE(scans);
    const auto bytes = withScans(original, scans);
    ASSERT_EQ(count(bytes).scans, scans);
    RecordingSink sink;
    EXPECT_EQ(loadMemory(bytes.data(), bytes.size(), sink), scans <= maxJpegScans);
  }
}

struct WalkCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  std::uint32_t scans;
};

class JpegScanWalkTest : public ::testing::TestWithParam<WalkCase> {};

TEST_P(JpegScanWalkTest, CountsTheScansLibjpegReads) {
  EXPECT_EQ(count(GetParam().bytes).scans, GetParam().scans);
}

// SOS headers are cut to their length word: the walk passes over segments by
// length and never looks inside them.
INSTANTIATE_TEST_SUITE_P(
    Markers, JpegScanWalkTest,
    ::testing::Values(
        WalkCase{"NotJpeg", {0x89, 'P', 'N', 'G', 0xFF, 0xDA, 0, 2}, 0},
        WalkCase{"TwoScans", {0xFF, 0xD8, 0xFF, 0xDA, 0, 2, 1, 2, 3, 0xFF, 0xDA, 0, 2, 4, 0xFF, 0xD9}, 2},
        // 0xFF 0x00 in entropy data is a stuffed byte, 0xFF 0xD0 a restart marker.
        WalkCase{"StuffedAndRestart", {0xFF, 0xD8, 0xFF, 0xDA, 0, 2, 0xFF, 0x00, 0xDA, 0xFF, 0xD0, 0xDA, 0xFF, 0xD9}, 1},
        // Fill bytes before a marker belong to it.
        WalkCase{"FillBytes", {0xFF, 0xD8, 0xFF, 0xFF, 0xFF, 0xDA, 0, 2, 0xFF, 0xD9}, 1},
        // An SOS marker inside an APP1 segment is payload.
        WalkCase{"InsideApp1", {0xFF, 0xD8, 0xFF, 0xE1, 0, 6, 0xFF, 0xDA, 0, 2, 0xFF, 0xDA, 0, 2, 0xFF, 0xD9}, 1},
        // Scans after EOI are never read.
        WalkCase{"AfterEoi", {0xFF, 0xD8, 0xFF, 0xDA, 0, 2, 0xFF, 0xD9, 0xFF, 0xDA, 0, 2}, 1},
        // A length word below 2 passes only itself.
        WalkCase{"LengthBelowTwo", {0xFF, 0xD8, 0xFF, 0xFE, 0, 0, 0xFF, 0xDA, 0, 2, 0xFF, 0xD9}, 1},
        // A marker libjpeg drops during restart resync has no length here.
        WalkCase{"BareUnknownMarker", {0xFF, 0xD8, 0xFF, 0x02, 0xFF, 0xDA, 0, 2, 0xFF, 0xD9}, 1},
        // A segment running past the end ends the walk without reading there.
        WalkCase{"SegmentPastEnd", {0xFF, 0xD8, 0xFF, 0xDA, 0, 2, 0xFF, 0xE1, 0x40, 0x00, 0xFF, 0xDA}, 1},
        WalkCase{"CutInLengthWord", {0xFF, 0xD8, 0xFF, 0xDA, 0}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace JpegScansTestFile
