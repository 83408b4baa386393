// MPEG transport streams and MXF files: real ones written by ffmpeg
// (tests/fixtures/streams, made by tools/fixtures/make-video-stream-fixtures.sh)
// and from ../shared/fixtures/samples, and packets built here for the edges.

#include "FileInfo/FileIdentification.h"
#include "FileInfo/FileInformation.h"
#include "FileInfo/HandlerTestKit.h"
#include "FileInfo/Video/FileTypeMTS.h"
#include "FileInfo/Video/FileTypeMXF.h"
#include "FileInfo/Video/MXFParser.h"

#include "BlockIO/MemoryDataView.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace StreamContainersTestFile {

using namespace FileInf;
using HandlerTestKit::analyzeBytes;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes fixture(const std::string& name) { return TestKit::readFileBytes(TestKit::fixturePath("streams/" + name)); }

// The parser's size over the bytes, or the result when it failed.
struct Measure {
  ParseResult result;
  std::uint64_t size;
};

Measure measureMXF(const Bytes& bytes) {
  Utils::MemoryDataView view(bytes);
  MXFParser parser(view, 0, ~std::uint64_t{0});
  const ParseResult result = parser.parse(Parser::flagFileSize);
  return {result, parser.fileSize()};
}

// A KLV packet: a key with the SMPTE label prefix, the length bytes as given,
// and `value` bytes.
Bytes klv(std::initializer_list<std::uint8_t> length, std::size_t value, std::uint8_t kind = 0x01) {
  Bytes p = {0x06, 0x0E, 0x2B, 0x34, 0x02, 0x05, 0x01, 0x01, 0x0D, 0x01, 0x02, 0x01, 0x01, kind, 0x04, 0x00};
  for (std::uint8_t b : length) p.push_back(b);
  p.resize(p.size() + value, 0x00);
  return p;
}

Bytes join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

void setFooterOffset(Bytes& bytes, std::uint32_t offset) {
  for (int i = 0; i < 4; ++i) bytes[48 + i] = static_cast<std::uint8_t>(offset >> (24 - 8 * i));
}

}  // namespace

