// Photoshop documents measured from their sections and image data: row
// lengths for run-length coded data, dimensions for raw data; Sinar CS1
// images by their three sizes. Section lengths, row counts and products too
// large for 32 bits neither wrap to a small size nor make the walk read
// billions of row lengths.
//
// Fixtures (tools/fixtures/make-raw-fixtures.sh): ImageMagick documents of 8
// and 16 bits per sample, run-length coded and raw.
#include "ContentRecognizers/ContentRecognizerPhotoShopData.h"

#include "BlockIO/MemoryDataView.h"
#include "TestKit/ByteWriters.h"
#include "TestKit/Fixtures.h"
#include "TestKit/ImageBuilder.h"
#include "TestKit/RecognizerRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "VX5BuildPaths.h"

namespace ContentRecognizerPhotoShopDataTestFile {

using namespace ContentRecognition;
using Bytes = std::vector<std::uint8_t>;

namespace {

using TestKit::putBE16;
using TestKit::putBE32;

// A header with three empty sections and the compression word at 38; the
// bytes from 40 on are the image data (zeros, `tail` of them).
Bytes document(std::uint16_t channels, std::uint32_t height, std::uint32_t width, std::uint16_t depth,
               std::uint16_t compression, std::size_t tail = 64) {
  Bytes b(40 + tail, 0);
  const char signature[] = "8BPS";
  std::copy(signature, signature + 4, b.begin());
  putBE16(b, 4, 1);
  putBE16(b, 12, channels);
  putBE32(b, 14, height);
  putBE32(b, 18, width);
  putBE16(b, 22, depth);
  putBE16(b, 24, 3);
  putBE16(b, 38, compression);
  return b;
}

TestKit::RecognizerOutcome recognize(const Bytes& bytes) {
  Utils::MemoryDataView view(bytes);
  return TestKit::runRecognizer(&ContentRecognizerPhotoShopData::create, view);
}

}  // namespace

TEST(ContentRecognizerPhotoShopData, RealDocumentsAreMeasured) {
  struct Case {
    const char* path;
    std::uint64_t size;  // 0: the whole file
  };
  const Case cases[] = {
      {"recognizers/rle8.psd", 0},
      {"recognizers/raw8.psd", 0},
      {"recognizers/rle16.psd", 0},
      {"recognizers/raw16.psd", 0},
      // 75 bytes of text behind the document that no section describes.
      {VX5_SAMPLES_DIR "/Photoshop.psd", 17294},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string path = c.path[0] == '/' ? c.path : TestKit::fixturePath(c.path);
    const Bytes file = TestKit::readFileBytes(path);
    const std::uint64_t size = c.size != 0 ? c.size : file.size();
    TestKit::ImageBuilder image(64 * 1024);
    image.place(2048, file);
    Utils::MemoryDataView view = image.view();
    const TestKit::RecognizerOutcome outcome = TestKit::runRecognizer(&ContentRecognizerPhotoShopData::create, view, 2048);
    ASSERT_EQ(outcome.files.size(), 1u);
    EXPECT_EQ(outcome.files[0].contentType, "PhotoShop Data");
    EXPECT_EQ(outcome.files[0].fileType, FileInf::ftPSD);
    EXPECT_EQ(image.bytesOf(outcome.files[0]), Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size)));
  }
}

