// Fujifilm RAF raws measured from their header: the raw data's end, plus the
// further length of the longer header when bytes 108 to 135 hold no JPEG
// start. Sums are not cut to 32 bits.
#include "ContentRecognizers/ContentRecognizerFujifilmRAF.h"

#include "BlockIO/MemoryDataView.h"
#include "TestKit/ByteWriters.h"
#include "TestKit/Fixtures.h"
#include "TestKit/ImageBuilder.h"
#include "TestKit/RecognizerRun.h"

#include <gtest/gtest.h>

#include <vector>

namespace ContentRecognizerFujifilmRAFTestFile {

using namespace ContentRecognition;
using Bytes = std::vector<std::uint8_t>;

namespace {

using TestKit::putBE32;

// A 160-byte header: the magic, the raw data's offset and length, the
// further length at 132 and, at `jpegAt` (0: nowhere), the bytes FF D8 FF.
Bytes header(std::uint32_t dataOffset, std::uint32_t dataLength, std::uint32_t further, std::size_t jpegAt) {
  Bytes b(160, 0);
  const char magic[] = "FUJIFILMCCD-RAW ";
  std::copy(magic, magic + 16, b.begin());
  putBE32(b, 100, dataOffset);
  putBE32(b, 104, dataLength);
  putBE32(b, 132, further);
  if (jpegAt != 0) {
    b[jpegAt] = 0xFF;
    b[jpegAt + 1] = 0xD8;
    b[jpegAt + 2] = 0xFF;
  }
  return b;
}

}  // namespace

TEST(ContentRecognizerFujifilmRAF, RealFileIsMeasuredWhole) {
  TestKit::ImageBuilder image(64 * 1024);
  const Bytes file = image.placeSample(1024, "FujiFilm.raf");
  Utils::MemoryDataView view = image.view();
  const TestKit::RecognizerOutcome outcome = TestKit::runRecognizer(&ContentRecognizerFujifilmRAF::create, view, 1024);
  ASSERT_EQ(outcome.files.size(), 1u);
  EXPECT_EQ(outcome.files[0].contentType, "Fujifilm RAF");
  EXPECT_EQ(outcome.files[0].fileType, FileInf::ftRAF);
  EXPECT_EQ(image.bytesOf(outcome.files[0]), file);
}

TEST(ContentRecognizerFujifilmRAF, SizesFromTheHeader) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::uint64_t size;  // 0: no file
  };
  const Case cases[] = {
      {"ShortHeader", header(0x2000, 0x100000, 0x50000, 120), 0x102000},
      {"LongerHeader", header(0x2000, 0x100000, 0x50000, 0), 0x152000},
      {"JpegStartEndingAt135", header(0x2000, 0x100000, 0x50000, 133), 0x102000},
      // Its first two bytes are the low half of the further length: 0x5FFD8.
      {"JpegStartRunningPast135", header(0x2000, 0x100000, 0x50000, 134), 0x102000 + 0x5FFD8},
      // Its bytes are the low three of the data length: 0xFFD8FF.
      {"JpegStartBefore108", header(0x2000, 0x100000, 0x50000, 105), 0x2000 + 0xFFD8FF + 0x50000},
      {"Empty", header(0, 0, 0, 120), 0},
      // A 32-bit sum would wrap to 0x100 and pass for a small file.
      {"DataEndBeyond4GiB", header(0xFFFFFF00, 0x200, 0, 120), 0x100000100},
      {"FurtherLengthBeyond4GiB", header(0xFFFFFF00, 0x80, 0x100, 0), 0x100000080},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Utils::MemoryDataView view(c.bytes);
    const TestKit::RecognizerOutcome outcome = TestKit::runRecognizer(&ContentRecognizerFujifilmRAF::create, view);
    EXPECT_FALSE(outcome.dataAccessError);
    if (c.size == 0) {
      EXPECT_FALSE(outcome.claimed());
    } else {
      EXPECT_EQ(outcome.reportedSizes, std::vector<std::uint64_t>{c.size});
    }
  }
}

TEST(ContentRecognizerFujifilmRAF, HeaderCutShortGivesNoFile) {
  const Bytes full = header(0x2000, 0x100000, 0x50000, 0);
  // The data location needs 108 bytes, the further length 136.
  for (const std::size_t kept : {std::size_t{32}, std::size_t{107}, std::size_t{135}}) {
    SCOPED_TRACE(kept);
    Utils::MemoryDataView view(Bytes(full.begin(), full.begin() + kept));
    const TestKit::RecognizerOutcome outcome = TestKit::runRecognizer(&ContentRecognizerFujifilmRAF::create, view);
    EXPECT_TRUE(outcome.dataAccessError);
    EXPECT_FALSE(outcome.claimed());
  }
}

}  // namespace ContentRecognizerFujifilmRAFTestFile
