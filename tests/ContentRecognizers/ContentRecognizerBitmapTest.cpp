// Windows bitmaps: the fixed fields refuse, the core, Windows 3, version 4 or
// version 5 header measures: pixel data offset + rows padded to 4 bytes.
#include "ContentRecognizers/ContentRecognizerBitmap.h"

#include "BlockIO/MemoryDataView.h"
#include "TestKit/ByteWriters.h"
#include "TestKit/Fixtures.h"
#include "TestKit/RecognizerRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ContentRecognizerBitmapTestFile {

using namespace ContentRecognition;
using Bytes = std::vector<std::uint8_t>;

namespace {

using TestKit::putLE16;
using TestKit::putLE32;

struct Header {
  char second = 'M';
  std::uint32_t fileSize = 0;
  std::uint32_t reserved = 0;
  std::uint32_t offset = 54;
  std::uint32_t headerSize = 40;
  std::int32_t width = 10;
  std::int32_t height = 10;
  std::uint32_t planes = 1;
  std::uint32_t bpp = 24;
  std::uint32_t compression = 0;

  // The headers, then 0x33 bytes up to 2048.
  Bytes bytes() const {
    Bytes b(2048, 0x33);
    b[0] = 'B';
    b[1] = static_cast<std::uint8_t>(second);
    putLE32(b, 2, fileSize);
    putLE32(b, 6, reserved);
    putLE32(b, 10, offset);
    putLE32(b, 14, headerSize);
    if (headerSize == 12) {
      putLE16(b, 18, static_cast<std::uint32_t>(width));
      putLE16(b, 20, static_cast<std::uint32_t>(height));
      putLE16(b, 22, planes);
      putLE16(b, 24, bpp);
    } else {
      putLE32(b, 18, static_cast<std::uint32_t>(width));
      putLE32(b, 22, static_cast<std::uint32_t>(height));
      putLE16(b, 26, planes);
      putLE16(b, 28, bpp);
      putLE32(b, 30, compression);
    }
    return b;
  }
};

template <typename Change>
Header with(Change change) {
  Header h;
  change(h);
  return h;
}

TestKit::RecognizerOutcome recognize(const Bytes& bytes) {
  Utils::MemoryDataView view(bytes);
  return TestKit::runRecognizer(&ContentRecognizerBitmap::create, view);
}

}  // namespace

