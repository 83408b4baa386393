#include "FileInfo/Tiff/ExifReader.h"

#include "BlockIO/MemoryDataView.h"
#include "FileInfo/FileInformation.h"
#include "FileInfo/Tiff/TiffParser.h"
#include "TestKit/TiffBytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace ExifReaderTestFile {

using namespace FileInf;
using TestKit::TiffBytes;
using TestKit::TiffEntry;

namespace {

// IFD0 at 8 (its entries plus an Exif pointer when exif is given), the Exif
// IFD at 400, IFD1 at 800 when given, values from 1200 on.
struct ExifFile {
  explicit ExifFile(bool little = true) : b(little) {}

  FileInformation read(EFileType type = ftTIFF) {
    std::vector<TiffEntry> first = ifd0;
    if (!exif.empty()) first.push_back(b.longv(34665, 400));
    if (!subIFD.empty()) first.push_back(b.longv(330, 600));
    b.ifd(8, first, ifd1.empty() ? 0 : 800);
    if (!exif.empty()) b.ifd(400, exif);
    if (!subIFD.empty()) b.ifd(600, subIFD);
    if (!ifd1.empty()) b.ifd(800, ifd1);
    b.resize(std::max<std::size_t>(b.size(), 2000));
    Utils::MemoryDataView view(b.data());
    TiffParser parser(view, 0);
    EXPECT_NE(parser.parse(), ParseResult::NotMine);
    FileInformation info;
    info.clear();
    info.setFileType(type);
    readExifInformation(parser, info);
    return info;
  }
  // A value area that grows as entries need it.
  std::uint32_t slot() {
    const std::uint32_t at = next;
    next += 64;
    return at;
  }

  TiffBytes b;
  std::vector<TiffEntry> ifd0, exif, subIFD, ifd1;
  std::uint32_t next = 1200;
};

}  // namespace

TEST(ExifReaderTest, LargestPictureWins) {
  ExifFile thumbFirst;
  thumbFirst.ifd0 = {thumbFirst.b.shorts(256, {160}), thumbFirst.b.shorts(257, {120})};
  thumbFirst.subIFD = {thumbFirst.b.shorts(256, {640}), thumbFirst.b.shorts(257, {480})};
  FileInformation a = thumbFirst.read();
  EXPECT_EQ(a.elementValueText(fieResolution), "640x480");

  ExifFile mainFirst;
  mainFirst.ifd0 = {mainFirst.b.longv(256, 640), mainFirst.b.longv(257, 480)};
  mainFirst.ifd1 = {mainFirst.b.shorts(256, {160}), mainFirst.b.shorts(257, {120})};
  EXPECT_EQ(mainFirst.read().elementValueText(fieResolution), "640x480");

  // Sensor size tags count for Panasonic raws only.
  for (EFileType type : {ftRW2, ftTIFF}) {
    ExifFile raw;
    raw.ifd0 = {raw.b.shorts(2, {3724}), raw.b.shorts(3, {2754}), raw.b.shorts(256, {8}), raw.b.shorts(257, {8})};
    EXPECT_EQ(raw.read(type).elementValueText(fieResolution), type == ftRW2 ? "3724x2754" : "8x8");
  }
}

TEST(ExifReaderTest, TimeStampPrecedence) {
  ExifFile both;
  both.ifd0 = {both.b.ascii(306, "2001:01:01 00:00:00", both.slot())};
  both.exif = {both.b.ascii(36867, "2002:02:02 00:00:00", both.slot())};
  EXPECT_EQ(both.read().timeStamp(), "2001:01:01 00:00:00");

  ExifFile exifOnly;
  exifOnly.ifd0 = {exifOnly.b.shorts(0x100, {1})};
  exifOnly.exif = {exifOnly.b.ascii(36868, "2003:03:03 00:00:00", exifOnly.slot()),
                   exifOnly.b.ascii(36867, "2002:02:02 00:00:00", exifOnly.slot())};
  EXPECT_EQ(exifOnly.read().timeStamp(), "2002:02:02 00:00:00");
}

