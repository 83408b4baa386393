#include "FileInfo/Tiff/FileTypeTIFF.h"

#include "BlockIO/MemoryDataView.h"
#include "FileInfo/FileIdentification.h"
#include "FileInfo/FileInformation.h"
#include "TestKit/TiffBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace FileTypeTIFFTestFile {

using namespace FileInf;
using TestKit::TiffBytes;

namespace {

struct Result {
  bool accepted;
  FileInformation info;
};

Result analyze(const std::vector<std::uint8_t>& bytes) {
  Utils::MemoryDataView view(bytes);
  Result r;
  r.info.clear();
  FileTypeTIFF handler(view, bytes.size(), r.info);
  r.accepted = handler.analyze();
  return r;
}

}  // namespace

TEST(FileTypeTIFFTest, AcceptsAndFills) {
  struct Case {
    const char* name;
    const char* header;  // null: standard
    bool little;
    const char* type;
    const char* order;
  };
  const Case cases[] = {
      {"ScannerTiff", nullptr, true, "TIFF", "LSB"},
      {"BigEndianTiff", nullptr, false, "TIFF", "MSB"},
      {"OlympusRaw", "IIRO", true, "ORF", "LSB"},
      {"OlympusRawBigEndian", "MMOR", false, "ORF", "MSB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TiffBytes b(c.little, 8, c.header);
    b.ifd(8, {b.shorts(256, {20}), b.shorts(257, {10}), b.longv(273, 200), b.longv(279, 200),
              b.ascii(306, "2020:02:02 10:00:00", 150)});
    b.resize(400);
    const Result r = analyze(b.data());
    ASSERT_TRUE(r.accepted);
    EXPECT_STREQ(fileTypeName(r.info.fileType()), c.type);
    EXPECT_EQ(r.info.elementValueText(fieByteOrder), c.order);
    EXPECT_EQ(r.info.timeStamp(), "2020:02:02 10:00:00");
    EXPECT_EQ(r.info.elementValueText(fieResolution), "20x10");
    if (!c.header) { EXPECT_EQ(r.info.estimatedFileSize(), 400u); }  // the strip's end
    EXPECT_FALSE(r.info.hasElement(fieFileSize));
  }
}

TEST(FileTypeTIFFTest, RejectsWhatItCannotMeasure) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  TiffBytes noIFD(true);
  noIFD.resize(64);  // entry count 0 at 8
  TiffBytes badSignature(true, 8, "II*\1");
  badSignature.ifd(8, {badSignature.shorts(256, {1})});
  TiffBytes rw2WithoutRawTags(true, 8, "IIU\0");
  rw2WithoutRawTags.ifd(8, {rw2WithoutRawTags.bytesv(1, 7, {'0', '3', '1', '0'}), rw2WithoutRawTags.shorts(2, {100})});
  const Case cases[] = {
      {"NoValidIFD", noIFD.data()},
      {"NotATiffSignature", badSignature.data()},
      {"PanasonicV3WithoutRawOffset", rw2WithoutRawTags.data()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(analyze(c.bytes).accepted);
    // Identification goes on past the TIFF record.
    const auto info = getFileInformation(c.bytes.data(), c.bytes.size());
    EXPECT_FALSE(info->fileType() >= ftTIFF && info->fileType() <= ftLeicaPanasonicRAW);
  }
}

}  // namespace FileTypeTIFFTestFile
