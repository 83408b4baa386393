#include "FileInfo/Audio/AACParser.h"

#include "BlockIO/MemoryDataView.h"
#include "FileInfo/Audio/AudioBytes.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

namespace AACParserTestFile {

using namespace FileInf;
using namespace AudioBytes;

namespace {

struct Outcome {
  ParseResult result;
  std::uint64_t size;
  EFileType type;
};

Outcome parseBytes(const Bytes& bytes, std::uint32_t flags = Parser::flagFileSize) {
  Utils::MemoryDataView view(bytes);
  AACParser parser(view, 0, ~std::uint64_t{0});
  const ParseResult result = parser.parse(flags);
  return {result, parser.fileSize(), parser.fileType()};
}

const AdtsHeader adts;

AdtsHeader with(AdtsHeader h, unsigned AdtsHeader::*field, unsigned value) {
  h.*field = value;
  return h;
}

// Frames of changing lengths, as an encoder writes them.
Bytes varying(std::size_t count) {
  Bytes out;
  for (std::size_t i = 0; i < count; ++i) out = out + adtsFrames(adts, 1, 100 + static_cast<unsigned>(i % 7));
  return out;
}

std::size_t varyingSize(std::size_t count) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < count; ++i) n += 100 + i % 7;
  return n;
}

// The 100th frame starts `shift` bytes away from where the 99th ends.
Bytes drifted(int shift) {
  Bytes b = adtsFrames(adts, 99, 100);
  if (shift < 0) b.resize(b.size() - static_cast<std::size_t>(-shift));
  else b = b + zeros(static_cast<std::size_t>(shift));
  return b + adtsFrames(adts, 20, 100) + zeros(8);
}

struct StreamCase {
  const char* name;
  Bytes bytes;
  ParseResult result;
  std::uint64_t size;
};

class AdtsStreams : public ::testing::TestWithParam<StreamCase> {};

std::vector<StreamCase> cases() {
  const Bytes tag1 = id3v1("Song", "", "", 1);
  return {
      {"NinetyNineFrames", adtsFrames(adts, 99, 100) + zeros(8), ParseResult::NotMine, 0},
      {"HundredFrames", adtsFrames(adts, 100, 100) + zeros(8), ParseResult::Parsed, 10000},
      {"LengthsChange", varying(130) + zeros(8), ParseResult::Parsed, varyingSize(130)},
      {"ProfileChangeEndsTheWalk", adtsFrames(adts, 110, 100) + adtsFrames(with(adts, &AdtsHeader::profile, 2), 10, 100),
       ParseResult::Parsed, 11000},
      {"RateChangeEndsTheWalk",
       adtsFrames(adts, 110, 100) + adtsFrames(with(adts, &AdtsHeader::samplingIndex, 3), 10, 100),
       ParseResult::Parsed, 11000},
      {"ChannelChangeEndsTheWalk", adtsFrames(adts, 110, 100) + adtsFrames(with(adts, &AdtsHeader::channels, 1), 10, 100),
       ParseResult::Parsed, 11000},
      {"SamplingIndex13NeverAccepted", adtsFrames(with(adts, &AdtsHeader::samplingIndex, 13), 120, 100),
       ParseResult::NotMine, 0},
      {"Layer1NeverAccepted", adtsFrames(with(adts, &AdtsHeader::layer, 1), 120, 100), ParseResult::NotMine, 0},
      {"TwoBytesEarly", drifted(-2), ParseResult::Parsed, 11900 - 2},
      {"ThreeBytesLate", drifted(3), ParseResult::Parsed, 11900 + 3},
      {"FourBytesLateEndsAt99", drifted(4), ParseResult::NotMine, 0},
      {"TrailingTagV1", adtsFrames(adts, 100, 100) + tag1, ParseResult::Parsed, 10128},
      {"LeadingTag", id3v2(4, 0, 0, zeros(20)) + adtsFrames(adts, 100, 100), ParseResult::Parsed, 30 + 10000},
  };
}

TEST_P(AdtsStreams, AreMeasured) {
  const StreamCase& c = GetParam();
  const Outcome o = parseBytes(c.bytes);
  EXPECT_EQ(o.result, c.result);
  EXPECT_EQ(o.size, c.size);
  EXPECT_EQ(o.type, succeeded(c.result) ? ftAAC : ftNotSet);
}

INSTANTIATE_TEST_SUITE_P(Built, AdtsStreams, ::testing::ValuesIn(cases()),
                         [](const auto& i) { return std::string(i.param.name); });

// Frame lengths shorter than the header: the walk must move forward at every
// step, or it ends.
TEST(AACParserTest, FramesThatLeadBackEndTheWalk) {
  EXPECT_FALSE(AACParser::isFrameHeader(adts.bytes(0).data()));
  EXPECT_EQ(parseBytes(adtsFrames(adts, 120, 1)).result, ParseResult::NotMine);
  // 99 good frames, then a header 2 bytes early whose length 1 points back
  // before the step's start.
  Bytes b = adtsFrames(adts, 99, 100);
  b.resize(b.size() - 2);
  b = b + adts.bytes(1) + zeros(200);
  EXPECT_EQ(parseBytes(b).result, ParseResult::NotMine);
}

TEST(AACParserTest, RealStreams) {
  const Bytes bytes = fixture("adts-44100.aac");
  const Outcome o = parseBytes(bytes);
  EXPECT_EQ(o.result, ParseResult::Parsed);
  EXPECT_EQ(o.size, bytes.size());
  EXPECT_EQ(o.type, ftAAC);
  EXPECT_EQ(parseBytes(bytes, 7).size, bytes.size());
  // The shared sample holds a single frame.
  EXPECT_EQ(parseBytes(TestKit::readFileBytes(TestKit::samplePath("AAC.aac"))).result, ParseResult::NotMine);
}

}  // namespace

}  // namespace AACParserTestFile
