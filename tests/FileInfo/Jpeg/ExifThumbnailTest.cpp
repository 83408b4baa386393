// The Exif thumbnail the content pass keeps for the strip: found where a
// camera puts it (a JPEG's APP1 segment, a TIFF raw's second directory),
// never outside the bytes given, and nothing for damaged or cut files.

#include "FileInfo/Jpeg/ExifThumbnail.h"

#include "TestKit/Damage.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ExifThumbnailTestFile {

namespace {

using Bytes = std::vector<std::uint8_t>;
using FileInf::findExifThumbnail;

Bytes fixture(const char* name) { return TestKit::readFileBytes(TestKit::fixturePath(std::string("exif-thumbnail/") + name)); }

// A little-endian TIFF: an empty IFD0 leading to IFD1, which points at
// `thumbnail` placed right after it.
Bytes tiffWithThumbnail(const Bytes& thumbnail, std::uint16_t offsetType = 4) {
  Bytes t = {'I', 'I', 42, 0, 8, 0, 0, 0,  // header, IFD0 at 8
             0, 0, 14, 0, 0, 0};            // IFD0: no entries, IFD1 at 14
  auto u16 = [&](std::uint32_t v) { t.push_back(v & 0xFF); t.push_back((v >> 8) & 0xFF); };
  auto u32 = [&](std::uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
  const std::uint32_t data = 14 + 2 + 2 * 12 + 4;
  u16(2);
  u16(0x0201); u16(offsetType); u32(1); u32(data);
  u16(0x0202); u16(4); u32(1); u32(static_cast<std::uint32_t>(thumbnail.size()));
  u32(0);
  t.insert(t.end(), thumbnail.begin(), thumbnail.end());
  return t;
}

TEST(ExifThumbnailTest, FoundWhereCamerasPutIt) {
  const Bytes thumbnail = fixture("thumb.jpg");
  const Bytes photo = fixture("photo.jpg");
  const Bytes tiff = tiffWithThumbnail(thumbnail);
  // An offset stored as a SHORT, as some writers do.
  const Bytes tiffShort = tiffWithThumbnail(thumbnail, 3);
  for (const Bytes* file : {&photo, &tiff, &tiffShort}) {
    const auto place = findExifThumbnail(*file);
    ASSERT_TRUE(place.has_value());
    ASSERT_EQ(place->length, thumbnail.size());
    EXPECT_TRUE(std::equal(thumbnail.begin(), thumbnail.end(), file->begin() + static_cast<std::ptrdiff_t>(place->offset)));
  }
  // The offset as exiftool gives it for the photo.
  EXPECT_EQ(findExifThumbnail(photo)->offset, 202u);
}

TEST(ExifThumbnailTest, NothingWhereThereIsNone) {
  const Bytes thumbnail = fixture("thumb.jpg");
  const Bytes photo = fixture("photo.jpg");
  struct Case {
    const char* name;
    Bytes bytes;
    std::uint32_t maxLength = 64 * 1024;
  };
  Bytes notJpeg = tiffWithThumbnail(thumbnail);
  notJpeg[14 + 2 + 24 + 4] = 0;  // the thumbnail's first byte
  Bytes selfLinked = tiffWithThumbnail(thumbnail);
  selfLinked[10] = 8;  // IFD0's next is IFD0
  const Case cases[] = {
      {"AThumbnailWithoutOne", thumbnail},
      {"ASampleWithItsThumbnailRemoved", TestKit::readFileBytes(TestKit::samplePath("Canon.jpg"))},
      {"ThePhotoCutInsideTheThumbnail", TestKit::cutAt(photo, 202 + 100)},
      {"AThumbnailAboveTheCap", photo, 400},
      {"APointerToNoJpeg", notJpeg},
      {"ADirectoryLinkedToItself", selfLinked},
      {"Nothing", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(findExifThumbnail(c.bytes, c.maxLength).has_value());
  }
}

// Every cut and every changed byte of the header: an answer, when there is
// one, lies inside the bytes and starts as a JPEG does.
TEST(ExifThumbnailTest, DamagedFilesNeverPointOutside) {
  const Bytes thumbnail = fixture("thumb.jpg");
  for (const Bytes& file : {fixture("photo.jpg"), tiffWithThumbnail(thumbnail),
                            TestKit::readFileBytes(TestKit::samplePath("CanonRaw.cr2"))}) {
    auto check = [](const Bytes& bytes) {
      const auto place = findExifThumbnail(bytes);
      if (!place) return;
      ASSERT_LE(place->offset + place->length, bytes.size());
      EXPECT_EQ(bytes[place->offset], 0xFF);
      EXPECT_EQ(bytes[place->offset + 1], 0xD8);
    };
    for (const std::size_t cut : TestKit::cutOffsets(file.size(), {0, 1, 2, 4, 12, 20, 202}, 16)) check(TestKit::cutAt(file, cut));
    TestKit::forEachByteChanged(file, 0, 240, {0x01, 0x80, 0xFF}, check);
  }
}

}  // namespace

}  // namespace ExifThumbnailTestFile
