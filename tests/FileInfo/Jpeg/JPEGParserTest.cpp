#include "FileInfo/Jpeg/JPEGParser.h"

#include "BlockIO/MemoryDataView.h"
#include "TestKit/ByteConcat.h"
#include "TestKit/GeneratedDataView.h"
#include "TestKit/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace JPEGParserTestFile {

using namespace FileInf;
using Bytes = std::vector<std::uint8_t>;

namespace {

const Bytes SOI{0xFF, 0xD8};
const Bytes EOI{0xFF, 0xD9};
// A segment with a length field and `payload` after it.
Bytes segment(std::uint8_t code, const std::string& payload) {
  const auto length = static_cast<std::uint16_t>(payload.size() + 2);
  Bytes s{0xFF, code, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
  s.reserve(4 + payload.size());  // also quiets a false -Warray-bounds of g++ 12
  s.insert(s.end(), payload.begin(), payload.end());
  return s;
}
Bytes app(std::uint8_t n, const std::string& id) { return segment(static_cast<std::uint8_t>(0xE0 + n), id + "--payload"); }
// SOF0: 8 bits, 480 lines, 640 samples, 3 components.
Bytes frame(std::uint16_t lines = 480, std::uint16_t samples = 640) {
  return segment(0xC0, std::string{8, static_cast<char>(lines >> 8), static_cast<char>(lines & 0xFF),
                                   static_cast<char>(samples >> 8), static_cast<char>(samples & 0xFF), 3, 1, 0x22,
                                   0, 2, 0x11, 1, 3, 0x11, 1});
}
// SOS header and entropy-coded bytes with stuffing and a restart marker.
Bytes scan() {
  return segment(0xDA, std::string("\x03\x01\x00\x02\x11\x03\x11\x00\x3F\x00", 10)) +
         Bytes{0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD0, 0x56, 0x78};
}

struct Walk {
  Walk(const Bytes& bytes, bool requireSOI = true, std::uint64_t begin = 0)
      : view(bytes), parser(view, begin, ~std::uint64_t{0}) {
    parser.setParseFlag(jpfRequireSOI, requireSOI);
    result = parser.parse(7);
  }
  Utils::MemoryDataView view;
  JPEGParser parser;
  ParseResult result;
};

}  // namespace

TEST(JPEGParserTest, WalksAndMeasures) {
  const Bytes image = SOI + app(0, std::string("JFIF\0", 5)) + frame() + scan() + EOI;
  // One image of 512 bytes: SOI, a comment segment, EOI.
  const Bytes sectorImage = SOI + segment(0xFE, std::string(504, 'x')) + EOI;
  struct Case {
    const char* name;
    Bytes bytes;
    ParseResult result;
    std::uint64_t size;
    EFileType type;
  };
  const Case cases[] = {
      {"SoiEoi", SOI + EOI, ParseResult::Parsed, 4, ftGenericJPEG},
      {"Jfif", image, ParseResult::Parsed, image.size(), ftJFIFJPEG},
      {"FillBytesBeforeSOI", Bytes{0xFF, 0xFF} + SOI + EOI, ParseResult::Parsed, 6, ftGenericJPEG},
      {"TwoImagesBackToBack", image + Bytes{0xFF} + SOI + frame(10, 10) + scan() + EOI, ParseResult::Parsed,
       2 * image.size() + 1 - app(0, std::string("JFIF\0", 5)).size() - frame().size() + frame(10, 10).size(),
       ftJFIFJPEG},
      {"TrailingZeros", image + Bytes(100, 0), ParseResult::Parsed, image.size(), ftJFIFJPEG},
      // Erased flash: FF up to the next file at a sector start, or further.
      {"NextFileAtTheNextSector", image + Bytes(512 - image.size(), 0xFF) + SOI + EOI, ParseResult::Parsed,
       image.size(), ftJFIFJPEG},
      {"NextFileSectorsLater", image + Bytes(2048 - image.size(), 0xFF) + SOI + EOI, ParseResult::Parsed,
       image.size(), ftJFIFJPEG},
      {"FillEndingJustBeforeTheSector", image + Bytes(511 - image.size(), 0xFF) + SOI + EOI, ParseResult::Parsed,
       512 + SOI.size() + EOI.size() - 1, ftJFIFJPEG},
      {"FillFromASectorStart", sectorImage + Bytes{0xFF} + SOI + EOI, ParseResult::Parsed, 512, ftGenericJPEG},
      {"NextImageRightAtASectorStart", sectorImage + SOI + EOI, ParseResult::Parsed, 516, ftGenericJPEG},
      {"ScanRunsToTheEnd", SOI + frame() + scan(), ParseResult::Partial, 0, ftGenericJPEG},
      {"FillByteBeforeEOI", SOI + scan() + Bytes{0xFF, 0xFF, 0xD9}, ParseResult::Parsed, SOI.size() + scan().size() + 3, ftGenericJPEG},
      {"FFLastInScan", SOI + scan() + Bytes{0xFF}, ParseResult::CutShort, 0, ftGenericJPEG},
      {"RestartMarkerBetweenSegments", SOI + Bytes{0xFF, 0xD3, 0x00, 0x02} + EOI, ParseResult::Parsed, 8, ftGenericJPEG},
      {"NoMarkerAfterSOI", SOI + Bytes{0x00, 0x11}, ParseResult::Partial, 0, ftGenericJPEG},
      {"CutInSegmentHeader", SOI + Bytes{0xFF, 0xE5, 0x00}, ParseResult::CutShort, 0, ftGenericJPEG},
      {"CutInSegmentData", SOI + Bytes{0xFF, 0xE5, 0x00, 0x20, 1, 2, 3}, ParseResult::Partial, 0, ftGenericJPEG},
      {"NotAJpeg", Bytes{0x89, 'P', 'N', 'G'}, ParseResult::NotMine, 0, ftNotSet},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Walk w(c.bytes);
    EXPECT_EQ(w.result, c.result);
    if (failed(c.result)) continue;
    EXPECT_EQ(w.parser.fileSize(), c.size);
    EXPECT_EQ(w.parser.fileType(), c.type);
  }
}

TEST(JPEGParserTest, FirstImageDecidesKindAndSize) {
  const std::string exif("Exif\0\0", 6), jfif("JFIF\0", 5), mpf("MPF\0", 4);
  Walk both(SOI + app(0, jfif) + app(1, exif) + frame() + scan() + EOI);
  EXPECT_EQ(both.parser.fileType(), ftExifJPEG);
  EXPECT_EQ(both.parser.jfifOffset(), 2u);
  EXPECT_EQ(both.parser.exifOffset(), 2u + app(0, jfif).size());
  EXPECT_EQ(both.parser.width(), 640u);
  EXPECT_EQ(both.parser.height(), 480u);
  EXPECT_EQ(both.parser.bpp(), 24u);

  Walk exifThenMpf(SOI + app(1, exif) + app(2, mpf) + EOI);
  EXPECT_EQ(exifThenMpf.parser.fileType(), ftMPO);
  EXPECT_EQ(exifThenMpf.parser.mpOffset(), 2u + app(1, exif).size());
  Walk mpfThenExif(SOI + app(2, mpf) + app(1, exif) + EOI);
  EXPECT_EQ(mpfThenExif.parser.fileType(), ftExifJPEG);
  Walk mpfWithoutZero(SOI + app(2, "MPFX") + EOI);
  EXPECT_EQ(mpfWithoutZero.parser.fileType(), ftGenericJPEG);

  // The second image's segments change nothing.
  Walk second(SOI + frame() + EOI + SOI + app(1, exif) + frame(1, 2) + EOI);
  EXPECT_EQ(second.result, ParseResult::Parsed);
  EXPECT_EQ(second.parser.fileType(), ftGenericJPEG);
  EXPECT_EQ(second.parser.exifOffset(), 0u);
  EXPECT_EQ(second.parser.width(), 640u);
}

TEST(JPEGParserTest, UnexpectedMarkersAreNoJpeg) {
  TestKit::LogCapture log;
  for (std::uint8_t code : {0xCC, 0xDC, 0xDE, 0xDF, 0xD8}) {
    SCOPED_TRACE(static_cast<int>(code));
    log.clear();
    Walk w(SOI + Bytes{0xFF, code, 0x00, 0x04, 0, 0} + EOI);
    EXPECT_EQ(w.result, ParseResult::NotMine);
    const auto lines = log.messages();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Unexpected/Unhandled marker " + JPEGParser::markerName(code) + " at 0x2"),
              std::string::npos)
        << lines[0];
  }
}

