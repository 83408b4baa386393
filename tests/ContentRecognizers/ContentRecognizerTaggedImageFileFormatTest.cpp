// TIFF pictures and TIFF-based raws: the TIFF analyzer's type and size are
// reported as they are; a candidate the analyzer cannot type or size gives
// no file.
#include "ContentRecognizers/ContentRecognizerTaggedImageFileFormat.h"

#include "BlockIO/MemoryDataView.h"
#include "TestKit/ImageBuilder.h"
#include "TestKit/RecognizerRun.h"
#include "TestKit/TiffBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ContentRecognizerTaggedImageFileFormatTestFile {

using namespace ContentRecognition;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The first bytes, zero-filled to 608 bytes.
Bytes header(Bytes first) {
  first.resize(608);
  return first;
}

}  // namespace

TEST(ContentRecognizerTaggedImageFileFormat, RealFilesAreTypedAndMeasured) {
  struct Case {
    const char* sample;
    FileInf::EFileType type;
    std::uint64_t size;
  };
  const Case cases[] = {
      {"DNG.dng", FileInf::ftDNG, 13662},
      {"Nikon.nef", FileInf::ftNEF, 6188},
      {"ExifTool.tif", FileInf::ftTIFF, 4864},  // big-endian
      {"GeoTiff.tif", FileInf::ftTIFF, 2660},   // first IFD at the end of the file
      // The sample carries 18 bytes of text behind the raw ("Non-TIFF data
      // test"), which no structure describes.
      {"CanonRaw.cr2", FileInf::ftCR2, 8706},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sample);
    TestKit::ImageBuilder image(64 * 1024);
    const Bytes file = image.placeSample(4096, c.sample);
    Utils::MemoryDataView view = image.view();
    const TestKit::RecognizerOutcome outcome =
        TestKit::runRecognizer(&ContentRecognizerTaggedImageFileFormat::create, view, 4096);
    ASSERT_EQ(outcome.files.size(), 1u);
    EXPECT_EQ(outcome.files[0].contentType, "Tagged Image File Format");
    EXPECT_EQ(outcome.files[0].fileType, c.type);
    EXPECT_EQ(outcome.files[0].extents, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{4096, 4096 + c.size}}));
    EXPECT_EQ(image.bytesOf(outcome.files[0]), Bytes(file.begin(), file.begin() + c.size));
  }
}

TEST(ContentRecognizerTaggedImageFileFormat, NoFileWithoutATypeAndASize) {
  // A Sony file of two IFDs is an SRF, whose size needs the strip byte count
  // of the main chain.
  auto sony = [](bool withByteCount) {
    TestKit::TiffBytes t(true);
    std::vector<TestKit::TiffEntry> first{t.ascii(271, "SONY", 200), t.longv(273, 0x300)};
    if (withByteCount) first.push_back(t.longv(279, 0x1000));
    t.ifd(8, first, 100);
    t.ifd(100, {t.shorts(274, {1})});
    t.resize(0x400);
    return t.data();
  };
  struct Case {
    const char* name;
    Bytes bytes;
    std::uint64_t size;  // 0: no file
  };
  const Case cases[] = {
      // The end of the structures (the Make text ends at 205) and the byte count.
      {"SRFWithByteCount", sony(true), 205 + 0x1000},
      {"SRFWithoutByteCount", sony(false), 0},
      // The first IFD lies past the data: nothing to parse.
      {"FirstIFDOutside", header({'I', 'I', 0x2A, 0, 0x00, 0x10, 0, 0}), 0},
      {"FirstIFDEmpty", header({'M', 'M', 0, 0x2A, 0, 0, 0, 8}), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Utils::MemoryDataView view(c.bytes);
    const TestKit::RecognizerOutcome outcome = TestKit::runRecognizer(&ContentRecognizerTaggedImageFileFormat::create, view);
    EXPECT_FALSE(outcome.dataAccessError);
    if (c.size == 0) {
      EXPECT_FALSE(outcome.claimed());
    } else {
      EXPECT_EQ(outcome.reportedSizes, std::vector<std::uint64_t>{c.size});
      ASSERT_EQ(outcome.files.size(), 1u);
      EXPECT_EQ(outcome.files[0].fileType, FileInf::ftSRF);
    }
  }
}

}  // namespace ContentRecognizerTaggedImageFileFormatTestFile
