// Matroska and WebM: ffmpeg's files (tools/fixtures/make-heif-matroska-fixtures.sh)
// typed and sized exactly, alone and with other bytes behind them; the shared
// trimmed sample; hand-built headers for the rules; cuts and changed bytes
// that must end with a result and never claim more than the data.

#include "BlockIO/MemoryDataView.h"
#include "FileInfo/Video/MatroskaParser.h"
#include "TestKit/Damage.h"
#include "TestKit/Fixtures.h"
#include "TestKit/Noise.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace MatroskaParserTestFile {

using namespace FileInf;
using Bytes = std::vector<std::uint8_t>;

namespace {

struct Measured {
  ParseResult result;
  EFileType type;
  std::uint64_t size;
  std::uint64_t verified;
  bool unknownSize;
};

Measured measure(const Bytes& bytes) {
  Utils::MemoryDataView view(bytes);
  MatroskaParser parser(view, 0, ~std::uint64_t{0});
  const ParseResult result = parser.parse(Parser::flagFileType | Parser::flagFileSize);
  return {result, parser.fileType(), parser.fileSize(), parser.verifiedSize(), parser.unknownSizeSegment()};
}

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct RealFile {
  const char* FName;
  EFileType FType;
  bool FUnknownSize;
  std::size_t FSegmentBody;  // behind the EBML header and the Segment's header
};

const RealFile kRealFiles[] = {
    {"matroska/vp9-opus.webm", ftWEBM, false, 48},        {"matroska/av1.webm", ftWEBM, false, 48},
    {"matroska/hevc.mkv", ftMKV, false, 52},              {"matroska/live.webm", ftWEBM, true, 48},
    {"matroska/live-open-clusters.webm", ftWEBM, true, 48},
};

// An EBML header with the DocType, then a Segment of `segmentSize` bytes
// (written as 8 bytes; all ones is unknown).
Bytes header(const std::string& docType) {
  Bytes body{0x42, 0x86, 0x81, 0x01,  // EBMLVersion 1
             0x42, 0x82, static_cast<std::uint8_t>(0x80 | docType.size())};
  body.insert(body.end(), docType.begin(), docType.end());
  Bytes out{0x1A, 0x45, 0xDF, 0xA3, static_cast<std::uint8_t>(0x80 | body.size())};
  return out + body;
}

Bytes segment(std::uint64_t size) {
  Bytes out{0x18, 0x53, 0x80, 0x67, 0x01};
  for (int shift = 48; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(size >> shift));
  return out;
}

constexpr std::uint64_t unknown = (std::uint64_t{1} << 56) - 1;

// A Void element of n bytes in all (2 to 128).
Bytes voidElement(std::size_t n) {
  Bytes out{0xEC, static_cast<std::uint8_t>(0x80 | (n - 2))};
  out.resize(n, 0);
  return out;
}

// An Info element holding 6 bytes of anything.
const Bytes kInfo{0x15, 0x49, 0xA9, 0x66, 0x86, 0x2A, 0xD7, 0xB1, 0x83, 0x0F, 0x42};

}  // namespace

TEST(MatroskaParserTest, RealFilesAreTypedAndSizedExactly) {
  for (const RealFile& file : kRealFiles) {
    SCOPED_TRACE(file.FName);
    const Bytes bytes = TestKit::readFileBytes(TestKit::fixturePath(file.FName));
    // Alone, then with what a disk has behind a file: zeros, noise, the next movie.
    for (const Bytes& behind : {Bytes{}, Bytes(4096, 0), TestKit::noise(4096, 7), bytes}) {
      SCOPED_TRACE(behind.size());
      const Measured m = measure(bytes + behind);
      EXPECT_EQ(m.result, ParseResult::Parsed);
      EXPECT_EQ(m.type, file.FType);
      EXPECT_EQ(m.size, bytes.size());
      EXPECT_EQ(m.verified, bytes.size());
      EXPECT_EQ(m.unknownSize, file.FUnknownSize);
    }
  }
}