TEST(JPEGParserTest, RequireSOIFlag) {
  const Bytes noSOI = app(0, "JFIF") + EOI;
  EXPECT_EQ(Walk(noSOI).result, ParseResult::NotMine);
  Walk lenient(noSOI, false);
  EXPECT_EQ(lenient.result, ParseResult::Parsed);
  EXPECT_EQ(lenient.parser.fileSize(), noSOI.size());
  // Without the requirement an SOI at the start is an SOI no EOI precedes.
  EXPECT_EQ(Walk(SOI + EOI, false).result, ParseResult::NotMine);
  // A walk from an offset counts from there.
  Walk inside(Bytes(10, 0x55) + SOI + app(1, std::string("Exif\0\0", 6)) + EOI, true, 10);
  EXPECT_EQ(inside.result, ParseResult::Parsed);
  EXPECT_EQ(inside.parser.exifOffset(), 2u);
}

TEST(JPEGParserTest, MarkerNamesAndCodes) {
  const std::pair<std::uint8_t, const char*> names[] = {
      {0xC0, "SOF0 (C0)"}, {0xC2, "SOF2 (C2)"}, {0xC4, "DHT (C4)"},    {0xC8, "??? (C8)"},
      {0xCC, "DAC (CC)"},  {0xD3, "RST3 (D3)"}, {0xDA, "SOS (DA)"},    {0xE1, "APP1 (E1)"},
      {0xEF, "APP15 (EF)"}, {0xF7, "SOF48 (F7)"}, {0xF8, "LSE (F8)"}, {0xFD, "JPG13 (FD)"},
      {0xFE, "COM (FE)"},  {0xFF, "??? (FF)"},  {0x10, "??? (10)"},
  };
  for (const auto& [code, name] : names) EXPECT_EQ(JPEGParser::markerName(code), name);
  int valid = 0;
  for (int c = 0; c < 256; ++c) valid += JPEGParser::isValidMarker(static_cast<std::uint8_t>(c));
  EXPECT_EQ(valid, 62);  // C0-FE without C8
  EXPECT_FALSE(JPEGParser::isValidMarker(0xC8));
  EXPECT_TRUE(JPEGParser::isValidMarker(0xC9));
}

