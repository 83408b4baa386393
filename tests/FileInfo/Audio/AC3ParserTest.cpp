#include "FileInfo/Audio/AC3Parser.h"

#include "BlockIO/MemoryDataView.h"
#include "FileInfo/Audio/AudioBytes.h"

#include <gtest/gtest.h>

namespace AC3ParserTestFile {

using namespace FileInf;
using namespace AudioBytes;

namespace {

struct Outcome {
  ParseResult result;
  std::uint64_t size;
  EFileType type;
};

Outcome parseBytes(const Bytes& bytes) {
  Utils::MemoryDataView view(bytes);
  AC3Parser parser(view, 0, ~std::uint64_t{0});
  const ParseResult result = parser.parse(Parser::flagFileSize);
  return {result, parser.fileSize(), parser.fileType()};
}

Bytes repeat(const Bytes& frame, std::size_t count) {
  Bytes out;
  for (std::size_t i = 0; i < count; ++i) out = out + frame;
  return out;
}

// 48 kHz at 32 kbit/s: 128 bytes.
const Bytes frame48 = ac3Frame(0, 0, 8, 128);

}  // namespace

TEST(AC3ParserTest, FrameLengths) {
  struct Row {
    const char* name;
    unsigned fscod, frmsizecod;
    std::uint32_t length;
  };
  const Row rows[] = {{"At48kHz640k", 0, 37, 2560}, {"At44kHz32k", 1, 0, 138}, {"At44kHz32kPadded", 1, 1, 140},
                      {"At44kHz640kPadded", 1, 37, 2788}, {"At32kHz32k", 2, 0, 192}, {"ReservedRate", 3, 0, 0},
                      {"SizeCode38", 0, 38, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(AC3Parser::frameLength(ac3Frame(r.fscod, r.frmsizecod, 8, 8).data()), r.length);
  }
  EXPECT_EQ(AC3Parser::frameLength(ac3Frame(0, 0, 12, 8).data()), 0u);  // bsid 12: not AC-3
  EXPECT_EQ(AC3Parser::frameLength(ac3Frame(0, 0, 11, 8).data()), 128u);
}

TEST(AC3ParserTest, Streams) {
  struct Row {
    const char* name;
    Bytes bytes;
    ParseResult result;
    std::uint64_t size;
  };
  const Row rows[] = {
      {"NinetyNineFrames", repeat(frame48, 99) + zeros(5), ParseResult::NotMine, 0},
      {"HundredFrames", repeat(frame48, 100) + zeros(5), ParseResult::Parsed, 12800},
      // Streams are written ending with their last frame.
      {"EndingWithTheView", repeat(frame48, 100), ParseResult::Parsed, 12800},
      {"FollowedByFourBytes", repeat(frame48, 100) + zeros(4), ParseResult::Parsed, 12800},
      {"RateChangesMidway", repeat(frame48, 60) + repeat(ac3Frame(1, 1, 6, 140), 60) + zeros(6), ParseResult::Parsed,
       60 * 128 + 60 * 140},
      {"BadBsidEndsTheWalk", repeat(frame48, 120) + ac3Frame(0, 0, 16, 128) + repeat(frame48, 5), ParseResult::Parsed,
       120 * 128},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const Outcome o = parseBytes(r.bytes);
    EXPECT_EQ(o.result, r.result);
    EXPECT_EQ(o.size, r.size);
    EXPECT_EQ(o.type, succeeded(r.result) ? ftAC3 : ftNotSet);
  }
}

TEST(AC3ParserTest, RealStreams) {
  for (const char* name : {"ac3-48000.ac3", "ac3-44100.ac3", "ac3-32000.ac3"}) {
    SCOPED_TRACE(name);
    const Bytes bytes = fixture(name);
    const Outcome o = parseBytes(bytes);
    EXPECT_EQ(o.result, ParseResult::Parsed);
    EXPECT_EQ(o.size, bytes.size());
    // Inside a larger view, followed by other data.
    EXPECT_EQ(parseBytes(bytes + zeros(512)).size, bytes.size());
  }
}

}  // namespace AC3ParserTestFile