TEST(ContentRecognizerPhotoShopData, SizesFromTheHeader) {
  Bytes rle = document(2, 3, 100, 8, 1);
  for (int i = 0; i < 6; ++i) putBE16(rle, 40 + 2 * i, std::uint16_t(100 * (i + 1)));  // 2100 bytes of rows
  Bytes sections = document(3, 50, 100, 8, 0);
  putBE32(sections, 26, 4);  // colour mode data of 4 bytes: everything behind moves on by 4
  sections.insert(sections.begin() + 30, 4, 0);
  // A section length of 0xFFFFFFFC must not wrap to a step of 0: the next
  // length then lies 4 GiB on, past the data.
  Bytes hugeSection = document(3, 50, 100, 8, 0);
  putBE32(hugeSection, 26, 0xFFFFFFFC);
  struct Case {
    const char* name;
    Bytes bytes;
    std::uint64_t size;  // 0: no file
    FileInf::EFileType type = FileInf::ftPSD;
  };
  // Raw sizes need no image data in the view: nothing of it is read.
  const Case cases[] = {
      {"Raw8Bit", document(3, 50, 100, 8, 0), 40 + 15000},
      {"Raw16Bit", document(3, 50, 100, 16, 0), 40 + 30000},
      {"RawBelow8BitsHasNoData", document(3, 50, 100, 1, 0), 40},
      {"RawWithASection", sections, 44 + 15000},
      {"RLE", rle, 52 + 2100},
      {"RLEWithoutRows", document(0, 50, 100, 8, 1), 40},
      {"Compression2", document(3, 50, 100, 8, 2), 0},
      {"Compression3", document(3, 50, 100, 8, 3), 0},
      {"SectionLengthNear4GiB", hugeSection, 0},
      // 3 x 2048 x 2048 and a 28-byte section: the size of one Sinar CS1 kind.
      {"CS1", [] {
         Bytes b = document(3, 2048, 2048, 8, 0);
         putBE32(b, 26, 28);
         b.insert(b.begin() + 30, 28, 0);
         return b;
       }(),
       12582980, FileInf::ftCS1},
      {"OneByteMoreThanCS1", [] {
         Bytes b = document(3, 2048, 2048, 8, 0);
         putBE32(b, 26, 29);
         b.insert(b.begin() + 30, 29, 0);
         return b;
       }(),
       12582981},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TestKit::RecognizerOutcome outcome = recognize(c.bytes);
    if (c.size == 0) {
      EXPECT_FALSE(outcome.claimed());
      continue;
    }
    EXPECT_FALSE(outcome.dataAccessError);
    ASSERT_EQ(outcome.reportedSizes, std::vector<std::uint64_t>{c.size});
    // Sizes below 512 are refused by the scan after the recognizer claimed them.
    if (c.size >= 512) {
      ASSERT_EQ(outcome.files.size(), 1u);
      EXPECT_EQ(outcome.files[0].fileType, c.type);
    }
  }
}

TEST(ContentRecognizerPhotoShopData, HugeDimensionsNeitherWrapNorWalkForever) {
  struct Case {
    const char* name;
    Bytes bytes;
    bool claimed;  // a size too large for the type, refused by the scan
  };
  const Case cases[] = {
      // 2^32 - 1 rows of 65535 channels: the row-length table alone would
      // reach far past the largest document, so none of it is read.
      {"RLETableBeyondTheLimit", document(0xFFFF, 0xFFFFFFFF, 1, 8, 1), false},
      // 65535 x 65538 rows, which 32 bits would wrap to 65534.
      {"RLERowCountBeyond32Bits", document(0xFFFF, 0x10002, 1, 8, 1), false},
      // The product does not fit 64 bits: the largest size, refused.
      {"RawProductBeyond64Bits", document(0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFF, 0), true},
      {"RawBeyondTheLimit", document(3, 16384, 16384, 8, 0), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TestKit::RecognizerOutcome outcome = recognize(c.bytes);
    EXPECT_FALSE(outcome.dataAccessError);
    EXPECT_TRUE(outcome.files.empty());
    EXPECT_EQ(outcome.claimed(), c.claimed);
    EXPECT_EQ(outcome.refusedSizes, outcome.reportedSizes);
  }
}

TEST(ContentRecognizerPhotoShopData, RowLengthsCutByTheDataEndGiveNoFile) {
  // 3 x 700 rows: the table needs 4200 bytes behind offset 40.
  const Bytes file = document(3, 700, 10, 8, 1, 4200);
  for (const std::size_t kept : {std::size_t{40}, std::size_t{41}, std::size_t{2000}, std::size_t{4239}}) {
    SCOPED_TRACE(kept);
    const TestKit::RecognizerOutcome outcome = recognize(Bytes(file.begin(), file.begin() + kept));
    EXPECT_TRUE(outcome.dataAccessError);
    EXPECT_FALSE(outcome.claimed());
  }
  EXPECT_EQ(recognize(file).reportedSizes, std::vector<std::uint64_t>{4240});
}

}  // namespace ContentRecognizerPhotoShopDataTestFile
