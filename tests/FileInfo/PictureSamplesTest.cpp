// Identification of real camera files, checked against the values an
// independent reader found in them (tests/fixtures/pictures/expected.tsv,
// made by tools/fixtures/picture_expectations.py).

#include "FileInfo/FileIdentification.h"
#include "FileInfo/FileInformation.h"
#include "FileInfo/Jpeg/JPEGParser.h"
#include "FileInfo/Tiff/TiffIFD.h"
#include "FileInfo/Tiff/TiffParser.h"
#include "FileInfo/Tiff/TiffTag.h"
#include "FileInfo/Tiff/TiffTagReaders.h"

#include "BlockIO/MemoryDataView.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace PictureSamplesTestFile {

using namespace FileInf;

namespace {

using Expected = std::map<std::string, std::map<std::string, std::string>>;

Expected loadExpected() {
  Expected expected;
  std::ifstream in(TestKit::fixturePath("pictures/expected.tsv"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string sample, element, value;
    std::getline(fields, sample, '\t');
    std::getline(fields, element, '\t');
    std::getline(fields, value);
    expected[sample][element] = value;
  }
  return expected;
}

// The GPS IFD of a file's Exif structure (a JPEG's APP1 block or the TIFF itself).
struct GpsReader {
  explicit GpsReader(const std::vector<std::uint8_t>& bytes) : view(bytes) {
    std::uint64_t start = 0;
    if (bytes.size() > 2 && bytes[0] == 0xFF) {
      JPEGParser jpeg(view, 0, ~std::uint64_t{0});
      EXPECT_TRUE(succeeded(jpeg.parse(7)));
      start = jpeg.exifOffset() + 10;
    }
    tiff = std::make_unique<TiffParser>(view, start);
    if (failed(tiff->parse())) return;
    if (const TiffTag* pointer = tiff->tiff()->findTag(34853, false))
      if (pointer->ifdcount() > 0) gps = pointer->ifd(0);
  }
  std::string text(std::uint16_t tag) {
    std::string out;
    return gps && readTagString(gps->findTag(tag, false), *tiff, 64, out) ? out : "<none>";
  }
  // Degrees, minutes and seconds as three rationals.
  double degrees(std::uint16_t tag) {
    const TiffTag* t = gps ? gps->findTag(tag, false) : nullptr;
    if (!t || t->count() != 3) return -1;
    double value = 0;
    for (int i = 0; i < 3; ++i) {
      std::uint32_t raw[2];
      std::memcpy(raw, t->rawdata(*tiff, 8 * i, 8), 8);
      value += double(t->tohost(raw[0])) / t->tohost(raw[1]) / std::pow(60.0, i);
    }
    return value;
  }
  Utils::MemoryDataView view;
  std::unique_ptr<TiffParser> tiff;
  const TiffIFD* gps = nullptr;
};

}  // namespace

TEST(PictureSamplesTest, MatchTheIndependentReader) {
  const Expected expected = loadExpected();
  ASSERT_GE(expected.size(), 30u);
  for (const auto& [sample, values] : expected) {
    SCOPED_TRACE(sample);
    const auto bytes = TestKit::readFileBytes(TestKit::samplePath(sample));
    const auto info = getFileInformation(bytes.data(), bytes.size());
    GpsReader gps(bytes);
    for (const auto& [element, value] : values) {
      SCOPED_TRACE(element);
      if (element == "FileType") {
        EXPECT_EQ(fileTypeName(info->fileType()), value);
      } else if (element == "FNumber") {
        ASSERT_TRUE(info->hasElement(fieFNumber));
        EXPECT_NEAR(info->fNumber(), std::stod(value), 0.005);
      } else if (element == "ExposureTime") {
        ASSERT_TRUE(info->hasElement(fieExposureTime));
        const Rational t = info->exposureTime();
        EXPECT_NEAR(double(t.numerator) / double(t.denominator), std::stod(value), 1e-6 * std::stod(value));
      } else if (element == "GPSLatitude" || element == "GPSLongitude") {
        EXPECT_NEAR(gps.degrees(element == "GPSLatitude" ? 2 : 4), std::stod(value), 1e-9);
      } else if (element.rfind("GPS", 0) == 0) {
        const std::uint16_t tag = element == "GPSLatitudeRef" ? 1 : element == "GPSLongitudeRef" ? 3 : 18;
        EXPECT_EQ(gps.text(tag), value);
      } else {
        const EFileInfoElement e = FileInformation::elementFromName(element);
        ASSERT_NE(e, fieNone);
        EXPECT_EQ(info->elementValueText(e), value);
      }
    }
  }
}

TEST(PictureSamplesTest, TiffBasedFilesEndWhereTheirStructureSays) {
  // Where each structure ends, read off the files by hand:
  struct Case {
    const char* sample;
    std::uint64_t end;
  };
  const Case cases[] = {
      {"ExifTool.tif", 4864},      // the last strip ends the file
      {"GeoTiff.tif", 2660},
      {"DNG.dng", 13662},
      {"CanonRaw.cr2", 8706},      // the preview strip (8680 + 26); a foreign test text follows
      {"Nikon.nef", 6188},
      {"Panasonic.rw2", 11743266},  // raw data at its offset + 3724 x 2754 pixels of 16 bytes per 14: the
                                    // camera's full file, of which the sample keeps the header
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sample);
    const auto bytes = TestKit::readFileBytes(TestKit::samplePath(c.sample));
    const auto info = getFileInformation(bytes.data(), bytes.size());
    ASSERT_TRUE(info->hasElement(fieEstimatedFileSize));
    EXPECT_EQ(info->estimatedFileSize(), c.end);
    EXPECT_EQ(info->fileSize(), bytes.size());
  }
}

TEST(PictureSamplesTest, JpegTrailersAndFurtherPicturesLieBeyondTheWalk) {
  struct Case {
    const char* sample;
    const char* type;
    std::uint64_t end;
  };
  const Case cases[] = {
      {"ExifTool.jpg", "MPO", 22193},       // the second MPF picture follows after filler
      {"AFCP.jpg", "GenericJPEG", 251},     // a trailer after the EOI
      {"PhotoMechanic.jpg", "GenericJPEG", 3342},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sample);
    const auto bytes = TestKit::readFileBytes(TestKit::samplePath(c.sample));
    ASSERT_GT(bytes.size(), c.end);
    const auto info = getFileInformation(bytes.data(), bytes.size());
    EXPECT_STREQ(fileTypeName(info->fileType()), c.type);
    EXPECT_EQ(info->estimatedFileSize(), c.end);
    EXPECT_EQ(bytes[c.end - 2], 0xFF);
    EXPECT_EQ(bytes[c.end - 1], 0xD9);
  }
}

}  // namespace PictureSamplesTestFile