TEST(JPEGParserTest, WalksPastFourGiB) {
  // SOI, then APP3 segments of 65537 bytes each until past 4 GiB, then EOI.
  constexpr std::uint64_t step = 65537;
  constexpr std::uint64_t segments = 65537;
  constexpr std::uint64_t eoiAt = 2 + segments * step;
  static_assert(eoiAt > (std::uint64_t{1} << 32));
  TestKit::GeneratedDataView view(eoiAt + 1000, [](std::uint64_t x) -> std::uint8_t {
    if (x < 2) return x == 0 ? 0xFF : 0xD8;
    const std::uint64_t k = (x - 2) / step, r = (x - 2) % step;
    if (k < segments) {
      static constexpr std::uint8_t head[] = {0xFF, 0xE3, 0xFF, 0xFF};
      return r < 4 ? head[r] : 0;
    }
    if (k == segments && r < 2) return r == 0 ? 0xFF : 0xD9;
    return 0;
  });
  JPEGParser parser(view, 0, ~std::uint64_t{0});
  EXPECT_EQ(parser.parse(4), ParseResult::Parsed);
  EXPECT_EQ(parser.fileSize(), eoiAt + 2);
}

TEST(JPEGParserTest, SegmentWalkStopsAtTheRangeEnd) {
  // SOI and a chain of APP3 segments of 65537 bytes with EOI behind the
  // tenth: a range that ends inside the chain ends the walk there, although
  // the view could serve the segment headers beyond it.
  constexpr std::uint64_t step = 65537;
  constexpr std::uint64_t eoiAt = 2 + 10 * step;
  TestKit::GeneratedDataView view(eoiAt + 2, [](std::uint64_t x) -> std::uint8_t {
    if (x < 2) return x == 0 ? 0xFF : 0xD8;
    if (x >= eoiAt) return x == eoiAt ? 0xFF : 0xD9;
    static constexpr std::uint8_t head[] = {0xFF, 0xE3, 0xFF, 0xFF};
    const std::uint64_t r = (x - 2) % step;
    return r < 4 ? head[r] : 0;
  });
  JPEGParser whole(view, 0, ~std::uint64_t{0});
  EXPECT_EQ(whole.parse(4), ParseResult::Parsed);
  EXPECT_EQ(whole.fileSize(), eoiAt + 2);

  JPEGParser cut(view, 0, 5 * step);
  EXPECT_EQ(cut.parse(4), ParseResult::Partial);
  EXPECT_EQ(cut.fileSize(), 0u);
}

}  // namespace JPEGParserTestFile