TEST(ExifReaderTest, ExposureValues) {
  struct Case {
    const char* name;
    std::uint16_t tag;
    std::uint32_t n, d;
    const char* fNumber;   // element text, "" when absent
    const char* exposure;  // element text, "" when absent
  };
  const Case cases[] = {
      {"FNumber", 33437, 28, 10, "2.8", ""},
      {"FNumberOverZero", 33437, 28, 0, "", ""},
      {"ApertureValue", 37378, 3, 1, "2.8", ""},
      {"ExposureTime", 33434, 1, 250, "", "1/250"},
      {"ExposureTimeOverZero", 33434, 10, 0, "", "10/0"},
      {"ShutterSpeedValue", 37377, 6, 1, "", "1/64"},
      {"ShutterSpeedZero", 37377, 0, 1, "", ""},
      // A negative SRATIONAL read as unsigned: a power beyond any 32-bit denominator.
      {"ShutterSpeedHuge", 37377, 0xFFFFFFFE, 1, "", "1/4294967295"},
      {"ApertureHuge", 37378, 0xFFFFFFFE, 1, "340282346638528859811704183484516925440.0", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExifFile f;
    f.ifd0 = {f.b.shorts(0x100, {1})};
    f.exif = {f.b.rational(c.tag, c.n, c.d, f.slot())};
    const FileInformation info = f.read();
    EXPECT_EQ(info.elementValueText(fieFNumber), c.fNumber);
    EXPECT_EQ(info.elementValueText(fieExposureTime), c.exposure);
  }

  // A present but unusable FNumber keeps ApertureValue from being read.
  ExifFile both;
  both.ifd0 = {both.b.shorts(0x100, {1})};
  both.exif = {both.b.rational(33437, 28, 0, both.slot()), both.b.rational(37378, 3, 1, both.slot())};
  EXPECT_FALSE(both.read().hasElement(fieFNumber));

  // The first IFD that has an ISO keeps it.
  ExifFile iso;
  iso.ifd0 = {iso.b.shorts(34855, {200})};
  iso.exif = {iso.b.shorts(34855, {800})};
  EXPECT_EQ(iso.read().isoSpeedRatings(), 200u);
}

TEST(ExifReaderTest, MakeAndModelSources) {
  // A maker-note IFD only fills a missing Make; IFD1 replaces IFD0's.
  ExifFile f;
  f.ifd0 = {f.b.ascii(271, "  Maker\t ", f.slot()), f.b.ascii(272, "Model", f.slot())};
  f.ifd1 = {f.b.ascii(271, "Second", f.slot())};
  EXPECT_EQ(f.read().deviceBrand(), "Second");
  EXPECT_EQ(f.read().deviceModel(), "Model");

  ExifFile trimmed;
  trimmed.ifd0 = {trimmed.b.ascii(271, "NIKON  ", trimmed.slot())};
  EXPECT_EQ(trimmed.read().deviceBrand(), "NIKON");

  ExifFile fromExif;
  fromExif.ifd0 = {fromExif.b.shorts(0x100, {1})};
  fromExif.exif = {fromExif.b.ascii(271, "ExifMaker", fromExif.slot()), fromExif.b.at(272, 7, 6, fromExif.slot())};
  const FileInformation info = fromExif.read();
  EXPECT_EQ(info.deviceBrand(), "ExifMaker");
  EXPECT_FALSE(info.hasElement(fieDeviceModel));  // not ASCII outside a top IFD
}

TEST(ExifReaderTest, UnreadableNumbersLeaveOnlyTheirElement) {
  // Count-0 numbers cannot be read; the rest of the record is still filled.
  ExifFile f;
  f.ifd0 = {f.b.ascii(271, "Maker", f.slot()), f.b.at(256, 4, 0, 0), f.b.at(257, 4, 0, 0)};
  f.exif = {f.b.at(34855, 3, 0, 0), f.b.at(33437, 5, 0, 0), f.b.rational(33434, 1, 100, f.slot())};
  FileInformation info;
  EXPECT_NO_THROW(info = f.read());
  EXPECT_EQ(info.deviceBrand(), "Maker");
  EXPECT_FALSE(info.hasElement(fieWidth));
  EXPECT_FALSE(info.hasElement(fieISOSpeedRatings));
  EXPECT_FALSE(info.hasElement(fieFNumber));
  EXPECT_EQ(info.elementValueText(fieExposureTime), "1/100");
}

}  // namespace ExifReaderTestFile
