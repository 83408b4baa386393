// Ogg: pages followed per stream from the first page to the page where every
// stream begun has ended; streams that follow one another are separate files;
// a file cut off without its last page ends with its last whole page. Real
// files from ffmpeg (Vorbis, Opus, Theora with Vorbis) and the shared samples.

#include "FileInfo/Audio/OGGParser.h"

#include "BlockIO/MemoryDataView.h"
#include "FileInfo/Audio/AudioBytes.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

namespace OGGParserTestFile {

using namespace FileInf;
using namespace AudioBytes;

namespace {

constexpr std::uint8_t bos = 2, eos = 4, cont = 1;

// One page: header type, serial, and a body of `body` bytes laced in 255s.
Bytes page(std::uint8_t type, std::uint32_t serial, std::size_t body) {
  Bytes lacing;
  std::size_t left = body;
  do {
    const std::size_t n = std::min<std::size_t>(left, 255);
    lacing.push_back(static_cast<std::uint8_t>(n));
    left -= n;
  } while (left > 0 || (lacing.back() == 255 && lacing.size() < 255));
  Bytes p = text("OggS") + Bytes{0, type} + zeros(8) +
            Bytes{std::uint8_t(serial), std::uint8_t(serial >> 8), std::uint8_t(serial >> 16),
                  std::uint8_t(serial >> 24)} +
            zeros(8) + Bytes{std::uint8_t(lacing.size())} + lacing;
  return p + Bytes(body, 0xA5);
}

struct Outcome {
  ParseResult result;
  std::uint64_t size;
};

Outcome parseBytes(const Bytes& bytes) {
  Utils::MemoryDataView view(bytes);
  OGGParser parser(view, 0, ~std::uint64_t{0});
  const ParseResult r = parser.parse(Parser::flagFileSize);
  EXPECT_EQ(parser.fileType(), succeeded(r) ? ftOGG : ftNotSet);
  return {r, parser.fileSize()};
}

}  // namespace

TEST(OGGParserTest, PageWalks) {
  const Bytes a1 = page(bos, 1, 30), a2 = page(0, 1, 600), a3 = page(eos, 1, 10);
  const Bytes b1 = page(bos, 2, 40), b2 = page(0, 2, 100), b3 = page(eos, 2, 20);
  const Bytes one = a1 + a2 + a3;
  struct Row {
    const char* name;
    Bytes bytes;
    ParseResult result;
    std::uint64_t size;
  };
  const Row rows[] = {
      {"OneStream", one, ParseResult::Parsed, one.size()},
      {"FollowedByOtherData", one + text("not a page at all, just bytes"), ParseResult::Parsed, one.size()},
      // Theora with Vorbis: the walk ends when the last open stream ends.
      {"Multiplexed", a1 + b1 + a2 + b2 + a3 + b3 + zeros(9), ParseResult::Parsed, one.size() + b1.size() + b2.size() + b3.size()},
      {"MultiplexedFirstEndsLast", a1 + b1 + b2 + b3 + a2 + a3, ParseResult::Parsed,
       one.size() + b1.size() + b2.size() + b3.size()},
      // A stream that begins after the earlier ones ended is the next file.
      {"ChainedStreamsNotJoined", one + b1 + b2 + b3, ParseResult::Parsed, one.size()},
      {"LastPageContinuedAndLast", a1 + a2 + page(eos | cont, 1, 10), ParseResult::Parsed, one.size()},
      // Cut off without its last page: ends with its last whole page.
      {"NoEndOfStream", a1 + a2, ParseResult::Parsed, a1.size() + a2.size()},
      {"LastPageCut", a1 + a2 + Bytes(a3.begin(), a3.end() - 1), ParseResult::Parsed, a1.size() + a2.size()},
      {"SegmentTableCut", a1 + a2 + Bytes(a3.begin(), a3.begin() + 27), ParseResult::Parsed, a1.size() + a2.size()},
      // A page of no begun stream belongs to something else.
      {"StrangerPage", a1 + page(0, 9, 50) + a2 + a3, ParseResult::Parsed, a1.size()},
      {"FullPage", page(bos, 1, 255 * 255) + a3, ParseResult::Parsed, 65307 + a3.size()},
      {"EmptyPage", page(bos, 1, 0) + page(eos, 1, 0), ParseResult::Parsed, 56},
      {"FirstPageNotBeginning", a2 + a3, ParseResult::NotMine, 0},
      {"FirstPageAlsoLast", page(bos | eos, 1, 10) + a3, ParseResult::NotMine, 0},
      {"NoCapturePattern", text("OggT") + Bytes(a1.begin() + 4, a1.end()), ParseResult::NotMine, 0},
      {"FirstPageCut", Bytes(a1.begin(), a1.end() - 1), ParseResult::CutShort, 0},
      {"HeaderCut", text("OggS"), ParseResult::CutShort, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const Outcome o = parseBytes(r.bytes);
    EXPECT_EQ(o.result, r.result);
    EXPECT_EQ(o.size, r.size);
  }
}

TEST(OGGParserTest, ManyStreamsBeginning) {
  Bytes bytes;
  for (std::uint32_t s = 0; s < 1000; ++s) bytes = bytes + page(bos, s, 0);
  const Outcome o = parseBytes(bytes);
  EXPECT_EQ(o.result, ParseResult::Parsed);
  EXPECT_EQ(o.size, 256u * 28);
}

TEST(OGGParserTest, RealFiles) {
  Facts facts = ffprobeFacts("more-expected.tsv");
  for (const char* name : {"vorbis.ogg", "opus.ogg", "theora-vorbis.ogg"}) {
    SCOPED_TRACE(name);
    const Bytes bytes = fixture(name);
    ASSERT_EQ(std::to_string(bytes.size()), facts[name]["size"]);
    EXPECT_EQ(parseBytes(bytes).size, bytes.size());
    // Two files back to back are two files.
    EXPECT_EQ(parseBytes(bytes + fixture("vorbis.ogg")).size, bytes.size());
  }
  // The Vorbis sample ends inside its last page (the end-of-stream page):
  // the file is what comes before it. FLAC.ogg holds its header pages only.
  const std::pair<const char*, std::size_t> samples[] = {{"Vorbis.ogg", 28}, {"Opus.opus", 0}, {"FLAC.ogg", 0}};
  for (const auto& [name, cut] : samples) {
    SCOPED_TRACE(name);
    const Bytes bytes = TestKit::readFileBytes(TestKit::samplePath(name));
    const Outcome o = parseBytes(bytes + zeros(100));
    EXPECT_EQ(o.result, ParseResult::Parsed);
    EXPECT_EQ(o.size, bytes.size() - cut);
  }
}

}  // namespace OGGParserTestFile
