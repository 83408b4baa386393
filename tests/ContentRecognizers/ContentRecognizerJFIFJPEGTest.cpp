// JFIF pictures: the APP0 identifier decides, an Exif segment right behind
// APP0 sends the picture to the Exif type, and the marker walk measures.
#include "ContentRecognizers/ContentRecognizerJFIFJPEG.h"

#include "TestKit/ByteConcat.h"
#include "TestKit/ImageBuilder.h"
#include "TestKit/JpegBytes.h"
#include "TestKit/RecognizerRun.h"
#include "TestKit/TiffBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ContentRecognizerJFIFJPEGTestFile {

using namespace ContentRecognition;
using TestKit::JpegBytes;
using Bytes = std::vector<std::uint8_t>;

namespace {

// An APP0 segment: identifier (5 bytes) and the rest of a JFIF header.
Bytes app0(const std::string& identifier) {
  return JpegBytes::segmentBytes(0xE0, Bytes(identifier.begin(), identifier.end()) + Bytes{1, 2, 0, 0, 1, 0, 1, 0, 0});
}

Bytes exifSegment() {
  TestKit::TiffBytes t(true);
  t.ifd(8, {t.shorts(274, {1})});
  return JpegBytes().exif(t.data()).bytes();
}

TestKit::RecognizerOutcome recognize(const Bytes& bytes) {
  Utils::MemoryDataView view(bytes);
  return TestKit::runRecognizer(&ContentRecognizerJFIFJPEG::create, view);
}

}  // namespace

TEST(ContentRecognizerJFIFJPEG, IdentifierAndFollowingSegmentDecide) {
  const Bytes soi{0xFF, 0xD8};
  const Bytes body = JpegBytes().picture(400).bytes();
  struct Case {
    const char* name;
    Bytes bytes;
    bool found;
  };
  const Case cases[] = {
      {"JFIF", soi + app0(std::string("JFIF\0", 5)) + body, true},
      {"JFIFWithoutItsZero", soi + app0("JFIF\x01") + body, false},
      {"CJFXWhateverFollows", soi + app0("CJFX\x7F") + body, true},
      {"OtherIdentifier", soi + app0(std::string("JFXX\0", 5)) + body, false},
      {"ExifRightBehind", soi + app0(std::string("JFIF\0", 5)) + exifSegment() + body, false},
      // Only the identifier of the next segment counts, not its marker.
      {"ExifIdentifierInAComment",
       soi + app0(std::string("JFIF\0", 5)) + JpegBytes::segmentBytes(0xFE, {'E', 'x', 'i', 'f', 0, 0}) + body, false},
      {"ExifBehindASecondAPP0",
       soi + app0(std::string("JFIF\0", 5)) + app0(std::string("JFXX\0", 5)) + exifSegment() + body, true},
      {"ExifBehindATable",
       soi + app0(std::string("JFIF\0", 5)) + JpegBytes::segmentBytes(0xDB, Bytes(65, 1)) + exifSegment() + body,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TestKit::RecognizerOutcome outcome = recognize(c.bytes + Bytes(64, 0));
    EXPECT_FALSE(outcome.dataAccessError);
    if (!c.found) {
      EXPECT_FALSE(outcome.claimed());
      continue;
    }
    // Always reported as JFIF, whatever segments the walk meets later.
    ASSERT_EQ(outcome.files.size(), 1u);
    EXPECT_EQ(outcome.files[0].fileType, FileInf::ftJFIFJPEG);
    EXPECT_EQ(outcome.files[0].contentType, "JFIF JPEG");
    EXPECT_EQ(outcome.files[0].size(), c.bytes.size());
  }
}

TEST(ContentRecognizerJFIFJPEG, MeasuresByTheMarkerWalk) {
  const Bytes picture = JpegBytes().soi().jfif().picture(400).bytes();
  const Bytes second = JpegBytes().soi().jfif().picture(300).bytes();
  struct Case {
    const char* name;
    Bytes bytes;
    std::uint64_t size;  // 0: no file
  };
  const Case cases[] = {
      {"Complete", picture + Bytes{0x12, 0x34, 0xFF, 0xD8, 0x00}, picture.size()},
      {"TwoBackToBack", picture + second + Bytes(16, 0), picture.size() + second.size()},
      {"FillBytesBetween", picture + Bytes{0xFF, 0xFF} + second + Bytes(16, 0), picture.size() + 2 + second.size()},
      {"CutInTheScan", Bytes(picture.begin(), picture.end() - 100), 0},
      {"CutBeforeTheEndMarker", Bytes(picture.begin(), picture.end() - 2), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TestKit::RecognizerOutcome outcome = recognize(c.bytes);
    if (c.size == 0) {
      EXPECT_FALSE(outcome.claimed());
    } else {
      EXPECT_EQ(outcome.reportedSizes, std::vector<std::uint64_t>{c.size});
    }
  }
}

TEST(ContentRecognizerJFIFJPEG, HeadersCutByTheDataAreNotRecognized) {
  const Bytes jfif = JpegBytes().soi().jfif().bytes();  // 20 bytes
  struct Case {
    const char* name;
    Bytes bytes;
  };
  const Case cases[] = {
      {"HeaderOf19Bytes", Bytes(jfif.begin(), jfif.end() - 1)},
      // The APP0 length points to where fewer than 8 bytes remain.
      {"NextSegmentCut", jfif + Bytes{0xFF, 0xDB, 0x00, 0x43, 'E', 'x', 'i'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TestKit::RecognizerOutcome outcome = recognize(c.bytes);
    EXPECT_TRUE(outcome.dataAccessError);
    EXPECT_FALSE(outcome.claimed());
  }
}

TEST(ContentRecognizerJFIFJPEG, SmallPicturesAreReportedButNotDelivered) {
  // The recognizer applies no limit; the scan refuses files under 128 bytes.
  const Bytes tiny = JpegBytes().soi().jfif().raw(JpegBytes::segmentBytes(0xDA, Bytes{1, 1, 0, 0, 0x3F, 0}))
                         .raw({0x12, 0x34}).eoi().bytes();
  const TestKit::RecognizerOutcome outcome = recognize(tiny);
  EXPECT_EQ(outcome.reportedSizes, std::vector<std::uint64_t>{tiny.size()});
  EXPECT_EQ(outcome.refusedSizes, std::vector<std::uint64_t>{tiny.size()});
  EXPECT_TRUE(outcome.files.empty());
}

TEST(ContentRecognizerJFIFJPEG, TheWalkStopsAtTheLargestAcceptedSize) {
  // A picture chained to one whose end lies past 32 MiB: the walk ends at the
  // bound, and the first picture is reported on its own.
  const Bytes picture = JpegBytes().soi().jfif().picture(400).bytes();
  TestKit::ImageBuilder image = TestKit::ImageBuilder::zeros(34u << 20, 1);
  image.place(0, picture);
  image.place(picture.size(), JpegBytes().soi().jfif().frame().scan(0).bytes());
  image.place(33u << 20, Bytes{0xFF, 0xD9});
  Utils::MemoryDataView view = image.view();
  const TestKit::RecognizerOutcome outcome = TestKit::runRecognizer(&ContentRecognizerJFIFJPEG::create, view);
  EXPECT_EQ(outcome.reportedSizes, std::vector<std::uint64_t>{picture.size()});
}

}  // namespace ContentRecognizerJFIFJPEGTestFile
