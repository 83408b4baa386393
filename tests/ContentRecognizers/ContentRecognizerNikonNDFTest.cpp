// Nikon NDF files end at the first end-of-image marker behind their Exif
// block. The file of the first test is built from a real camera JPEG: "NDF0",
// the Exif block of Nikon.jpg (length included) and its JPEG stream.
#include "ContentRecognizers/ContentRecognizerNikonNDF.h"

#include "BlockIO/MemoryDataView.h"
#include "TestKit/Fixtures.h"
#include "TestKit/ImageBuilder.h"
#include "TestKit/RecognizerRun.h"

#include <gtest/gtest.h>

#include <vector>

namespace ContentRecognizerNikonNDFTestFile {

using namespace ContentRecognition;
using Bytes = std::vector<std::uint8_t>;

namespace {

// "NDF0", the Exif length L, then zeros; FF D9 at each of `markers`.
Bytes ndf(std::uint16_t exifLength, std::size_t size, std::vector<std::size_t> markers) {
  Bytes b(size, 0);
  b[0] = 'N';
  b[1] = 'D';
  b[2] = 'F';
  b[3] = '0';
  b[4] = std::uint8_t(exifLength >> 8);
  b[5] = std::uint8_t(exifLength);
  for (const std::size_t at : markers) {
    b[at] = 0xFF;
    b[at + 1] = 0xD9;
  }
  return b;
}

}  // namespace

TEST(ContentRecognizerNikonNDF, FileFromARealCameraPictureIsFoundWhole) {
  const Bytes jpeg = TestKit::readFileBytes(TestKit::samplePath("Nikon.jpg"));
  // Nikon.jpg: SOI, then the Exif segment of 1450 bytes (length included),
  // then the tables, the scan and EOI.
  ASSERT_EQ(jpeg[3], 0xE1);
  const std::size_t exifEnd = 4 + 1450;
  Bytes file{'N', 'D', 'F', '0'};
  file.insert(file.end(), jpeg.begin() + 4, jpeg.begin() + exifEnd);
  file.insert(file.end(), {0xFF, 0xD8});
  file.insert(file.end(), jpeg.begin() + exifEnd, jpeg.end());

  TestKit::ImageBuilder image(64 * 1024);
  image.place(3072, file);
  Utils::MemoryDataView view = image.view();
  const TestKit::RecognizerOutcome outcome = TestKit::runRecognizer(&ContentRecognizerNikonNDF::create, view, 3072);
  ASSERT_EQ(outcome.files.size(), 1u);
  EXPECT_EQ(outcome.files[0].contentType, "Nikon NDF");
  EXPECT_EQ(outcome.files[0].fileType, FileInf::ftNDF);
  EXPECT_EQ(image.bytesOf(outcome.files[0]), file);
}

TEST(ContentRecognizerNikonNDF, EndsAtTheFirstMarkerBehindTheExifBlock) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::uint64_t size;  // 0: no file
  };
  const Case cases[] = {
      // A marker inside the Exif block (a thumbnail's) is skipped.
      {"MarkerInsideExifSkipped", ndf(600, 4096, {100, 2000, 3000}), 2002},
      {"MarkerRightBehindExif", ndf(600, 4096, {604, 3000}), 606},
      // A length below its own two bytes: the search starts at 4 + L.
      {"LengthZero", ndf(0, 4096, {6}), 8},
      {"LargestLength", ndf(0xFFFF, 0x10100, {0x10000, 0x10003}), 0x10005},
      {"NoMarker", ndf(600, 4096, {}), 0},
      {"MarkerCutByTheDataEnd", [] {
         Bytes b = ndf(600, 4096, {});
         b.back() = 0xFF;
         return b;
       }(),
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Utils::MemoryDataView view(c.bytes);
    const TestKit::RecognizerOutcome outcome = TestKit::runRecognizer(&ContentRecognizerNikonNDF::create, view);
    EXPECT_FALSE(outcome.dataAccessError);
    if (c.size == 0) {
      EXPECT_FALSE(outcome.claimed());
    } else {
      EXPECT_EQ(outcome.reportedSizes, std::vector<std::uint64_t>{c.size});
    }
  }
}

}  // namespace ContentRecognizerNikonNDFTestFile
