// The SWF parser and type handler over files built here (plain and
// compressed with zlib), ffmpeg's Flash files (tests/fixtures/swf, made by
// tools/fixtures/make-asf-swf-fixtures.sh, with exiftool's reading of their
// frame sizes beside them) and the shared sample Flash.swf.

#include "FileInfo/Video/SWFParser.h"

#include "BlockIO/MemoryDataView.h"
#include "FileInfo/FileIdentification.h"
#include "FileInfo/HandlerTestKit.h"
#include "FileInfo/SparseDataView.h"
#include "FileInfo/Video/FileTypeSWF.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <map>
#include <random>

namespace SWFParserTestFile {

using namespace FileInf;
using HandlerTestKit::present;

namespace {

using Data = std::vector<std::uint8_t>;

struct ParseRun {
  ParseRun(const Data& bytes, std::uint32_t flags = 7)
      : view(bytes), parser(view, 0, ~std::uint64_t{0}), result(parser.parse(flags)) {}
  Utils::MemoryDataView view;
  SWFParser parser;
  ParseResult result;
};

// The RECT's bit fields, most significant bit first.
Data rect(std::uint32_t bits, std::int64_t xMin, std::int64_t xMax, std::int64_t yMin, std::int64_t yMax) {
  Data out;
  std::uint32_t used = 0;
  const auto put = [&](std::uint64_t value, std::uint32_t count) {
    for (std::uint32_t i = count; i-- > 0; ++used) {
      if (used % 8 == 0) out.push_back(0);
      if ((value >> i) & 1) out.back() |= static_cast<std::uint8_t>(0x80 >> (used % 8));
    }
  };
  put(bits, 5);
  for (std::int64_t v : {xMin, xMax, yMin, yMax}) put(static_cast<std::uint64_t>(v), bits);
  return out;
}

// A plain file: header, RECT, frame rate and count, an End tag.
Data plainFile(const Data& frame, std::uint32_t length = 0) {
  Data out = {'F', 'W', 'S', 6, 0, 0, 0, 0};
  out.insert(out.end(), frame.begin(), frame.end());
  out.insert(out.end(), {0x00, 0x0C, 0x01, 0x00, 0x00, 0x00});
  const std::uint32_t field = length != 0 ? length : static_cast<std::uint32_t>(out.size());
  for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<std::uint8_t>(field >> (8 * i));
  return out;
}

Data zlibCompress(const Data& body) {
  uLongf size = compressBound(body.size());
  Data out(size);
  EXPECT_EQ(compress2(out.data(), &size, body.data(), body.size(), 9), Z_OK);
  out.resize(size);
  return out;
}

// The same file with 'C' first and its body through zlib; the length field
// stays the plain file's.
Data compressedFile(const Data& plain) {
  Data out(plain.begin(), plain.begin() + 8);
  out[0] = 'C';
  const Data stream = zlibCompress(Data(plain.begin() + 8, plain.end()));
  out.insert(out.end(), stream.begin(), stream.end());
  return out;
}

Data randomBytes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  Data out(n);
  for (auto& b : out) b = static_cast<std::uint8_t>(rng());
  return out;
}

Data followedBy(Data first, const Data& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

void setLength(Data& file, std::uint32_t length) {
  for (int i = 0; i < 4; ++i) file[4 + i] = static_cast<std::uint8_t>(length >> (8 * i));
}

struct RectCase {
  const char* name;
  Data frame;
  std::uint32_t width, height;
};

class SWFRectTest : public ::testing::TestWithParam<RectCase> {};

TEST_P(SWFRectTest, FrameSizeInWholePixels) {
  const RectCase& c = GetParam();
  const Data plain = plainFile(c.frame);
  for (const Data& file : {plain, compressedFile(plain)}) {
    SCOPED_TRACE(file[0] == 'C' ? "compressed" : "plain");
    ParseRun r(file);
    ASSERT_EQ(r.result, ParseResult::Parsed);
    EXPECT_EQ(r.parser.width(), c.width);
    EXPECT_EQ(r.parser.height(), c.height);
    EXPECT_EQ(r.parser.fileSize(), file.size());
    EXPECT_EQ(r.parser.compressed(), file[0] == 'C');
    EXPECT_EQ(r.parser.fileType(), ftNotSet);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rects, SWFRectTest,
    ::testing::Values(RectCase{"Nbits15", rect(15, 0, 11000, 0, 8000), 550, 400},
                      RectCase{"NegativeMinimum", rect(15, -200, 10800, -20, 7980), 550, 400},
                      RectCase{"Swapped", rect(15, 11000, 0, 8000, 0), 550, 400},
                      RectCase{"NbitsZero", rect(0, 0, 0, 0, 0), 0, 0},
                      RectCase{"Nbits31", rect(31, -(1ll << 30), (1ll << 30) - 1, 0, 40), 107374182, 2},
                      RectCase{"SpanOf19Twips", rect(8, 0, 19, 100, 119), 0, 0}),
    [](const auto& i) { return std::string(i.param.name); });

// Real files alone in their view, and followed by other data: the size is the
// file's own either way (a compressed file ends with its zlib stream).
TEST(SWFParserTest, RealFilesAreMeasuredExactly) {
  const auto facts = TestKit::readFactTable("swf/expected.tsv");
  ASSERT_EQ(facts.size(), 4u);
  for (const auto& [file, fact] : facts) {
    SCOPED_TRACE(file);
    const auto bytes = TestKit::readFileBytes(file == "Flash.swf" ? TestKit::samplePath(file)
                                                                   : TestKit::fixturePath("swf/" + file));
    for (const Data& data : {bytes, followedBy(bytes, randomBytes(3000, 7)), followedBy(bytes, bytes)}) {
      ParseRun r(data);
      ASSERT_EQ(r.result, ParseResult::Parsed);
      EXPECT_EQ(r.parser.fileSize(), bytes.size());
      EXPECT_EQ(std::to_string(r.parser.width()), fact.at("frame_width"));
      EXPECT_EQ(std::to_string(r.parser.height()), fact.at("frame_height"));
      EXPECT_EQ(r.parser.compressed(), bytes[0] == 'C');
      // The recognizers' flags: size only.
      ParseRun sizeOnly(data, Parser::flagFileSize);
      EXPECT_EQ(sizeOnly.result, ParseResult::Parsed);
      EXPECT_EQ(sizeOnly.parser.fileSize(), bytes.size());
    }
  }
}

// A compressed file shorter than the first 504-byte step, in a view that ends
// with it, is read up to the view's end.
TEST(SWFParserTest, SmallCompressedFileInAnExactView) {
  const auto bytes = TestKit::readFileBytes(TestKit::fixturePath("swf/small-compressed.swf"));
  ASSERT_LT(bytes.size(), 512u);
  const auto a = HandlerTestKit::analyzeBytes(&FileTypeSWF::create, bytes);
  ASSERT_TRUE(a.accepted());
  EXPECT_EQ(present(a.info), "FileType=SWF; Misc1=Compressed; EstimatedFileSize=292; Width=50; Height=50");
}

TEST(SWFParserTest, HeaderCases) {
  const Data plain = plainFile(rect(15, 0, 11000, 0, 8000));
  Data file = plain;
  // Type only: nothing read beyond the signature.
  ParseRun typeOnly(plain, Parser::flagFileType);
  EXPECT_EQ(typeOnly.result, ParseResult::Parsed);
  EXPECT_EQ(typeOnly.parser.fileSize(), 0u);
  EXPECT_EQ(typeOnly.parser.width(), 0u);
  EXPECT_EQ(typeOnly.parser.fileType(), ftNotSet);
  // A plain file's length is taken as it is.
  setLength(file, 0);
  EXPECT_EQ(ParseRun(file).parser.fileSize(), 0u);
  setLength(file, 2000);
  EXPECT_EQ(ParseRun(file).parser.fileSize(), 2000u);
  // A plain file under 40 bytes: the RECT is read by its own length.
  ASSERT_LT(plain.size(), 40u);
  EXPECT_EQ(ParseRun(plain).result, ParseResult::Parsed);
  EXPECT_EQ(ParseRun(Data(plain.begin(), plain.begin() + 8 + 9)).parser.width(), 550u);
  EXPECT_EQ(ParseRun(Data(plain.begin(), plain.begin() + 8 + 8)).result, ParseResult::CutShort);
  file = plain;
  file[0] = 'Z';
  EXPECT_EQ(ParseRun(file).result, ParseResult::NotMine);
  EXPECT_EQ(ParseRun(Data(plain.begin(), plain.begin() + 7)).result, ParseResult::CutShort);
}

TEST(SWFParserTest, CompressedBodyLimitsAndDamage) {
  const auto real = TestKit::readFileBytes(TestKit::fixturePath("swf/compressed.swf"));
  Data half(real.begin(), real.begin() + static_cast<std::ptrdiff_t>(real.size() / 2));
  // Over 128 MiB announced: refused before anything is inflated; 128 MiB runs
  // (and here meets the end of the data).
  setLength(half, 134217737);
  EXPECT_EQ(ParseRun(half).result, ParseResult::NotMine);
  setLength(half, 134217736);
  EXPECT_EQ(ParseRun(half).result, ParseResult::CutShort);
  // A length field below 8 wraps to a huge body.
  setLength(half, 7);
  EXPECT_EQ(ParseRun(half).result, ParseResult::NotMine);
  // Cut inside the stream, before the body is out.
  EXPECT_EQ(ParseRun(Data(real.begin(), real.end() - 100)).result, ParseResult::CutShort);
  // Cut inside the checksum: the body is whole, the file is what is there.
  const ParseRun checksumCut(Data(real.begin(), real.end() - 2));
  EXPECT_EQ(checksumCut.result, ParseResult::Parsed);
  EXPECT_EQ(checksumCut.parser.fileSize(), real.size() - 2);
  // A damaged stream.
  Data damaged = real;
  damaged[40] ^= 0xFF;
  damaged[41] ^= 0x55;
  EXPECT_EQ(ParseRun(damaged).result, ParseResult::NotMine);

  // A broken checksum: the body is whole, the byte zlib refuses is left out.
  Data badSum = real;
  badSum.back() ^= 0x01;
  const ParseRun sumChecked(followedBy(badSum, randomBytes(100, 3)));
  EXPECT_EQ(sumChecked.result, ParseResult::Parsed);
  EXPECT_EQ(sumChecked.parser.fileSize(), real.size() - 1);
  // In a file inflated within its first 504-byte step, zlib's refusal fails it.
  Data smallBadSum = TestKit::readFileBytes(TestKit::fixturePath("swf/small-compressed.swf"));
  smallBadSum.back() ^= 0x01;
  EXPECT_EQ(ParseRun(smallBadSum).result, ParseResult::NotMine);

  // Length field 16: an empty body and no RECT.
  Data empty = compressedFile(plainFile({}));
  empty.resize(8);
  setLength(empty, 16);
  const Data emptyStream = zlibCompress({});
  empty.insert(empty.end(), emptyStream.begin(), emptyStream.end());
  ParseRun r(empty);
  EXPECT_EQ(r.result, ParseResult::Parsed);
  EXPECT_EQ(r.parser.width(), 0u);
  EXPECT_EQ(r.parser.height(), 0u);
}

// A stream that ends before the body its header announces fails at once,
// without feeding the rest of a large device byte by byte.
TEST(SWFParserTest, StreamEndingEarlyFailsAtOnce) {
  Data file = TestKit::readFileBytes(TestKit::fixturePath("swf/small-compressed.swf"));
  setLength(file, 100000);
  file.resize(4096);
  HandlerTestKit::SparseDataView device(std::uint64_t{1} << 36);
  device.put(0, file);
  SWFParser parser(device, 0, ~std::uint64_t{0});
  EXPECT_EQ(parser.parse(Parser::flagFileSize), ParseResult::NotMine);
}

// The handler reads a view of 4 GiB and more whole, not its size modulo 2^32.
TEST(SWFParserTest, HandlerViewPast4GiB) {
  const auto file = TestKit::readFileBytes(TestKit::fixturePath("swf/compressed.swf"));
  HandlerTestKit::SparseDataView view((std::uint64_t{1} << 32) + 1000);
  view.put(0, file);
  FileInformation info;
  info.clear();
  std::unique_ptr<FileTypeHandler> handler(FileTypeSWF::create(view, view.byteSize(), info));
  ASSERT_TRUE(handler->analyze());
  EXPECT_EQ(info.estimatedFileSize(), file.size());
}

TEST(SWFParserTest, IdentifiedAsFlash) {
  const Data plain = plainFile(rect(15, 0, 11000, 0, 8000));
  EXPECT_EQ(present(*getFileInformation(plain.data(), plain.size())),
            "FileType=SWF; FileSize=" + std::to_string(plain.size()) + "; Misc1=Uncompressed; EstimatedFileSize=" +
                std::to_string(plain.size()) + "; Width=550; Height=400");
  // Width and height are set even when 0.
  const Data none = plainFile(rect(0, 0, 0, 0, 0));
  EXPECT_EQ(present(HandlerTestKit::analyzeBytes(&FileTypeSWF::create, none).info),
            "FileType=SWF; Misc1=Uncompressed; EstimatedFileSize=15; Width=0; Height=0");
}

}  // namespace

}  // namespace SWFParserTestFile
