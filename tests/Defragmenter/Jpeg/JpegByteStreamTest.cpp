#include "Defragmenter/Jpeg/Impl/JpegByteStream.h"

#include "BlockIO/DataAccessError.h"
#include "BlockIO/MemoryDataView.h"
#include "Defragmenter/Jpeg/JpegTestKit.h"
#include "TestKit/FaultyDataView.h"

#include <gtest/gtest.h>

#include <array>

namespace ContentRecognition::Jpeg {

namespace JpegByteStreamTestFile {
namespace {

using JpegTest::Bytes;
using JpegTest::countLines;
using JpegTest::plainBytes;

struct TokenCase {
  const char* FName;
  Bytes FBytes;
  std::uint64_t FStart;
  std::uint16_t FToken;
  std::uint64_t FPositionAfter;
};

class JpegByteStreamTokenTest : public ::testing::TestWithParam<TokenCase> {};

TEST_P(JpegByteStreamTokenTest, SplitsBytesIntoTokens) {
  const TokenCase& c = GetParam();
  Utils::MemoryDataView view(c.FBytes);
  JpegByteStream stream(view, 0, JpegByteStream::kToEnd);
  stream.setPosition(c.FStart);
  // A peek answers the token without moving; taking it moves past all its bytes.
  EXPECT_EQ(stream.getMarkerOrData(), c.FToken);
  EXPECT_EQ(stream.position(), c.FStart);
  EXPECT_EQ(stream.skipMarkerOrData(), c.FToken);
  EXPECT_EQ(stream.position(), c.FPositionAfter);
  // The same answer from a fresh stream, without the memo of the peek.
  JpegByteStream fresh(view, 0, JpegByteStream::kToEnd);
  std::uint64_t position = c.FStart;
  EXPECT_EQ(fresh.extractMarkerOrData(position), c.FToken);
  EXPECT_EQ(position, c.FPositionAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Tokens, JpegByteStreamTokenTest,
    ::testing::Values(
        //        name                 bytes                          start token   after
        TokenCase{"DataByte",          {0x12, 0x34},                  0,    0x0012, 1},
        TokenCase{"StuffedFF",         {0xFF, 0x00, 0x12},            0,    0x00FF, 2},
        TokenCase{"FillBeforeStuffing",{0xFF, 0xFF, 0xFF, 0x00, 0x12},0,    0x00FF, 4},
        TokenCase{"Marker",            {0xFF, 0xD8, 0xFF},            0,    0xFFD8, 2},
        TokenCase{"FillBeforeMarker",  {0xFF, 0xFF, 0xD8},            0,    0xFFD8, 3},
        TokenCase{"RestartMarker",     {0x00, 0xFF, 0xFF, 0xD3},      1,    0xFFD3, 4},
        TokenCase{"FFAtLastPosition",  {0x12, 0xFF},                  1,    0xFFFF, 1},
        TokenCase{"FillRunToTheEnd",   {0x12, 0xFF, 0xFF, 0xFF},      1,    0xFFFF, 1},
        TokenCase{"AtTheEnd",          {0x12, 0x34},                  2,    0xFFFF, 2},
        TokenCase{"EmptyStream",       {},                            0,    0xFFFF, 0}),
    [](const auto& info) { return std::string(info.param.FName); });

TEST(JpegByteStreamTest, RawReadsNeedEveryByteAndMoveOnlyOnSuccess) {
  Utils::MemoryDataView view(Bytes{1, 2, 3, 4, 5});
  JpegByteStream stream(view, 0, JpegByteStream::kToEnd);
  stream.setVerboseDebug(true);
  TestKit::LogCapture capture;
  stream.setPosition(2);
  std::array<std::uint8_t, 4> record{};
  EXPECT_FALSE(stream.consumeRawBytes(record.data(), 4));
  EXPECT_EQ(stream.position(), 2u);
  EXPECT_TRUE(stream.consumeRawBytes(record.data(), 3));
  EXPECT_EQ(record, (std::array<std::uint8_t, 4>{3, 4, 5, 0}));
  EXPECT_EQ(stream.position(), 5u);
  std::uint8_t byte = 0;
  EXPECT_FALSE(stream.consumeRawByte(byte));
  EXPECT_FALSE(stream.consumeRawBytes(record.data(), 1));
  // Raw reads take 0xFF as it stands, no stuffing or marker meaning.
  Utils::MemoryDataView markers(Bytes{0xFF, 0x00, 0xFF, 0xD9});
  JpegByteStream raw(markers, 0, JpegByteStream::kToEnd);
  std::uint16_t value = 0;
  ASSERT_TRUE(raw.consumeRawValue(value));
  EXPECT_TRUE(raw.consumeRawByte(byte));
  EXPECT_EQ(byte, 0xFF);
  EXPECT_EQ(raw.position(), 3u);
  EXPECT_TRUE(capture.messages().empty());
}

TEST(JpegByteStreamTest, PositionPastTheEndStopsAtTheEndWithAnError) {
  Utils::MemoryDataView view(Bytes{1, 2, 3});
  JpegByteStream stream(view, 0, JpegByteStream::kToEnd);
  TestKit::LogCapture capture;
  stream.setPosition(3);
  EXPECT_EQ(stream.position(), 3u);
  EXPECT_TRUE(capture.messages().empty());
  EXPECT_TRUE(stream.isMarker());  // nothing to read counts as a marker byte
  stream.setPosition(4);
  EXPECT_EQ(stream.position(), 3u);
  EXPECT_EQ(countLines(capture, "Invalid Position=0x4"), 1u);
}

// Each window starts on a multiple of 8192 and holds 16384 bytes, so a forward
// reader asks the view once per 16384 bytes, and never beyond the stream.
TEST(JpegByteStreamTest, ReadsThroughWindowsInsideTheStream) {
  const Bytes bytes = plainBytes(50000);
  TestKit::FaultyDataView view(bytes);
  const std::uint64_t begin = 100;
  const std::uint64_t end = 40100;
  JpegByteStream stream(view, begin, end);
  ASSERT_EQ(stream.length(), 40000u);
  for (std::uint64_t p = 0; p < stream.length(); ++p) ASSERT_EQ(stream.byteAt(p), bytes[begin + p]) << p;
  EXPECT_EQ(view.reads(), 3u);
  for (const auto& [offset, length] : view.requests()) {
    EXPECT_GE(offset, begin);
    EXPECT_LE(offset + length, end);
  }
  EXPECT_EQ(view.requests().back(), (std::pair<std::uint64_t, std::uint32_t>{begin + 32768, 40000 - 32768}));
  // A raw record of up to 8192 bytes always fits in the window loaded for it.
  std::vector<std::uint8_t> record(8192);
  stream.setPosition(8191);
  ASSERT_TRUE(stream.consumeRawBytes(record.data(), record.size()));
  EXPECT_TRUE(std::equal(record.begin(), record.end(), bytes.begin() + begin + 8191));
  EXPECT_EQ(stream.byteAt(stream.length()), 0xFF);
}

TEST(JpegByteStreamTest, UnreadableDataWithoutGapsThrows) {
  TestKit::FaultyDataView view(plainBytes(20000));
  view.failRange(16384, 16385);
  JpegByteStream stream(view, 0, JpegByteStream::kToEnd);
  EXPECT_NO_THROW(stream.byteAt(8191));
  EXPECT_THROW(stream.byteAt(16384), Utils::DataAccessError);
}

struct GapCase {
  const char* FName;
  std::uint64_t FGapBegin;
  std::uint64_t FGapLength;
};

class JpegByteStreamGapTest : public ::testing::TestWithParam<GapCase> {};

// With a gap applied the stream reads the bytes outside it back to back;
// positions with no byte behind them read as missing, and no byte outside the
// stream's range of the view is ever asked for.
TEST_P(JpegByteStreamGapTest, ReadsAroundTheGap) {
  const GapCase& c = GetParam();
  const std::uint64_t begin = 10;
  const std::uint64_t length = 40000;
  Bytes bytes = plainBytes(begin + length + 10, 3);
  TestKit::FaultyDataView view(bytes);
  JpegByteStream stream(view, begin, begin + length);
  stream.addGap(c.FGapBegin, c.FGapLength);

  Bytes expected;
  for (std::uint64_t p = 0; p < length; ++p)
    if (p < c.FGapBegin || p - c.FGapBegin >= c.FGapLength) expected.push_back(bytes[begin + p]);
  for (std::uint64_t p = 0; p < expected.size(); ++p) ASSERT_EQ(stream.byteAt(p), expected[p]) << p;
  for (std::uint64_t p = expected.size(); p < length; p += 997) ASSERT_EQ(stream.byteAt(p), 0xFF) << p;

  // Raw reads and tokens across the gap's start, as the bit reader takes them.
  if (c.FGapBegin >= 2 && c.FGapBegin < expected.size()) {
    stream.setPosition(c.FGapBegin - 2);
    std::array<std::uint8_t, 3> record{};
    ASSERT_TRUE(stream.consumeRawBytes(record.data(), record.size()));
    EXPECT_EQ(record[0], bytes[begin + c.FGapBegin - 2]);
    EXPECT_EQ(record[1], bytes[begin + c.FGapBegin - 1]);
    EXPECT_EQ(record[2], bytes[begin + c.FGapBegin + c.FGapLength]);
    stream.setPosition(c.FGapBegin - 1);
    EXPECT_EQ(stream.skipMarkerOrData(), bytes[begin + c.FGapBegin - 1]);
    EXPECT_EQ(stream.skipMarkerOrData(), bytes[begin + c.FGapBegin + c.FGapLength]);
  }
  std::uint64_t last = expected.size();
  EXPECT_EQ(stream.extractMarkerOrData(last), JpegByteStream::kNoToken);
  for (const auto& [offset, size] : view.requests()) {
    EXPECT_GE(offset, begin);
    EXPECT_LE(offset + size, begin + length);
  }

  // Dropping the gap restores the raw numbering.
  stream.clearGaps();
  for (std::uint64_t p = 0; p < length; p += 1009) ASSERT_EQ(stream.byteAt(p), bytes[begin + p]) << p;
}

INSTANTIATE_TEST_SUITE_P(
    Gaps, JpegByteStreamGapTest,
    ::testing::Values(
        //      name                 begin  length
        GapCase{"Small",             1000,  10},
        GapCase{"AcrossWindows",     8000,  20000},
        GapCase{"OneWholeWindow",    16384, 16384},
        GapCase{"AtPositionZero",    0,     16384},
        GapCase{"ReachingTheEnd",    30000, 10000},
        GapCase{"PastTheEnd",        35000, 1u << 30},
        GapCase{"WholeStream",       0,     40000},
        GapCase{"WrapsAround",       20000, ~std::uint64_t{0}}),
    [](const auto& info) { return std::string(info.param.FName); });

TEST(JpegByteStreamTest, UnreadablePieceAfterAGapReadsAsMissing) {
  TestKit::FaultyDataView view(plainBytes(40000));
  view.failRange(30000, 30001);
  JpegByteStream stream(view, 0, JpegByteStream::kToEnd);
  stream.setVerboseDebug(true);
  TestKit::LogCapture capture;
  stream.addGap(100, 100);
  EXPECT_NE(stream.byteAt(100), 0xFF);
  EXPECT_EQ(stream.byteAt(29950), 0xFF);
  EXPECT_EQ(countLines(capture, "No data at Position=0x74fe"), 1u);
}

// A trial gap that reaches the end leaves a tail of positions without bytes;
// a fill-byte run into that tail ends the stream without one read per byte.
TEST(JpegByteStreamTest, FillRunIntoTheTailAfterAGapEndsTheStream) {
  Bytes bytes = plainBytes(1 << 20);
  for (std::size_t i = 1000; i < 2000; ++i) bytes[i] = 0xFF;
  TestKit::FaultyDataView view(bytes);
  JpegByteStream stream(view, 0, JpegByteStream::kToEnd);
  stream.addGap(2000, (1 << 20) - 2000);
  view.resetReads();
  EXPECT_EQ(stream.getMarkerOrData(1000), JpegByteStream::kNoToken);
  EXPECT_LT(view.reads(), 4u);
}

}  // namespace
}  // namespace JpegByteStreamTestFile

}  // namespace ContentRecognition::Jpeg