TEST(ContentRecognizerBitmap, SizeFromTheHeaders) {
  struct Case {
    const char* name;
    Header header;
    std::uint64_t size;  // reported; 0: no file
    FileInf::EFileType fileType = FileInf::ftBMP;
  };
  const Case cases[] = {
      {"TenByTen24Bit", Header{}, 54 + 32 * 10},
      {"OnePixel24Bit", with([](Header& h) { h.width = 1, h.height = 600; }), 54 + 4 * 600},
      {"ThirtyThree1Bit", with([](Header& h) { h.width = 33, h.height = 100, h.bpp = 1; }), 54 + 8 * 100},
      {"FourBit", with([](Header& h) { h.width = 9, h.height = 100, h.bpp = 4; }), 54 + 8 * 100},
      {"SixteenBit", with([](Header& h) { h.width = 3, h.height = 100, h.bpp = 16; }), 54 + 8 * 100},
      {"Raw", with([](Header& h) { h.second = 'R', h.height = 60; }), 54 + 32 * 60, FileInf::ftBMPRaw},
      {"Core", with([](Header& h) { h.headerSize = 12, h.offset = 26, h.width = 5, h.height = 40, h.bpp = 8; }),
       26 + 8 * 40},
      // Rows stored top down: the height counts by its magnitude.
      {"TopDown", with([](Header& h) { h.height = -60; }), 54 + 32 * 60},
      {"CoreTopDown", with([](Header& h) { h.headerSize = 12, h.offset = 26, h.height = -60; }), 26 + 32 * 60},
      {"ZeroWidth", with([](Header& h) { h.width = 0, h.offset = 600; }), 600},
      // The file size field only has to lie behind the pixel data.
      {"FileSizeDisagrees", with([](Header& h) { h.fileSize = 55, h.height = 60; }), 54 + 32 * 60},
      {"FileSizeAtOffset", with([](Header& h) { h.fileSize = 54; }), 0},
      {"ReservedSet", with([](Header& h) { h.reserved = 0x10000; }), 0},
      // The later headers by the same rules as the Windows 3 one.
      {"HeaderV4", with([](Header& h) { h.headerSize = 108, h.offset = 122; }), 122 + 32 * 10},
      {"HeaderV5", with([](Header& h) { h.headerSize = 124, h.offset = 138; }), 138 + 32 * 10},
      {"HeaderV5BitFields", with([](Header& h) { h.headerSize = 124, h.offset = 138, h.compression = 3; }), 0},
      {"HeaderV4ThirtyTwoBits", with([](Header& h) { h.headerSize = 108, h.offset = 122, h.bpp = 32; }), 0},
      {"HeaderOS2Version2", with([](Header& h) { h.headerSize = 64; }), 0},
      {"TwoPlanes", with([](Header& h) { h.planes = 2; }), 0},
      {"TwoBits", with([](Header& h) { h.bpp = 2; }), 0},
      {"ThirtyTwoBits", with([](Header& h) { h.bpp = 32; }), 0},
      {"RunLength", with([](Header& h) { h.compression = 1; }), 0},
      {"BitFields", with([](Header& h) { h.compression = 3; }), 0},
      {"NegativeWidth", with([](Header& h) { h.width = -10; }), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TestKit::RecognizerOutcome outcome = recognize(c.header.bytes());
    EXPECT_FALSE(outcome.dataAccessError);
    if (c.size == 0) {
      EXPECT_FALSE(outcome.claimed());
      continue;
    }
    EXPECT_EQ(outcome.reportedSizes, std::vector<std::uint64_t>{c.size});
    if (c.size >= 512) {
      ASSERT_EQ(outcome.files.size(), 1u);
      EXPECT_EQ(outcome.files[0].fileType, c.fileType);
    } else {
      EXPECT_TRUE(outcome.files.empty());
    }
  }
}

TEST(ContentRecognizerBitmap, HugeDimensionsDoNotWrap) {
  // In 32 bits these wrap to sizes the scan would keep.
  struct Case {
    const char* name;
    Header header;
    std::uint64_t size;
  };
  const Case cases[] = {
      // 0x40000000 × 24 bits: rows of 3 GiB.
      {"WideRows", with([](Header& h) { h.width = 0x40000000, h.height = 2; }), 54 + 2 * 0xC0000000ULL},
      {"TallTopDown", with([](Header& h) { h.width = 4096, h.height = -0x7FFFFFFF - 1; }),
       54 + 12288 * 0x80000000ULL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TestKit::RecognizerOutcome outcome = recognize(c.header.bytes());
    EXPECT_EQ(outcome.reportedSizes, std::vector<std::uint64_t>{c.size});
    EXPECT_TRUE(outcome.files.empty());
  }
}

TEST(ContentRecognizerBitmap, HeadersCutByTheDataAreNoFile) {
  const Bytes bytes = Header{}.bytes();
  for (std::size_t kept : {2u, 13u, 17u, 53u}) {
    SCOPED_TRACE(kept);
    const TestKit::RecognizerOutcome outcome = recognize(Bytes(bytes.begin(), bytes.begin() + kept));
    EXPECT_TRUE(outcome.dataAccessError);
    EXPECT_FALSE(outcome.claimed());
  }
}

TEST(ContentRecognizerBitmap, RealFilesOfEveryHeaderAreMeasuredToTheirEnd) {
  // ImageMagick: Windows 3 headers, its default version 5 header (24 and
  // uncompressed 8 bits), and the core header.
  for (const char* name : {"bits24.bmp", "bits8.bmp", "v5.bmp", "v5-bits8.bmp", "core24.bmp"}) {
    SCOPED_TRACE(name);
    const Bytes bytes = TestKit::readFileBytes(TestKit::fixturePath(std::string("recognizers/") + name));
    EXPECT_EQ(recognize(bytes).reportedSizes, std::vector<std::uint64_t>{bytes.size()});
  }
}

TEST(ContentRecognizerBitmap, CompressionAndThirtyTwoBitsAreNoFile) {
  // ImageMagick's run-length coded 8-bit picture, and GraphicsMagick's
  // picture with alpha: version 4 header, 32 bits in bit fields.
  for (const char* name : {"rle8.bmp", "gm-v4-bits32.bmp"}) {
    SCOPED_TRACE(name);
    Utils::MemoryDataView view(TestKit::readFileBytes(TestKit::fixturePath(std::string("recognizers/") + name)));
    EXPECT_FALSE(TestKit::runRecognizer(&ContentRecognizerBitmap::create, view).claimed());
  }
}

}  // namespace ContentRecognizerBitmapTestFile
