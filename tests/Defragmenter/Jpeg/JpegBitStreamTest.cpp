#include "Defragmenter/Jpeg/Impl/JpegBitStream.h"

#include "BlockIO/MemoryDataView.h"
#include "Defragmenter/Jpeg/Impl/JpegByteStream.h"
#include "Defragmenter/Jpeg/JpegTestKit.h"
#include "Foundation/Log.h"

#include <gtest/gtest.h>

namespace ContentRecognition::Jpeg {

namespace JpegBitStreamTestFile {
namespace {

using JpegTest::Bytes;
using JpegTest::countLines;

struct Read {
  std::uint32_t FCount;
  EBitRead FStatus;
  std::uint32_t FValue;
  std::uint32_t FBitsRead;
};

struct ReadCase {
  const char* FName;
  Bytes FBytes;
  std::vector<Read> FReads;
  const char* FPositionAfter;
  std::uint16_t FLastMarker;
};

class JpegBitStreamReadTest : public ::testing::TestWithParam<ReadCase> {};

// Each read is peeked first: the peek answers what the read then does and
// moves nothing.
TEST_P(JpegBitStreamReadTest, ReadsBitsUpToMarkers) {
  const ReadCase& c = GetParam();
  Utils::MemoryDataView view(c.FBytes);
  JpegByteStream bytes(view, 0, JpegByteStream::kToEnd);
  JpegBitStream bits(bytes);
  for (std::size_t i = 0; i < c.FReads.size(); ++i) {
    const Read& r = c.FReads[i];
    SCOPED_TRACE(i);
    const std::string before = bits.positionString();
    std::uint32_t value = 99, bitsRead = 99;
    EXPECT_EQ(bits.peek(r.FCount, value, bitsRead), r.FStatus);
    EXPECT_EQ(value, r.FValue);
    EXPECT_EQ(bitsRead, r.FBitsRead);
    EXPECT_EQ(bits.positionString(), before);
    EXPECT_EQ(bytes.position(), bits.bytePosition());
    EXPECT_EQ(bits.read(r.FCount, value, bitsRead), r.FStatus);
    EXPECT_EQ(value, r.FValue);
    EXPECT_EQ(bitsRead, r.FBitsRead);
  }
  EXPECT_EQ(bits.positionString(), c.FPositionAfter);
  EXPECT_EQ(bits.lastEncounteredMarker(), c.FLastMarker);
}

using S = EBitRead;
INSTANTIATE_TEST_SUITE_P(
    Reads, JpegBitStreamReadTest,
    ::testing::Values(
        ReadCase{"StuffedFFAndEOI", {0xFF, 0x00, 0xA5, 0xFF, 0xD9},
                 {{8, S::Complete, 0xFF, 8}, {4, S::Complete, 0xA, 4}, {4, S::Marker, 0x5, 4}, {1, S::Marker, 0, 0}},
                 "0003.0", 0xFFD9},
        ReadCase{"FillBytesBeforeRestart", {0xAB, 0xFF, 0xFF, 0xFF, 0xD0, 0x12},
                 {{12, S::Marker, 0xAB, 8}, {8, S::Marker, 0, 0}},
                 "0001.0", 0xFFD0},
        ReadCase{"SixteenBitsFromBit3BeforeEOI", {0x00, 0xB6, 0xFF, 0xD9},
                 {{8, S::Complete, 0, 8}, {3, S::Complete, 0x5, 3}, {16, S::Marker, 0x16, 5}},
                 "0002.0", 0xFFD9},
        ReadCase{"AcrossBytes", {0x12, 0x34, 0x56},
                 {{4, S::Complete, 0x1, 4}, {12, S::Complete, 0x234, 12}, {0, S::Complete, 0, 0}, {5, S::Complete, 0xA, 5}},
                 "0002.5", 0},
        ReadCase{"InvalidMarkerCode", {0x12, 0xFF, 0x02},
                 {{8, S::Failed, 0x12, 8}, {1, S::Failed, 0, 0}},
                 "0001.0", 0},
        ReadCase{"EndOfData", {0x12},
                 {{4, S::Complete, 0x1, 4}, {8, S::Failed, 0x2, 4}, {1, S::Failed, 0, 0}},
                 "0001.0", 0},
        ReadCase{"FillBytesToTheEnd", {0x12, 0xFF, 0xFF},
                 {{8, S::Failed, 0x12, 8}},
                 "0001.0", 0},
        ReadCase{"NonRestartMarker", {0x12, 0xFF, 0xDC},
                 {{8, S::Marker, 0x12, 8}},
                 "0001.0", 0xFFDC},
        // Standing on a marker from the start changes nothing, not even the
        // last encountered marker.
        ReadCase{"StartsOnMarker", {0xFF, 0xD0, 0x12},
                 {{8, S::Marker, 0, 0}},
                 "0000.0", 0}),
    [](const auto& info) { return std::string(info.param.FName); });

TEST(JpegBitStreamTest, SkipsBitsAndTheRestOfAByte) {
  Utils::MemoryDataView view(Bytes{0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD0});
  JpegByteStream bytes(view, 0, JpegByteStream::kToEnd);
  JpegBitStream bits(bytes);
  bits.skipToEndOfByte();
  EXPECT_EQ(bits.positionString(), "0000.0");
  bits.skip(3);
  EXPECT_EQ(bits.positionString(), "0000.3");
  bits.skipToEndOfByte();
  EXPECT_EQ(bits.positionString(), "0001.0");
  bits.skip(13);  // the stuffed pair counts as one byte
  EXPECT_EQ(bits.positionString(), "0003.5");
  std::uint32_t value = 0, bitsRead = 0;
  EXPECT_EQ(bits.read(3, value, bitsRead), EBitRead::Marker);
  EXPECT_EQ(value, 0x4u);
  std::uint8_t marker = 0;
  bits.consumeMarker(marker);
  EXPECT_EQ(marker, 0xD0);
  EXPECT_EQ(bits.positionString(), "0006.0");
}

TEST(JpegBitStreamTest, ConsumingAMarkerOnDataLogsAndTakesTheByte) {
  Utils::MemoryDataView view(Bytes{0x3A, 0x12});
  JpegByteStream bytes(view, 0, JpegByteStream::kToEnd);
  JpegBitStream bits(bytes);
  TestKit::LogCapture capture;
  std::uint8_t marker = 0;
  bits.consumeMarker(marker);
  EXPECT_EQ(marker, 0x3A);
  EXPECT_EQ(bits.bytePosition(), 1u);
  EXPECT_EQ(countLines(capture, "Attempt to consume markert, but current value isn't a marker. Token=58"), 1u);
  std::uint32_t value = 0, bitsRead = 0;
  EXPECT_EQ(bits.peek(8, value, bitsRead), EBitRead::Failed);  // the end follows the 0x12
  EXPECT_EQ(value, 0x12u);
}

TEST(JpegBitStreamTest, SeekResumesAtARecordedBit) {
  const Bytes data = JpegTest::plainBytes(64);
  Utils::MemoryDataView view(data);
  JpegByteStream bytes(view, 0, JpegByteStream::kToEnd);
  JpegBitStream bits(bytes);
  std::uint32_t value = 0, bitsRead = 0;
  bits.read(13, value, bitsRead);
  const std::uint64_t mark = bits.position();
  EXPECT_EQ(mark, 13u);
  std::uint32_t first = 0;
  bits.read(16, first, bitsRead);
  bits.read(20, value, bitsRead);
  bits.seek(mark);
  std::uint32_t again = 0;
  EXPECT_EQ(bits.read(16, again, bitsRead), EBitRead::Complete);
  EXPECT_EQ(again, first);
}

// With a gap the bits run on from the byte before the gap to the byte after
// it; seek drops the gap again.
TEST(JpegBitStreamTest, SeekWithGapReadsAcrossTheGap) {
  Bytes data{0x12, 0x34, 0xEE, 0xEE, 0xEE, 0x56, 0x78};
  Utils::MemoryDataView view(data);
  JpegByteStream bytes(view, 0, JpegByteStream::kToEnd);
  JpegBitStream bits(bytes);
  bits.seekWithGap(2, 3, 12);
  std::uint32_t value = 0, bitsRead = 0;
  EXPECT_EQ(bits.read(16, value, bitsRead), EBitRead::Complete);
  EXPECT_EQ(value, 0x4567u);
  EXPECT_EQ(bits.positionString(), "0003.4");
  bits.seek(12);
  EXPECT_EQ(bits.read(16, value, bitsRead), EBitRead::Complete);
  EXPECT_EQ(value, 0x4EEEu);
  // A gap over the rest of the data leaves nothing to read after the gap.
  bits.seekWithGap(2, 100, 8);
  EXPECT_EQ(bits.read(16, value, bitsRead), EBitRead::Failed);
  EXPECT_EQ(bitsRead, 8u);
  EXPECT_EQ(value, 0x34u);
}

// The scan decoding meets markers and invalid codes on every failed gap
// length it tries: these lines are written only for a verbose stream.
TEST(JpegBitStreamTest, TracesMarkersOnlyWhenVerbose) {
  Utils::MemoryDataView view(Bytes{0x12, 0xFF, 0x02, 0x34, 0xFF, 0xDC});
  for (const bool verbose : {false, true}) {
    JpegByteStream bytes(view, 0, JpegByteStream::kToEnd);
    bytes.setVerboseDebug(verbose);
    JpegBitStream bits(bytes);
    EXPECT_EQ(bits.verboseDebug(), verbose);
    TestKit::LogCapture capture;
    std::uint32_t value = 0, bitsRead = 0;
    EXPECT_EQ(bits.read(8, value, bitsRead), EBitRead::Failed);
    EXPECT_EQ(bits.read(8, value, bitsRead), EBitRead::Failed);
    bits.seek(3 * 8);
    EXPECT_EQ(bits.read(8, value, bitsRead), EBitRead::Marker);
    const std::size_t expected = verbose ? 1 : 0;
    EXPECT_EQ(countLines(capture, "Invalid value in bytestream. ValueInByteStream=0xff02"), expected);
    EXPECT_EQ(countLines(capture, "Invalid value in bytestream"), 2 * expected);
    EXPECT_EQ(countLines(capture, "Found non-reset marker in bytestream. ValueInByteStream=0xffdc"), expected);
  }
}

TEST(JpegBitStreamTest, LogShowsPositionAndToken) {
  Bytes data(0x1A4, 0x00);
  data.push_back(0x3A);
  data.push_back(0x00);
  Utils::MemoryDataView view(data);
  JpegByteStream bytes(view, 0, JpegByteStream::kToEnd);
  JpegBitStream bits(bytes);
  bits.seek(0x1A4 * 8 + 5);
  TestKit::LogCapture capture;
  LOGG_INFO << Log::ObjectLogLineLabel("Stream") << bits;
  EXPECT_EQ(countLines(capture, "Position=01A4.5 ValueInByteStream=3A"), 1u);
  bits.skipToEndOfByte();
  bits.skip(8);
  EXPECT_EQ(bits.positionString(), "01A6.0");
  LOGG_INFO << Log::ObjectLogLineLabel("Stream") << bits;
  EXPECT_EQ(countLines(capture, "ValueInByteStream=FFFF"), 1u);
}

}  // namespace
}  // namespace JpegBitStreamTestFile

}  // namespace ContentRecognition::Jpeg