TEST(FileTypeMTSTest, PacketLengths) {
  const Bytes ts = fixture("mpeg2.ts");
  Bytes both = ts;
  both[4] = 0x47;  // sync bytes at 0 and at 4: the packets start at 0
  Bytes m2tsLookalike = fixture("mpeg2.m2ts");
  m2tsLookalike[4 + 188] = 0x47;  // taken for a 188-byte packet, then the run fails
  const struct {
    const char* name;
    Bytes bytes;
    bool accepted;
  } rows[] = {
      {"Packets188", ts, true},
      {"Packets192WithPrefix", fixture("mpeg2.m2ts"), true},
      {"Packets204", fixture("mpeg2-204.ts"), true},
      {"SyncAt0And4", both, true},
      {"Exactly200Packets", Bytes(ts.begin(), ts.begin() + 199 * 188 + 1), true},
      {"Only199Packets", Bytes(ts.begin(), ts.begin() + 199 * 188), false},
      {"Early188Lookalike", m2tsLookalike, false},
      // A camera's M2TS sample of 7 packets is too short to tell.
      {"SevenPackets", TestKit::readFileBytes(TestKit::samplePath("M2TS.mts")), false},
      {"NoSyncAt0Or4", Bytes(1000, 0x00), false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto analysis = analyzeBytes(&FileTypeMTS::create, row.bytes);
    EXPECT_EQ(analysis.accepted(), row.accepted);
    if (row.accepted) {
      EXPECT_EQ(HandlerTestKit::present(analysis.info), "FileType=MTS");
    }
    // Identification agrees: nothing earlier claims these files.
    EXPECT_EQ(getFileInformation(row.bytes.data(), row.bytes.size())->fileType() == ftMTS, row.accepted);
  }
}

TEST(MXFParserTest, FfmpegFileIsMeasuredWhole) {
  const Bytes mxf = fixture("pal.mxf");
  const auto info = getFileInformation(mxf.data(), mxf.size());
  EXPECT_EQ(info->fileType(), ftMXF);
  EXPECT_EQ(info->elementValueText(fieEstimatedFileSize), std::to_string(mxf.size()));
  Bytes followed = mxf;
  followed.insert(followed.end(), 5000, 0xA5);
  EXPECT_EQ(measureMXF(followed).size, mxf.size());
}

// Wherever the footer offset points (the footer, into a packet, nowhere),
// the walk finds the same chain.
TEST(MXFParserTest, FooterOffsetVariants) {
  for (const char* name : {"sample", "ffmpeg"}) {
    SCOPED_TRACE(name);
    const Bytes original =
        std::string(name) == "sample" ? TestKit::readFileBytes(TestKit::samplePath("MXF.mxf")) : fixture("pal.mxf");
    const Bytes footerKey = {0x06, 0x0E, 0x2B, 0x34, 0x02, 0x05, 0x01, 0x01, 0x0D, 0x01, 0x02, 0x01, 0x01, 0x04};
    const auto footer = std::search(original.begin() + 16, original.end(), footerKey.begin(), footerKey.end());
    ASSERT_NE(footer, original.end());
    const auto footerAt = static_cast<std::uint32_t>(footer - original.begin());
    const std::uint64_t whole = measureMXF(original).size;
    EXPECT_EQ(whole, original.size());
    for (std::uint32_t offset : {footerAt, footerAt + 20, 0u}) {
      SCOPED_TRACE(offset);
      Bytes bytes = original;
      setFooterOffset(bytes, offset);
      EXPECT_EQ(measureMXF(bytes).size, whole);
    }
  }
}

TEST(MXFParserTest, PacketChains) {
  const Bytes junk(40, 0xEE);
  const Bytes head = klv({0x83, 0x00, 0x00, 0x40}, 0x40);  // 84 bytes, beyond the footer-offset field
  Bytes pointsIntoPacket = join({head, klv({0x10}, 0x10), Bytes(9000, 0x11), klv({0x05}, 5), junk});
  // The footer offset points into the last packet's key; the walk starts at
  // the first label of the 8 KiB below it, not at 0 (where it would end at
  // the filler).
  const std::uint32_t labelAt = static_cast<std::uint32_t>(pointsIntoPacket.size() - junk.size() - 22);
  setFooterOffset(pointsIntoPacket, labelAt + 10);
  const struct {
    const char* name;
    Bytes bytes;
    std::uint64_t size;
  } rows[] = {
      {"ShortLength", join({head, klv({0x05}, 5), junk}), 84 + 22},
      {"LengthByte80IsEmpty", join({head, klv({0x80}, 0), junk}), 84 + 17},
      {"NineLengthBytesStop", join({head, klv({0x89, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 1), junk}), 84},
      {"ThreeLengthBytes", join({head, klv({0x83, 0x00, 0x01, 0x00}, 256), junk}), 84 + 276},
      // A length whose sum wraps around ends the walk in front of the packet.
      {"WrappingLength", join({head, klv({0x88, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0}, 0), junk}), 84},
      // A last packet that declares more than the data ends with the data.
      {"PacketPastTheEnd", join({head, klv({0x83, 0x01, 0x00, 0x00}, 100)}), 84 + 20 + 100},
      {"NoSecondPacket", join({head, junk}), 84},
      {"FooterOffsetIntoAPacket", pointsIntoPacket, labelAt + 22},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Measure m = measureMXF(row.bytes);
    EXPECT_EQ(m.result, ParseResult::Parsed);
    EXPECT_EQ(m.size, row.size);
  }
}

TEST(FileTypeMXFTest, NeedsTheFooterOffsetField) {
  Bytes shortest = klv({0x23}, 35);  // 52 bytes
  ASSERT_EQ(shortest.size(), 52u);
  auto analysis = analyzeBytes(&FileTypeMXF::create, shortest);
  ASSERT_TRUE(analysis.accepted());
  EXPECT_EQ(HandlerTestKit::present(analysis.info), "FileType=MXF; EstimatedFileSize=52");
  shortest.pop_back();
  EXPECT_FALSE(analyzeBytes(&FileTypeMXF::create, shortest).accepted());
}

}  // namespace StreamContainersTestFile