// The shared sample is trimmed: its Segment claims 17 MB; what is there is
// walked and the size is clipped to the data.
TEST(MatroskaParserTest, TrimmedSampleKeepsWhatIsThere) {
  const Bytes bytes = TestKit::readFileBytes(TestKit::samplePath("Matroska.mkv"));
  const Measured m = measure(bytes);
  EXPECT_EQ(m.result, ParseResult::Partial);
  EXPECT_EQ(m.type, ftMKV);
  EXPECT_EQ(m.size, bytes.size());
  EXPECT_FALSE(m.unknownSize);
}

TEST(MatroskaParserTest, HeadersAndSegments) {
  struct Case {
    const char* FName;
    Bytes FBytes;
    ParseResult FResult;
    std::uint64_t FSize;
    std::uint64_t FVerified;
  };
  const Bytes webm = header("webm");
  const std::uint64_t h = webm.size() + 12;  // the Segment's body
  const Case cases[] = {
      {"KnownSizeEndsTheFile", webm + segment(kInfo.size()) + kInfo + voidElement(40), ParseResult::Parsed,
       h + kInfo.size(), h + kInfo.size()},
      {"ZeroPaddedDocType", header(std::string("webm\0\0", 6)) + segment(0), ParseResult::Parsed, h + 2, h + 2},
      {"OtherDocType", header("mkvx") + segment(0), ParseResult::NotMine, 0, 0},
      {"NoDocType", Bytes{0x1A, 0x45, 0xDF, 0xA3, 0x84, 0x42, 0x86, 0x81, 0x01} + segment(0), ParseResult::NotMine,
       0, 0},
      {"NotEBML", Bytes{0x1A, 0x45, 0xDF, 0xA4, 0x80} + segment(0), ParseResult::NotMine, 0, 0},
      {"HeaderOfUnknownSize", Bytes{0x1A, 0x45, 0xDF, 0xA3, 0xFF} + segment(0), ParseResult::NotMine, 0, 0},
      {"HeaderLargerThanAnyHeader", Bytes{0x1A, 0x45, 0xDF, 0xA3, 0x50, 0x01} + Bytes(0x1001, 0), ParseResult::NotMine,
       0, 0},
      {"HeaderChildPastTheHeader", Bytes{0x1A, 0x45, 0xDF, 0xA3, 0x84, 0x42, 0x82, 0x88, 'w'} + segment(0),
       ParseResult::NotMine, 0, 0},
      {"HeaderCut", Bytes(webm.begin(), webm.begin() + 9), ParseResult::CutShort, 0, 0},
      {"NoSegmentBehind", webm + kInfo, ParseResult::NotMine, 0, 0},
      {"SegmentHeaderCut", webm + Bytes{0x18, 0x53, 0x80}, ParseResult::CutShort, 0, 0},
      // The walk stops at bytes that are no top-level element; the rest is claimed.
      {"ForeignInsideKnownSegment", webm + segment(kInfo.size() + 100) + kInfo + Bytes(100, 0xFF),
       ParseResult::Partial, h + kInfo.size() + 100, h + kInfo.size()},
      {"ChildPastTheSegment", webm + segment(kInfo.size() - 1) + kInfo, ParseResult::Partial, h + kInfo.size() - 1, h},
      {"SegmentPastTheData", webm + segment(1000) + kInfo, ParseResult::Partial, h + kInfo.size(),
       h + kInfo.size()},
      // A stream ends behind its last element that is not Void.
      {"StreamEndsAtForeignBytes", webm + segment(unknown) + kInfo + voidElement(20) + Bytes(64, 0),
       ParseResult::Parsed, h + kInfo.size(), h + kInfo.size()},
      {"StreamWithNothing", webm + segment(unknown) + Bytes(64, 0), ParseResult::Partial, h, h},
      // Cut inside its first element: what was written is kept, but nothing was walked whole.
      {"StreamCutInAnElement", webm + segment(unknown) + Bytes(kInfo.begin(), kInfo.end() - 2), ParseResult::Partial,
       h + kInfo.size() - 2, h + kInfo.size() - 2},
      // Only a Cluster may be of unknown size.
      {"OpenInfo", webm + segment(unknown) + kInfo + Bytes{0x15, 0x49, 0xA9, 0x66, 0xFF} + kInfo,
       ParseResult::Parsed, h + kInfo.size(), h + kInfo.size()},
      // An open Cluster ends at the next top-level element; a block needs a track.
      {"OpenCluster", webm + segment(unknown) + Bytes{0x1F, 0x43, 0xB6, 0x75, 0xFF, 0xE7, 0x81, 0x00} +
                          Bytes{0xA3, 0x85, 0x81, 0x00, 0x00, 0x80, 0x55} + kInfo + Bytes(8, 0),
       ParseResult::Parsed, h + 15 + kInfo.size(), h + 15 + kInfo.size()},
      // A child of an open Cluster that runs past a known-size Segment's end
      // (a fuzzer's find: the walk took it for data cut short).
      {"OpenClusterPastTheSegment", webm + segment(12) + Bytes{0x1F, 0x43, 0xB6, 0x75, 0xFF, 0xE7, 0x81, 0x00} +
                                        Bytes{0xA3, 0x85, 0x81, 0x00, 0x00, 0x80, 0x55} + Bytes(600, 0),
       ParseResult::Partial, h + 12, h + 8},
      {"BlockWithoutTrack", webm + segment(unknown) + Bytes{0x1F, 0x43, 0xB6, 0x75, 0xFF, 0xE7, 0x81, 0x00} +
                                Bytes{0xA3, 0x85, 0x80, 0x00, 0x00, 0x80, 0x55} + kInfo,
       ParseResult::Parsed, h + 8, h + 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FName);
    const Measured m = measure(c.FBytes);
    EXPECT_EQ(m.result, c.FResult);
    if (succeeded(c.FResult)) {
      EXPECT_EQ(m.size, c.FSize);
      EXPECT_EQ(m.verified, c.FVerified);
    }
  }
}

