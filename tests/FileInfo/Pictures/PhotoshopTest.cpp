#include "BlockIO/MemoryDataView.h"
#include "FileInfo/FileIdentification.h"
#include "FileInfo/HandlerTestKit.h"
#include "FileInfo/Pictures/FileTypePhotoshop.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

#include <memory>

namespace PhotoshopTestFile {

using namespace FileInf;
using namespace HandlerTestKit;

namespace {

// Header, three sections of the given lengths (zero-filled), the compression
// code; answers the bytes and leaves `codeEnd` behind the code.
Bytes psd(std::uint16_t channels, std::uint32_t height, std::uint32_t width, std::uint16_t depth,
          std::uint16_t compression, std::uint32_t secondSection, std::size_t& codeEnd) {
  Bytes b;
  b.text(0, "8BPS").be16(4, 1).be16(12, channels).be32(14, height).be32(18, width).be16(22, depth).be16(24, 3);
  std::size_t pos = 26;
  for (std::uint32_t length : {0u, secondSection, 0u}) {
    b.be32(pos, length).resize(pos + 4 + length);
    pos += 4 + length;
  }
  b.be16(pos, compression);
  codeEnd = pos + 2;
  return b;
}

struct Measured {
  Outcome outcome;
  std::uint64_t end = 0;
  FileInformation info;
};

Measured measure(const std::vector<std::uint8_t>& bytes) {
  Measured m;
  m.outcome = analyzeBytes(&FileTypePhotoshop::create, bytes).outcome;
  Utils::MemoryDataView view(bytes);
  m.info.clear();
  std::unique_ptr<FileTypePhotoshop> handler(
      static_cast<FileTypePhotoshop*>(FileTypePhotoshop::create(view, bytes.size(), m.info)));
  try {
    m.end = handler->imageDataEnd();
    (void)handler->analyze();  // the outcome is taken above; this run fills the record
  } catch (const Utils::DataAccessError&) {
  }
  return m;
}

}  // namespace

// The end of the image data: three known ends mark a Sinar CS1 image.
TEST(PhotoshopTest, ImageDataEndDecidesTheType) {
  std::size_t codeEnd = 0;
  // 1 channel of 8 bits, 1 pixel wide: the height is the raw data's length.
  const std::uint32_t cs1Height = 12582980 - 40;
  Bytes cs1 = psd(1, cs1Height, 1, 8, 0, 0, codeEnd);
  ASSERT_EQ(codeEnd, 40u);
  Measured m = measure(cs1);
  EXPECT_EQ(m.end, 12582980u);
  EXPECT_EQ(present(m.info), "FileType=CS1; ByteOrder=MSB; DeviceBrand=Sinar; Width=1; Height=12582940; BitsPerPixel=8");

  // One byte more in the second section moves the end: a Photoshop document.
  Bytes psdFile = psd(1, cs1Height, 1, 8, 0, 1, codeEnd);
  m = measure(psdFile);
  EXPECT_EQ(m.end, 12582981u);
  EXPECT_EQ(present(m.info), "FileType=PSD; ByteOrder=MSB; Width=1; Height=12582940; BitsPerPixel=8");
}

TEST(PhotoshopTest, CompressionsMeasure) {
  struct Case {
    const char* name;
    std::uint16_t channels, depth, compression;
    std::uint32_t height, width;
    std::vector<std::uint16_t> counts;  // the run-length table
    std::uint64_t endBehindCode;
    std::string elements;
  };
  const Case cases[] = {
      {"RunLength", 3, 8, 1, 2, 5, {10, 20, 30, 40, 50, 60}, 12 + 210,
       "FileType=PSD; ByteOrder=MSB; Width=5; Height=2; BitsPerPixel=24"},
      {"Raw16Bit", 3, 16, 0, 2, 5, {}, 60, "FileType=PSD; ByteOrder=MSB; Width=5; Height=2; BitsPerPixel=48"},
      {"RawDepth1", 1, 1, 0, 8, 8, {}, 0, "FileType=PSD; ByteOrder=MSB; Width=8; Height=8; BitsPerPixel=1"},
      {"Compression2", 3, 8, 2, 2, 5, {}, 0, "FileType=PSD; ByteOrder=MSB; Width=5; Height=2; BitsPerPixel=24"},
      {"Compression3", 3, 8, 3, 2, 5, {}, 0, "FileType=PSD; ByteOrder=MSB; Width=5; Height=2; BitsPerPixel=24"},
      {"NothingValidated", 0, 0, 0, 0, 0, {}, 0, "FileType=PSD; ByteOrder=MSB; Width=0; Height=0; BitsPerPixel=0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t codeEnd = 0;
    Bytes b = psd(c.channels, c.height, c.width, c.depth, c.compression, 7, codeEnd);
    for (std::size_t i = 0; i < c.counts.size(); ++i) b.be16(codeEnd + 2 * i, c.counts[i]);
    const Measured m = measure(b);
    EXPECT_EQ(m.outcome, Outcome::accepted);
    EXPECT_EQ(m.end, codeEnd + c.endBehindCode);
    EXPECT_EQ(present(m.info), c.elements);
  }
}

TEST(PhotoshopTest, CutFilesAreRefused) {
  std::size_t codeEnd = 0;
  const Bytes rle = psd(3, 2, 5, 8, 1, 0, codeEnd);
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"InsideCountTable", Bytes(rle).resize(codeEnd + 11)},
      {"CompressionCode", Bytes(rle).resize(codeEnd - 1)},
      {"SectionLength", Bytes(rle).resize(28)},
      {"Header", Bytes(rle).resize(25)},
      // A count table larger than the file fails at once, not after 2^32 reads.
      {"HugeCountTable", psd(0xFFFF, 0xFFFFFFFF, 1, 8, 1, 0, codeEnd).resize(codeEnd + 64)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(analyzeBytes(&FileTypePhotoshop::create, c.bytes).outcome, Outcome::dataAccessError);
  }
}

// ImageMagick documents with raw and run-length data end exactly at the
// file's end; the real sample has data behind its image data.
TEST(PhotoshopTest, RealFiles) {
  const struct {
    std::string path;
    std::uint64_t end;
    std::string elements;
  } files[] = {
      {TestKit::fixturePath("pictures/raw.psd"), 568,
       "FileType=PSD; FileSize=568; ByteOrder=MSB; Width=7; Height=5; BitsPerPixel=48"},
      {TestKit::fixturePath("pictures/rle.psd"), 466,
       "FileType=PSD; FileSize=466; ByteOrder=MSB; Width=7; Height=5; BitsPerPixel=48"},
      {TestKit::samplePath("Photoshop.psd"), 17294,
       "FileType=PSD; FileSize=17369; ByteOrder=MSB; Width=8; Height=8; BitsPerPixel=24"},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.path);
    const auto bytes = TestKit::readFileBytes(f.path);
    EXPECT_EQ(measure(bytes).end, f.end);
    EXPECT_EQ(present(*getFileInformation(bytes.data(), bytes.size())), f.elements);
  }
}

}  // namespace PhotoshopTestFile
