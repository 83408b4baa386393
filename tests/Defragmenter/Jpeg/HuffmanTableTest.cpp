#include "Defragmenter/Jpeg/Impl/HuffmanTable.h"

#include "BlockIO/MemoryDataView.h"
#include "Defragmenter/Jpeg/Impl/JpegBitStream.h"
#include "Defragmenter/Jpeg/Impl/JpegByteStream.h"
#include "Defragmenter/Jpeg/Impl/JpegContainer.h"
#include "Defragmenter/Jpeg/Impl/SegmentDHT.h"
#include "Defragmenter/Jpeg/JpegTestKit.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

namespace ContentRecognition::Jpeg {

namespace HuffmanTableTestFile {
namespace {

using JpegTest::Bytes;
using JpegTest::countLines;

// The payloads of the four DHT segments of cjpeg's baseline output: the
// example tables of the JPEG standard (Annex K), luminance DC 0 and AC 0,
// chrominance DC 1 and AC 1, each with its class/destination byte.
Bytes annexKTables() {
  const Bytes file = TestKit::readFileBytes(TestKit::fixturePath("jpeg/baseline.jpg"));
  Bytes out;
  for (std::size_t p = 2; p + 4 <= file.size() && file[p + 1] != 0xDA;) {
    const std::size_t length = std::size_t{file[p + 2]} << 8 | file[p + 3];
    if (file[p + 1] == 0xC4) out.insert(out.end(), file.begin() + p + 4, file.begin() + p + 2 + length);
    p += 2 + length;
  }
  EXPECT_EQ(out.size(), 29u + 179u + 29u + 179u);
  return out;
}

// FF C4, the length field and the payload.
Bytes dhtSegment(const Bytes& payload) { return JpegTest::segmentBytes(0xC4, payload); }

// The bits, padded with 1-bits to a whole byte, each FF stuffed, then `tail`.
Bytes packBits(const std::string& bits, const Bytes& tail) {
  std::string padded = bits;
  while (padded.size() % 8 != 0) padded += '1';
  Bytes out;
  for (std::size_t i = 0; i < padded.size(); i += 8) {
    const auto byte = static_cast<std::uint8_t>(std::stoul(padded.substr(i, 8), nullptr, 2));
    out.push_back(byte);
    if (byte == 0xFF) out.push_back(0x00);
  }
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

// A segment parsed from bytes placed at stream position 0.
struct ParsedDHT {
  explicit ParsedDHT(const Bytes& bytes)
      : FLength(static_cast<std::uint16_t>(bytes[2] << 8 | bytes[3])),
        FView(bytes),
        FStream(FView, 0, JpegByteStream::kToEnd),
        FSegment(std::make_unique<SegmentDHT>(0, 0, FLength)) {}
  bool parse() {
    JpegContainer container(0);
    return FSegment->parseSegment(FStream, container);
  }
  std::uint16_t FLength;
  Utils::MemoryDataView FView;
  JpegByteStream FStream;
  std::unique_ptr<SegmentDHT> FSegment;
};

struct Code {
  char FKind;  // 'D' DC table, 'A' AC table
  std::uint32_t FId;
  const char* FBits;
  std::uint16_t FSymbol;
};

// Codes as the standard's tables K.3 to K.6 print them.
TEST(HuffmanTableTest, AnnexKTablesDecodeTheirCodes) {
  ParsedDHT dht(dhtSegment(annexKTables()));
  ASSERT_TRUE(dht.parse());
  const SegmentDHT& segment = *dht.FSegment;
  EXPECT_TRUE(segment.hasDcTable(0) && segment.hasDcTable(1) && segment.hasAcTable(0) && segment.hasAcTable(1));
  EXPECT_FALSE(segment.hasDcTable(2) || segment.hasAcTable(3) || segment.hasDcTable(4) || segment.hasAcTable(99));
  EXPECT_THROW(segment.dcTable(4), std::out_of_range);

  const Code codes[] = {
      {'D', 0, "00", 0},          {'D', 0, "010", 1},          {'D', 0, "110", 5},
      {'D', 0, "1110", 6},        {'D', 0, "111111110", 11},   {'A', 0, "1010", 0x00},
      {'A', 0, "00", 0x01},       {'A', 0, "01", 0x02},        {'A', 0, "100", 0x03},
      {'A', 0, "1100", 0x11},     {'A', 0, "11111111001", 0xF0}, {'A', 0, "1111111111111110", 0xFA},
      {'D', 1, "00", 0},          {'D', 1, "01", 1},           {'D', 1, "10", 2},
      {'D', 1, "110", 3},         {'D', 1, "11111111110", 11}, {'A', 1, "00", 0x00},
      {'A', 1, "01", 0x01},       {'A', 1, "100", 0x02},       {'A', 1, "1111111010", 0xF0},
      {'A', 1, "1111111111111110", 0xFA},
  };
  std::string bits;
  for (const Code& c : codes) bits += c.FBits;
  Utils::MemoryDataView view(packBits(bits, {0xFF, 0xD9}));
  JpegByteStream bytes(view, 0, JpegByteStream::kToEnd);
  JpegBitStream stream(bytes);
  for (const Code& c : codes) {
    SCOPED_TRACE(c.FBits);
    const HuffmanTable& table = c.FKind == 'D' ? segment.dcTable(c.FId) : segment.acTable(c.FId);
    std::uint16_t symbol = 0;
    ASSERT_EQ(table.extractCode(stream, symbol), ECodeRead::Symbol);
    EXPECT_EQ(symbol, c.FSymbol);
  }
  // The 1-bits that pad the last byte are no code: they are skipped and
  // the marker is reported.
  std::uint16_t marker = 0;
  EXPECT_EQ(segment.acTable(0).extractCode(stream, marker), ECodeRead::Marker);
  EXPECT_EQ(marker, 0xFFD9);
  EXPECT_EQ(stream.bitPosition(), 0u);
  EXPECT_EQ(bytes.getMarkerOrData(), 0xFFD9);
}

struct Decode {
  ECodeRead FResult;
  std::uint16_t FOut;
};

struct ExtractCase {
  const char* FName;
  Bytes FBytes;
  std::vector<Decode> FDecodes;
  const char* FPositionAfter;
};

class HuffmanTableExtractTest : public ::testing::TestWithParam<ExtractCase> {};

// Decodes with the standard's luminance AC table (or its DC table where the
// case says so), whose longest code is 16 bits: 1111111111111110 for 0xFA.
TEST_P(HuffmanTableExtractTest, DecodesUpToMarkers) {
  const ExtractCase& c = GetParam();
  ParsedDHT dht(dhtSegment(annexKTables()));
  ASSERT_TRUE(dht.parse());
  const HuffmanTable& table =
      std::string(c.FName).find("Dc") != std::string::npos ? dht.FSegment->dcTable(0) : dht.FSegment->acTable(0);
  Utils::MemoryDataView view(c.FBytes);
  JpegByteStream bytes(view, 0, JpegByteStream::kToEnd);
  JpegBitStream stream(bytes);
  for (const Decode& d : c.FDecodes) {
    std::uint16_t out = 0;
    EXPECT_EQ(table.extractCode(stream, out), d.FResult);
    if (d.FResult == ECodeRead::Symbol || d.FResult == ECodeRead::Marker) {
      EXPECT_EQ(out, d.FOut);
    }
  }
  EXPECT_EQ(stream.positionString(), c.FPositionAfter);
}

using R = ECodeRead;
INSTANTIATE_TEST_SUITE_P(
    Codes, HuffmanTableExtractTest,
    ::testing::Values(
        ExtractCase{"SixteenBitCodeBeforeMarker", {0xFF, 0x00, 0xFE, 0xFF, 0xD9},
                    {{R::Symbol, 0xFA}, {R::Marker, 0xFFD9}}, "0003.0"},
        // Only 8 of its 16 bits before the marker: they are padding.
        ExtractCase{"SixteenBitCodeCutByMarker", {0xFF, 0x00, 0xFF, 0xD9}, {{R::Marker, 0xFFD9}}, "0002.0"},
        ExtractCase{"DcPaddingBeforeRestart", {0x3F, 0xFF, 0xFF, 0xD3},
                    {{R::Symbol, 0}, {R::Marker, 0xFFD3}, {R::Marker, 0xFFD3}}, "0001.0"},
        // 010 00 00, then a 0 that only begins a code: padding just the same.
        ExtractCase{"DcZeroBitPaddingBeforeMarker", {0x40, 0xFF, 0xD0},
                    {{R::Symbol, 1}, {R::Symbol, 0}, {R::Symbol, 0}, {R::Marker, 0xFFD0}}, "0001.0"},
        ExtractCase{"MarkerAtTheStart", {0xFF, 0xD9}, {{R::Marker, 0}}, "0000.0"},
        // 1111111111111111 begins no code: the stream does not move.
        ExtractCase{"AllOnes", {0xFF, 0x00, 0xFF, 0x00, 0x12}, {{R::NoCode, 0}, {R::NoCode, 0}}, "0000.0"},
        ExtractCase{"InvalidMarkerCode", {0x12, 0xFF, 0x02}, {{R::ReadFailed, 0}}, "0000.0"},
        ExtractCase{"EndOfData", {0xA5}, {{R::ReadFailed, 0}}, "0000.0"}),
    [](const auto& info) { return std::string(info.param.FName); });

// A bit string that begins no code within 16 bits is common during a gap
// search, which tries every gap length: the line saying so is trace-level
// and only written for a verbose table, like its sibling lines.
TEST(HuffmanTableTest, NoMatchIsTracedOnlyForAVerboseTable) {
  HuffmanTable table;
  ASSERT_TRUE(table.define(16, 0x0001, 7));
  ASSERT_TRUE(table.define(17, 0x0000, 8));  // longer than any look-ahead
  Utils::MemoryDataView view(Bytes{0x00, 0x00, 0x00, 0x00});
  JpegByteStream bytes(view, 0, JpegByteStream::kToEnd);
  JpegBitStream stream(bytes);
  TestKit::LogCapture capture;
  std::uint16_t out = 0;
  EXPECT_EQ(table.extractCode(stream, out), ECodeRead::NoCode);
  EXPECT_TRUE(capture.messages().empty());
  table.setVerboseDebug(true);
  EXPECT_EQ(table.extractCode(stream, out), ECodeRead::NoCode);
  ASSERT_EQ(countLines(capture, "Failing: No match. Stream="), 1u);
  EXPECT_NE(capture.lines().front().find("(trace)"), std::string::npos) << capture.lines().front();
  EXPECT_EQ(stream.positionString(), "0000.0");
}

TEST(HuffmanTableTest, EmptyTableDecodesNothing) {
  Utils::MemoryDataView view(Bytes{0x12, 0x34, 0x56, 0xFF, 0xD9});
  JpegByteStream bytes(view, 0, JpegByteStream::kToEnd);
  JpegBitStream stream(bytes);
  std::uint16_t out = 0;
  EXPECT_TRUE(HuffmanTable::emptyTable().empty());
  EXPECT_EQ(HuffmanTable::emptyTable().extractCode(stream, out), ECodeRead::NoCode);
  EXPECT_EQ(stream.positionString(), "0000.0");
  stream.seek(2 * 8);
  EXPECT_EQ(HuffmanTable::emptyTable().extractCode(stream, out), ECodeRead::Marker);
  EXPECT_EQ(out, 0xFFD9);
}

TEST(HuffmanTableTest, DefineRefusesACodeBehindAShorterOne) {
  HuffmanTable table;
  TestKit::LogCapture capture;
  ASSERT_TRUE(table.define(2, 0b01, 'a'));
  EXPECT_FALSE(table.define(3, 0b010, 'b'));
  EXPECT_EQ(countLines(capture, "Failing: Already have code matching bitstring prefix. BitCount=0x1 BitString=0x2 Code=98"),
            1u);
  EXPECT_TRUE(table.define(3, 0b100, 'c'));
}

// Codes longer than the 9-bit prefix are answered in one more step; a code
// defined after longer ones that begin with it hides them, as the trie walk
// stops at it.
TEST(HuffmanTableTest, LookupAnswersLongCodesAsTheWalk) {
  HuffmanTable table;
  ASSERT_TRUE(table.define(14, 0b11111111111110, 'x'));
  ASSERT_TRUE(table.define(12, 0b111111111111, 'y'));
  ASSERT_TRUE(table.define(16, 0b1111111100000001, 'z'));
  ASSERT_TRUE(table.define(3, 0b000, 's'));
  struct Lookup {
    std::uint32_t FBits;
    bool FFound;
    std::uint32_t FLength;
    std::uint16_t FSymbol;
  };
  for (const Lookup& c : {Lookup{0b1111111111111000, true, 12, 'y'}, Lookup{0b1111111111110111, true, 12, 'y'},
                          Lookup{0b1111111100000001, true, 16, 'z'}, Lookup{0b1111111100000000, false, 0, 0},
                          Lookup{0b1111111000000000, false, 0, 0}, Lookup{0b0001111111111111, true, 3, 's'}}) {
    SCOPED_TRACE(c.FBits);
    std::uint32_t length = 0;
    std::uint16_t symbol = 0;
    ASSERT_EQ(table.lookup(c.FBits, length, symbol), c.FFound);
    if (!c.FFound) continue;
    EXPECT_EQ(length, c.FLength);
    EXPECT_EQ(symbol, c.FSymbol);
  }
}

struct DhtCase {
  const char* FName;
  Bytes FBytes;  // from FF C4 on, and whatever follows in the stream
  bool FParsed;
  std::vector<const char*> FMessages;
  const char* FTables;  // defined tables: "D0 A1" ...
};

class SegmentDHTTest : public ::testing::TestWithParam<DhtCase> {};

std::string definedTables(const SegmentDHT& s) {
  std::string out;
  for (std::uint32_t id = 0; id < 4; ++id)
    if (s.hasDcTable(id)) out += (out.empty() ? "D" : " D") + std::to_string(id);
  for (std::uint32_t id = 0; id < 4; ++id)
    if (s.hasAcTable(id)) out += (out.empty() ? "A" : " A") + std::to_string(id);
  return out;
}

TEST_P(SegmentDHTTest, ChecksEveryTable) {
  const DhtCase& c = GetParam();
  ParsedDHT dht(c.FBytes);
  TestKit::LogCapture capture;
  EXPECT_EQ(dht.parse(), c.FParsed);
  for (const char* m : c.FMessages) EXPECT_EQ(countLines(capture, m), 1u) << m;
  EXPECT_EQ(capture.messages().size(), c.FMessages.size());
  EXPECT_EQ(definedTables(*dht.FSegment), c.FTables);
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A table head: class/destination and the counts of code lengths 1 to 16.
Bytes head(std::uint8_t classAndDestination, std::initializer_list<std::pair<int, std::uint8_t>> counts) {
  Bytes out(17, 0);
  out[0] = classAndDestination;
  for (const auto& [length, count] : counts) out[static_cast<std::size_t>(length)] = count;
  return out;
}

// Two codes of length 2 for DC destination 0.
const Bytes kSmallDc0 = cat({head(0x00, {{2, 2}}), {0x00, 0x01}});
const Bytes kSmallAc0 = cat({head(0x10, {{2, 2}}), {0x00, 0x01}});
// The same bytes with a length field that claims `extra` more.
Bytes withLength(const Bytes& payload, int extra) {
  Bytes s = dhtSegment(payload);
  const std::size_t length = payload.size() + 2 + static_cast<std::size_t>(extra);
  s[2] = static_cast<std::uint8_t>(length >> 8);
  s[3] = static_cast<std::uint8_t>(length);
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Segments, SegmentDHTTest,
    ::testing::Values(
        DhtCase{"FourStandardTables", dhtSegment(annexKTables()), true, {}, "D0 D1 A0 A1"},
        DhtCase{"EmptyPayload", dhtSegment({}), true, {}, ""},
        // Counts all 0 define nothing, so the destination may come again.
        DhtCase{"AllCountsZero", dhtSegment(cat({head(0x00, {}), kSmallDc0})), true, {}, "D0"},
        DhtCase{"SameDestinationOtherClass", dhtSegment(cat({kSmallDc0, head(0x10, {{1, 1}}), {0x00}})), true, {},
                "D0 A0"},
        DhtCase{"DuplicateDestination", dhtSegment(cat({kSmallDc0, kSmallDc0})), false,
                {"Failing: Duplicate table class/destination. TableClass=0 TableDestination=0",
                 "Failing: Could not read table. "},
                "D0"},
        DhtCase{"TableClassTwo", dhtSegment(cat({head(0x20, {{2, 2}}), {0, 1}})), false,
                {"Failing: Unexpected table class. TableClass=2", "Failing: Could not read table. "}, ""},
        DhtCase{"DestinationFour", dhtSegment(cat({head(0x14, {{2, 2}}), {0, 1}})), false,
                {"Failing: Unexpected table destination. TableDestination=4", "Failing: Could not read table. "}, ""},
        DhtCase{"CountsOverfillTheLength", dhtSegment(cat({head(0x01, {{8, 12}}), {1, 2, 3, 4, 5}})), false,
                {"Failing: Not enough data remaining. ", "Failing: Could not read table. "}, "D1"},
        DhtCase{"SymbolsPastTheDataEnd", withLength(cat({head(0x01, {{8, 12}}), {1, 2, 3, 4, 5}}), 7), false,
                {"Failing: Could not read from stream. ", "Failing: Could not read table. "}, "D1"},
        DhtCase{"TooManyCodesOfOneLength", dhtSegment(cat({head(0x00, {{1, 3}}), {1, 2, 3}})), false,
                {"Value too large BitString=2 BitCount=1", "Failing: Could not read table. "}, "D0"},
        DhtCase{"TooManyCodesOverall", dhtSegment(cat({head(0x00, {{1, 1}, {2, 3}}), {1, 2, 3, 4}})), false,
                {"Value too large BitString=4 BitCount=2", "Failing: Could not read table. "}, "D0"},
        // A head cut short by the segment's end is read past it all the same.
        DhtCase{"HeadRunsPastTheLength", cat({withLength(kSmallDc0, -12), Bytes(8, 0)}), false,
                {"Failing: Not enough data remaining. ", "Failing: Could not read table. "}, ""},
        // 16 spare bytes: the head read from them and the byte after them
        // defines nothing and ends past the length, which fails the segment.
        DhtCase{"SpareBytesAfterTheLastTable", cat({withLength(cat({kSmallAc0, Bytes(16, 0)}), 0), Bytes(4, 0)}),
                false, {}, "A0"},
        DhtCase{"SpareByteAtTheDataEnd", dhtSegment(cat({kSmallDc0, {0x10}})), false,
                {"Failing: Could not read from stream. ", "Failing: Could not read table. "}, "D0"},
        DhtCase{"SegmentCutByTheDataEnd", withLength(kSmallDc0, 30), false,
                {"Failing: Could not read from stream. ", "Failing: Could not read table. "}, "D0"}),
    [](const auto& info) { return std::string(info.param.FName); });

TEST(SegmentDHTTest, VerboseSwitchReachesEveryTable) {
  SegmentDHT dht(0, 0, 2);
  dht.setVerboseDebug(true);
  EXPECT_TRUE(dht.verboseDebug());
  for (std::uint32_t id = 0; id < 4; ++id) EXPECT_TRUE(dht.dcTable(id).verboseDebug() && dht.acTable(id).verboseDebug());
}

}  // namespace
}  // namespace HuffmanTableTestFile

}  // namespace ContentRecognition::Jpeg