// A cut file keeps what was written and never claims more than the data.
TEST(MatroskaParserTest, CutAtManyOffsets) {
  TestKit::QuietLog quiet;
  for (const RealFile& file : kRealFiles) {
    SCOPED_TRACE(file.FName);
    const Bytes bytes = TestKit::readFileBytes(TestKit::fixturePath(file.FName));
    const std::size_t body = file.FSegmentBody;
    for (std::size_t cut : TestKit::cutOffsets(bytes.size(), {0, 1, 4, 5, 20, 36, 40, body - 1, body, body + 1, 60}, 64)) {
      SCOPED_TRACE(cut);
      const Measured m = measure(TestKit::cutAt(bytes, cut));
      if (cut < body) {
        // Inside the EBML header or the Segment's: not enough to know.
        EXPECT_EQ(m.result, ParseResult::CutShort);
        continue;
      }
      ASSERT_TRUE(succeeded(m.result));
      EXPECT_EQ(m.type, file.FType);
      EXPECT_LE(m.verified, m.size);
      if (file.FUnknownSize) {
        EXPECT_LE(m.size, cut);
      } else {
        EXPECT_EQ(m.result, ParseResult::Partial);
        EXPECT_EQ(m.size, cut);
      }
    }
  }
}

TEST(MatroskaParserTest, ChangedBytesEndWithAResultInsideTheData) {
  TestKit::QuietLog quiet;
  TestKit::ScatteredDamage damage(2026);
  for (const RealFile& file : kRealFiles) {
    SCOPED_TRACE(file.FName);
    const Bytes bytes = TestKit::readFileBytes(TestKit::fixturePath(file.FName));
    const auto check = [](const Bytes& damaged) {
      const Measured m = measure(damaged);
      if (failed(m.result)) return;
      EXPECT_LE(m.size, damaged.size());
      EXPECT_LE(m.verified, m.size);
    };
    // Every byte of the headers and the first top-level elements, then anywhere.
    TestKit::forEachByteChanged(bytes, 0, 120, {0xFF, 0x80, 0x01}, check);
    for (int round = 0; round < 300; ++round) check(damage.apply(bytes, 0, bytes.size()));
    if (HasFailure()) return;
  }
}

}  // namespace MatroskaParserTestFile
