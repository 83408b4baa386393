#include "FileInfo/Jpeg/FileTypeJPEG.h"

#include "BlockIO/MemoryDataView.h"
#include "FileInfo/FileIdentification.h"
#include "FileInfo/FileInformation.h"
#include "TestKit/ByteConcat.h"
#include "TestKit/GeneratedDataView.h"
#include "TestKit/TiffBytes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace FileTypeJPEGTestFile {

using namespace FileInf;
using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes segment(std::uint8_t code, const Bytes& payload) {
  const auto length = static_cast<std::uint16_t>(payload.size() + 2);
  return Bytes{0xFF, code, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)} + payload;
}
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

const Bytes SOI{0xFF, 0xD8};
const Bytes EOI{0xFF, 0xD9};
const Bytes JFIF = segment(0xE0, text(std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14)));
Bytes frame(std::uint16_t height) {
  return segment(0xC0, {8, static_cast<std::uint8_t>(height >> 8), static_cast<std::uint8_t>(height), 0, 64, 1, 1, 0x11, 0});
}
const Bytes SCAN = segment(0xDA, {1, 1, 0, 0, 0x3F, 0}) + Bytes{0x12, 0x34, 0xFF, 0x00};

Bytes exifSegment(bool validHeader) {
  TestKit::TiffBytes t(false, 8, validHeader ? nullptr : "MM\0+");
  t.ifd(8, {t.ascii(271, "Camera Maker", 100), t.ascii(272, "Model 1", 140)});
  return segment(0xE1, text(std::string("Exif\0\0", 6)) + t.data());
}
Bytes mpfSegment(std::uint32_t images) {
  TestKit::TiffBytes t(true);
  t.ifd(8, {t.bytesv(0xB000, 7, {'0', '1', '0', '0'}), t.longv(0xB001, images)});
  return segment(0xE2, text(std::string("MPF\0", 4)) + t.data());
}

struct Result {
  bool accepted;
  FileInformation info;
};

Result analyze(const Bytes& bytes) {
  Utils::MemoryDataView view(bytes);
  Result r;
  r.info.clear();
  FileTypeJPEG handler(view, bytes.size(), r.info);
  r.accepted = handler.analyze();
  return r;
}

}  // namespace

TEST(FileTypeJPEGTest, KindsOfJpeg) {
  struct Case {
    const char* name;
    Bytes bytes;
    const char* type;
    const char* make;  // "" when absent
  };
  const Case cases[] = {
      {"Jfif", SOI + JFIF + frame(48) + SCAN + EOI, "JFIFJPEG", ""},
      {"JfifAndExif", SOI + JFIF + exifSegment(true) + frame(48) + SCAN + EOI, "ExifJPEG", "Camera Maker"},
      {"DamagedExifWithJfif", SOI + JFIF + exifSegment(false) + EOI, "JFIFJPEG", ""},
      {"DamagedExifAlone", SOI + exifSegment(false) + EOI, "GenericJPEG", ""},
      {"MpfOfTwo", SOI + exifSegment(true) + mpfSegment(2) + EOI, "MPO", "Camera Maker"},
      {"MpfOfOne", SOI + exifSegment(true) + mpfSegment(1) + EOI, "ExifJPEG", "Camera Maker"},
      {"MpfOfOneJfif", SOI + JFIF + mpfSegment(1) + EOI, "JFIFJPEG", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = analyze(c.bytes);
    ASSERT_TRUE(r.accepted);
    EXPECT_STREQ(fileTypeName(r.info.fileType()), c.type);
    EXPECT_EQ(r.info.elementValueText(fieByteOrder), "MSB");
    EXPECT_EQ(r.info.estimatedFileSize(), c.bytes.size());
    EXPECT_EQ(r.info.elementValueText(fieDeviceBrand), c.make);
  }
}

TEST(FileTypeJPEGTest, PictureSizeAndCutFiles) {
  const Result whole = analyze(SOI + frame(48) + SCAN + EOI);
  EXPECT_EQ(whole.info.elementValueText(fieResolution), "64x48");
  EXPECT_EQ(whole.info.bitsPerPixel(), 8u);

  const Result noHeight = analyze(SOI + frame(0) + SCAN + EOI);
  EXPECT_EQ(noHeight.info.width(), 64u);
  EXPECT_FALSE(noHeight.info.hasElement(fieHeight));
  EXPECT_FALSE(noHeight.info.hasElement(fieResolution));

  // Cut inside the scan: still a JPEG, with no end known.
  const Result cut = analyze(SOI + JFIF + frame(48) + SCAN);
  ASSERT_TRUE(cut.accepted);
  EXPECT_STREQ(fileTypeName(cut.info.fileType()), "JFIFJPEG");
  EXPECT_TRUE(cut.info.hasElement(fieEstimatedFileSize));
  EXPECT_EQ(cut.info.estimatedFileSize(), 0u);

  // No marker after the SOI: a generic JPEG of unknown size.
  const Result bare = analyze(Bytes{0xFF, 0xD8, 0x00, 0x11, 0x22});
  ASSERT_TRUE(bare.accepted);
  EXPECT_STREQ(fileTypeName(bare.info.fileType()), "GenericJPEG");
  EXPECT_EQ(bare.info.estimatedFileSize(), 0u);
  EXPECT_FALSE(bare.info.hasElement(fieWidth));

  EXPECT_FALSE(analyze(SOI + segment(0xCC, {0, 0}) + EOI).accepted);  // DAC
}

TEST(FileTypeJPEGTest, IdentificationTakesJpegsAfterTiff) {
  const Bytes jpeg = SOI + JFIF + frame(48) + SCAN + EOI;
  const auto info = getFileInformation(jpeg.data(), jpeg.size());
  EXPECT_EQ(info->fileType(), ftJFIFJPEG);
  EXPECT_EQ(info->fileSize(), jpeg.size());
  EXPECT_EQ(info->category(), fcImage);
}

TEST(FileTypeJPEGTest, WorkFilesOfFourGiBAndMore) {
  // SOI, then APP3 segments of 65537 bytes each until past 4 GiB, then EOI.
  constexpr std::uint64_t step = 65537;
  constexpr std::uint64_t segments = 65537;
  constexpr std::uint64_t eoiAt = 2 + segments * step;
  static_assert(eoiAt > (std::uint64_t{1} << 32));
  TestKit::GeneratedDataView view(eoiAt + 2, [](std::uint64_t x) -> std::uint8_t {
    if (x < 2) return x == 0 ? 0xFF : 0xD8;
    const std::uint64_t k = (x - 2) / step, r = (x - 2) % step;
    static constexpr std::uint8_t head[] = {0xFF, 0xE3, 0xFF, 0xFF};
    if (k < segments) return r < 4 ? head[r] : 0;
    return r == 0 ? 0xFF : 0xD9;
  });
  FileInformation info;
  info.clear();
  FileTypeJPEG handler(view, eoiAt + 2, info);
  ASSERT_TRUE(handler.analyze());
  EXPECT_EQ(info.estimatedFileSize(), eoiAt + 2);
}

}  // namespace FileTypeJPEGTestFile
