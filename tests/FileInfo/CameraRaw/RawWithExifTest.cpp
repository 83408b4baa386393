#include "FileInfo/CameraRaw/FileTypeFujiRAF.h"
#include "FileInfo/CameraRaw/FileTypeMinoltaMRW.h"
#include "FileInfo/CameraRaw/FileTypeNikonNDF.h"
#include "FileInfo/FileIdentification.h"
#include "FileInfo/HandlerTestKit.h"
#include "TestKit/Fixtures.h"
#include "TestKit/TiffBytes.h"

#include <gtest/gtest.h>

namespace RawWithExifTestFile {

using namespace FileInf;
using namespace HandlerTestKit;

namespace {

using Data = std::vector<std::uint8_t>;

Data append(Data a, const Data& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A TIFF structure whose IFD0 names the make (and the picture size).
Data tiffWithMake(bool little, const std::string& make, std::uint32_t width = 0, std::uint32_t height = 0) {
  TestKit::TiffBytes tiff(little);
  if (width != 0)
    tiff.ifd(8, {tiff.longv(0x0100, width), tiff.longv(0x0101, height), tiff.ascii(0x010F, make, 64)});
  else
    tiff.ifd(8, {tiff.ascii(0x010F, make, 64)});
  return tiff.data();
}

// Marker segments of a 32 x 16 three-component picture: SOF0, SOS, a scan, EOI.
Data frameAndScan(std::uint16_t width = 32, std::uint16_t height = 16) {
  Bytes b;
  b.raw(0, {0xFF, 0xC0, 0x00, 0x11, 0x08}).be16(5, height).be16(7, width);
  b.raw(9, {0x03, 0x01, 0x22, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01});
  b.raw(19, {0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3F, 0x00, 0x12, 0x34, 0xFF, 0xD9});
  return b.vec();
}

// A JPEG, with an Exif APP1 segment when `exif` is not empty.
Data jpeg(const Data& exif, std::uint16_t width = 32, std::uint16_t height = 16) {
  Data out = {0xFF, 0xD8};
  if (!exif.empty()) {
    Bytes app1;
    app1.raw(0, {0xFF, 0xE1}).be16(2, static_cast<std::uint16_t>(8 + exif.size())).text(4, "Exif").resize(10);
    out = append(append(out, app1.vec()), exif);
  }
  return append(out, frameAndScan(width, height));
}

// A MRW head of `size` bytes with a TIFF structure at `tiffAt`.
Data mrw(std::size_t tiffAt, const Data& tiff, std::size_t size = 512) {
  Bytes b;
  b.raw(0, {0x00, 'M', 'R', 'M'}).resize(size);
  for (std::size_t i = 0; i < tiff.size(); ++i) b.u8(tiffAt + i, tiff[i]);
  return b.resize(std::max(size, tiffAt + tiff.size())).vec();
}

struct RafRecord {
  std::uint16_t tag;
  Data data;
};

// Header, the raw-data header at 100, the JPEG behind it.
Data raf(const std::vector<RafRecord>& records, const Data& preview, std::uint32_t count = ~0u) {
  Bytes b;
  b.text(0, "FUJIFILMCCD-RAW 0201FF383501").be32(92, 100);
  b.be32(100, count == ~0u ? static_cast<std::uint32_t>(records.size()) : count);
  std::size_t pos = 104;
  for (const RafRecord& r : records) {
    b.be16(pos, r.tag).be16(pos + 2, static_cast<std::uint16_t>(r.data.size()));
    for (std::size_t i = 0; i < r.data.size(); ++i) b.u8(pos + 4 + i, r.data[i]);
    pos += 4 + r.data.size();
  }
  b.be32(84, static_cast<std::uint32_t>(pos));
  return append(b.resize(pos).vec(), preview);
}

RafRecord pictureSize(std::uint16_t height, std::uint16_t width) { return {0x121, Bytes().be16(0, height).be16(2, width).vec()}; }

// "NDF\0", the Exif block's length, "Exif", the TIFF at 12, then the marker stream.
Data ndf(const Data& tiff, const Data& stream) {
  Bytes b;
  b.text(0, "NDF").u8(3, 0).be16(4, static_cast<std::uint16_t>(8 + tiff.size())).text(6, "Exif").resize(12);
  return append(append(b.vec(), tiff), stream);
}

std::string analyzed(FileTypeHandlerCreate create, const Data& file) {
  const Analysis a = analyzeBytes(create, file);
  if (a.outcome == Outcome::rejected) return "<rejected>";
  if (a.outcome == Outcome::dataAccessError) return "<data access error>";
  return present(a.info);
}

}  // namespace

// The real files through identification. The camera values come from their
// Exif blocks; the RAF's picture size from its raw-data header, which the
// smaller Exif preview size does not replace.
TEST(RawWithExifTest, RealFilesThroughIdentification) {
  const std::pair<const char*, const char*> files[] = {
      {"Minolta.mrw",
       "FileType=MRW; FileSize=2596; ByteOrder=MSB; DeviceBrand=Konica Minolta Camera, Inc.; DeviceModel=DiMAGE A2; "
       "TimeStamp=2004:11:18 23:14:58; Width=3264; Height=2448; ISOSpeedRatings=64; ExposureTime=1/5; FNumber=2.8"},
      {"FujiFilm.raf",
       "FileType=RAF; FileSize=38452; ByteOrder=LSB; DeviceBrand=FUJIFILM; DeviceModel=FinePix S5Pro; "
       "TimeStamp=2007:05:22 13:58:30; Width=4288; Height=1440; ISOSpeedRatings=100; ExposureTime=10/2500; "
       "FNumber=8.0"},
  };
  for (const auto& [name, elements] : files) {
    SCOPED_TRACE(name);
    const auto bytes = TestKit::readFileBytes(TestKit::samplePath(name));
    EXPECT_EQ(present(*getFileInformation(bytes.data(), bytes.size())), elements);
  }
}

TEST(RawWithExifTest, MinoltaSearchesTheHead) {
  const Data tiff = tiffWithMake(false, "Minolta");
  const std::string accepted = "FileType=MRW; ByteOrder=MSB; DeviceBrand=Minolta";
  const struct {
    const char* name;
    Data file;
    std::string elements;
  } cases[] = {
      {"At32", mrw(32, tiff), accepted},
      {"At507", mrw(507, tiff), accepted},
      {"At508", mrw(508, tiff), "<rejected>"},
      {"At31", mrw(31, tiff), "<rejected>"},
      {"LittleEndianNotSearched", mrw(64, tiffWithMake(true, "Minolta")), "<rejected>"},
      {"TiffDoesNotParse", mrw(64, Data{0x4D, 0x4D, 0x00, 0x2A, 0xFF, 0xFF, 0xFF, 0xF0}), "<rejected>"},
      {"HeadCut", Bytes(mrw(64, tiff)).resize(511).vec(), "<data access error>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(analyzed(&FileTypeMinoltaMRW::create, c.file), c.elements);
  }
}

TEST(RawWithExifTest, FujiRecordsAndPreview) {
  const Data exifPreview = jpeg(tiffWithMake(true, "FUJIFILM"));
  const struct {
    const char* name;
    Data file;
    std::string elements;
  } cases[] = {
      {"PreviewWithExif", raf({pictureSize(1440, 4288)}, exifPreview),
       "FileType=RAF; ByteOrder=LSB; DeviceBrand=FUJIFILM; Width=4288; Height=1440"},
      {"PreviewWithoutExif", raf({{0x100, Data(6)}, pictureSize(1440, 4288)}, jpeg({})),
       "FileType=RAF; Width=4288; Height=1440"},
      {"SecondSizeRecordWins", raf({pictureSize(10, 20), pictureSize(1440, 4288)}, jpeg({})),
       "FileType=RAF; Width=4288; Height=1440"},
      {"FiveHundredTwelveRecords", raf(std::vector<RafRecord>(512, {0x130, {}}), jpeg({})), "FileType=RAF"},
      {"FiveHundredThirteenRecords", raf(std::vector<RafRecord>(513, {0x130, {}}), jpeg({})), "<rejected>"},
      {"PreviewNotAJpeg", raf({pictureSize(1440, 4288)}, Data{0x00, 0x01, 0x02, 0x03}), "<rejected>"},
      {"RecordsPastData", raf({pictureSize(1440, 4288)}, jpeg({}), 3), "<data access error>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(analyzed(&FileTypeFujiRAF::create, c.file), c.elements);
  }
}

TEST(RawWithExifTest, NikonExifAndStream) {
  const struct {
    const char* name;
    Data file;
    std::string elements;
  } cases[] = {
      // No byte order, whatever the TIFF's; the stream's size replaces Exif's.
      {"Accepted", ndf(tiffWithMake(true, "NIKON"), frameAndScan(640, 480)),
       "FileType=NDF; DeviceBrand=NIKON; Width=640; Height=480; BitsPerPixel=24"},
      {"ZeroWidthKeepsExif", ndf(tiffWithMake(false, "NIKON", 3008, 2000), frameAndScan(0, 480)),
       "FileType=NDF; DeviceBrand=NIKON; Width=3008; Height=480; BitsPerPixel=24"},
      // The stream continues a JPEG: a start-of-image marker there is unexpected.
      {"StreamStartsWithSOI", ndf(tiffWithMake(true, "NIKON"), jpeg({})), "<rejected>"},
      {"NoExifMark", Bytes(ndf(tiffWithMake(true, "NIKON"), frameAndScan())).text(6, "Exim").vec(), "<rejected>"},
      {"TiffDoesNotParse", ndf(Data{'I', 'I', 0x2A, 0x00, 0xF0, 0xFF, 0xFF, 0xFF}, frameAndScan()), "<rejected>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(analyzed(&FileTypeNikonNDF::create, c.file), c.elements);
  }
  // Identification offers "NDF" files to this handler.
  const Data file = ndf(tiffWithMake(true, "NIKON"), frameAndScan(640, 480));
  EXPECT_EQ(getFileInformation(file.data(), file.size())->fileType(), ftNDF);
}

}  // namespace RawWithExifTestFile
