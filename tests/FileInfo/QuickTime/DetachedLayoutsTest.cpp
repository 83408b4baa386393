// Movies whose head atoms and media data lie apart: the layouts built from a
// real faststart file (head first, media data behind it), the search windows,
// and the sample tables that say where the media data must lie.

#include "FileInfo/QuickTime/FileTypeQuickTime.h"
#include "FileInfo/QuickTime/QTAtomTypes.h"
#include "FileInfo/QuickTime/QTParserNew.h"

#include "AtomBytes.h"
#include "BlockIO/MemoryDataView.h"
#include "FileInfo/HandlerTestKit.h"
#include "FileInfo/SparseDataView.h"
#include "Foundation/ByteOrder.h"
#include "Foundation/Log.h"
#include "TestKit/Fixtures.h"
#include "TestKit/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace DetachedLayoutsTestFile {

using namespace FileInf;
using namespace AtomBytes;

namespace {

constexpr std::uint64_t MiB = 1 << 20;
constexpr std::uint64_t GiB = std::uint64_t{1} << 30;

// A faststart movie split into its head atoms and its mdat (the last atom).
struct Split {
  Bytes head, mdat;
};
Split split(const std::string& fixture) {
  const Bytes bytes = TestKit::readFileBytes(TestKit::fixturePath("movies/" + fixture));
  std::size_t p = 0;
  for (;;) {
    const std::size_t size = Utils::loadBE32(&bytes.at(p));
    if (std::string(bytes.begin() + std::ptrdiff_t(p + 4), bytes.begin() + std::ptrdiff_t(p + 8)) == "mdat")
      return {Bytes(bytes.begin(), bytes.begin() + std::ptrdiff_t(p)), Bytes(bytes.begin() + std::ptrdiff_t(p), bytes.end())};
    p += size;
  }
}

// Bytes of another file: deterministic noise without "ftyp" or "mdat".
Bytes foreign(std::size_t n) {
  Bytes b(n);
  std::uint32_t state = 0x1234567;
  for (auto& v : b) {
    state = state * 1103515245u + 12345u;
    v = std::uint8_t(state >> 16);
  }
  return b;
}

struct Outcome {
  ParseResult result;
  EQuickTimeFileLayout layout;
  std::vector<Utils::Extent> extents;
  EFileType type;
};

Outcome parseAll(Utils::DataView& view, std::initializer_list<EQuickTimeFileLayout> layouts = {
                                            qtlContiguous, qtlContiguousZeroSizeMdat, qtlDetachedMdatFront,
                                            qtlDetachedMdatBack}) {
  QTParserNew parser(view, 0, ~std::uint64_t{0});
  for (auto layout : layouts) parser.setLayoutEnabled(layout, true);
  Outcome out{parser.parse(6), parser.layout(), {}, ftNotSet};
  out.extents.assign(parser.extentList().begin(), parser.extentList().end());
  out.type = parser.fileType();
  return out;
}

struct QuietLog {
  QuietLog() : level(Log::globalLevel) { Log::globalLevel = Log::llError; }
  ~QuietLog() { Log::globalLevel = level; }
  int level;
};

}  // namespace

TEST(DetachedLayoutsTest, RealMovieTakenApart) {
  QuietLog quiet;
  const Split mp4 = split("mp4-faststart.mp4");
  const Split m4a = split("ipod-faststart.m4a");
  const std::uint64_t H = mp4.head.size(), M = mp4.mdat.size(), F = MiB;
  Bytes zeroSize = cat({mp4.head, mp4.mdat});
  zeroSize[H] = zeroSize[H + 1] = zeroSize[H + 2] = zeroSize[H + 3] = 0;
  Bytes planted = foreign(F);
  std::copy_n("....ftyp", 8, planted.begin() + 100000);  // an "ftyp" inside unrelated data

  // Where ffprobe found the video samples of the faststart file.
  constexpr std::uint64_t videoEnd = 7032;
  const struct {
    const char* name;
    Bytes image;
    ParseResult result;
    EQuickTimeFileLayout layout;
    std::vector<Utils::Extent> extents;
  } rows[] = {
      {"MdatFirstHeadLater", cat({mp4.mdat, foreign(F), mp4.head}), ParseResult::Parsed, qtlDetachedMdatFront,
       {{M + F, M + F + H}, {0, M}}},
      {"FtypInUnrelatedDataFirst", cat({mp4.mdat, planted, mp4.head}), ParseResult::Parsed, qtlDetachedMdatFront,
       {{M + F, M + F + H}, {0, M}}},
      {"HeadFirstMdatLater", cat({mp4.head, foreign(F), mp4.mdat}), ParseResult::Parsed, qtlDetachedMdatBack,
       {{0, H}, {H + F, H + F + M}}},
      // The second mdat has no moof before it: the appended run ends before it.
      {"HeadFirstTwoMdatsLater", cat({mp4.head, foreign(F), mp4.mdat, mp4.mdat}), ParseResult::Parsed,
       qtlDetachedMdatBack, {{0, H}, {H + F, H + F + M}}},
      {"ZeroSizeMdat", zeroSize, ParseResult::Parsed, qtlContiguousZeroSizeMdat, {{0, videoEnd}}},
      // A recording cut before its index: no table bounds it, it runs to the end.
      {"ZeroSizeMdatWithoutIndex", cat({ftyp("isom", {"isom", "mp41"}), be32(0), text("mdat"), foreign(F)}),
       ParseResult::Parsed, qtlContiguousZeroSizeMdat, {{0, 24 + 8 + F}}},
      {"HeadWithoutMdat", cat({mp4.head, foreign(F)}), ParseResult::NotMine, qtlDetachedMdatBack, {}},
      {"MdatWithoutHead", cat({mp4.mdat, foreign(F)}), ParseResult::NotMine, qtlDetachedMdatFront, {}},
      // Audio samples are never searched for: the detached layouts need a video track.
      {"AudioOnlyHeadFirst", cat({m4a.head, foreign(F), m4a.mdat}), ParseResult::NotMine, qtlDetachedMdatBack, {}},
      {"AudioOnlyMdatFirst", cat({m4a.mdat, foreign(F), m4a.head}), ParseResult::NotMine, qtlDetachedMdatFront, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Utils::MemoryDataView view(row.image);
    const Outcome got = parseAll(view);
    EXPECT_EQ(got.result, row.result);
    EXPECT_EQ(got.layout, row.layout);
    EXPECT_EQ(got.extents, row.extents);
    EXPECT_EQ(got.type, succeeded(row.result) ? ftMP4 : ftNotSet);
    // Identification reads whole files as they are: media data lying apart is not its business.
    EXPECT_FALSE(HandlerTestKit::analyzeBytes(&FileTypeQuickTime::create, row.image).accepted());
  }
}

TEST(DetachedLayoutsTest, ZeroSizeMdatNeedsItsOwnLayout) {
  QuietLog quiet;
  const Split mp4 = split("mp4-faststart.mp4");
  Bytes image = cat({mp4.head, mp4.mdat});
  std::fill_n(image.begin() + std::ptrdiff_t(mp4.head.size()), 4, 0);
  Utils::MemoryDataView view(image);
  // Layout 3 would find the mdat behind the head; it is not tried.
  const Outcome got = parseAll(view, {qtlContiguous, qtlDetachedMdatFront, qtlDetachedMdatBack});
  EXPECT_EQ(got.result, ParseResult::NotMine);
  EXPECT_EQ(got.layout, qtlContiguousZeroSizeMdat);
}

TEST(DetachedLayoutsTest, SearchWindows) {
  QuietLog quiet;
  const Split mp4 = split("mp4-faststart.mp4");
  const std::uint64_t H = mp4.head.size(), M = mp4.mdat.size();
  const struct {
    const char* name;
    bool mdatFirst;
    std::uint64_t gap;  // from the end of the first part to the start of the second
    ParseResult result;
  } rows[] = {
      {"HeadAfter1MiB", true, MiB, ParseResult::Parsed},
      {"HeadAfter127MiB", true, 127 * MiB, ParseResult::Parsed},
      {"HeadAfter129MiB", true, 129 * MiB, ParseResult::NotMine},
      {"MdatAfter5GiB", false, 5 * GiB, ParseResult::Parsed},
      {"MdatAfter127GiB", false, 127 * GiB, ParseResult::Parsed},
      {"MdatAfter129GiB", false, 129 * GiB, ParseResult::NotMine},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Bytes& first = row.mdatFirst ? mp4.mdat : mp4.head;
    const Bytes& second = row.mdatFirst ? mp4.head : mp4.mdat;
    HandlerTestKit::SparseDataView view(first.size() + row.gap + second.size() + MiB);
    view.put(0, first);
    view.put(first.size() + row.gap, second);
    const Outcome got = parseAll(view);
    EXPECT_EQ(got.result, row.result);
    if (succeeded(row.result)) {
      const std::uint64_t at = first.size() + row.gap;
      const std::vector<Utils::Extent> expected =
          row.mdatFirst ? std::vector<Utils::Extent>{{at, at + H}, {0, M}} : std::vector<Utils::Extent>{{0, H}, {at, at + M}};
      EXPECT_EQ(got.extents, expected);
    }
  }
}

TEST(DetachedLayoutsTest, FailedSearchIsLogged) {
  TestKit::LogCapture capture;
  const int level = Log::globalLevel;
  Log::globalLevel = Log::llWarning;
  const Split mp4 = split("mp4-faststart.mp4");
  Utils::MemoryDataView view(cat({mp4.mdat, foreign(4096)}));
  EXPECT_EQ(parseAll(view).result, ParseResult::NotMine);
  Log::globalLevel = level;
  const auto messages = capture.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("Suitable ftyp not found, failing file"), std::string::npos) << messages[0];
}

// ---- the sample test and the sample tables, on small built movies ----

namespace {

// A head with one video track of ten 16-byte samples in one chunk right
// behind the mdat header that is expected after the head, some noise, then
// that mdat with the given samples.
Bytes headNoiseMdat(const std::vector<Bytes>& samples) {
  const auto head = [](std::uint32_t chunk) {
    return cat({ftyp("isom"), atom("moov", {mvhd(0, 0, 600, 600),
                                            videoTrak({stsz(16, 10), stsc({{1, 10}}), stco({chunk})})})});
  };
  const std::uint32_t headLength = std::uint32_t(head(0).size());
  Bytes media;
  for (const Bytes& s : samples) media = cat({media, s});
  return cat({head(headLength + 8), Bytes(64, 'x'), atom("mdat", {media})});
}

const Bytes kGood = cat({be32(12), Bytes(12, 0x55)});  // a length-prefixed frame
const Bytes kBad = Bytes(16, 0xEE);

}  // namespace

TEST(DetachedLayoutsTest, NineInTenSamplesMustLookLikeFrames) {
  QuietLog quiet;
  std::vector<Bytes> samples(10, kGood);
  const struct {
    const char* name;
    int bad;  // index of the implausible sample, -1 for none
    ParseResult result;
  } rows[] = {
      {"AllFrames", -1, ParseResult::Parsed},
      {"TenthIsNot", 9, ParseResult::Parsed},
      {"NinthIsNot", 8, ParseResult::NotMine},
      {"FirstIsNot", 0, ParseResult::NotMine},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<Bytes> s = samples;
    if (row.bad >= 0) s[std::size_t(row.bad)] = kBad;
    Utils::MemoryDataView view(headNoiseMdat(s));
    EXPECT_EQ(parseAll(view).result, row.result);
  }

  const struct {
    const char* name;
    Bytes bytes;
    std::uint64_t index;
    bool plausible;
  } starts[] = {
      {"JpegWithTables", {0xFF, 0xD8, 0xFF, 0xDB, 1, 2, 3, 4}, 5, true},
      {"JpegWithoutTables", {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3, 4}, 5, false},
      {"LengthBelowOneMiB", {0, 0x0F, 0xFF, 0xFF, 0, 0, 0, 0}, 5, true},
      {"LengthOfOneMiB", {0, 0x10, 0, 0, 0, 0, 0, 0}, 5, false},
      {"ZerosFirstSample", {0, 0, 0, 0, 0, 0, 0, 0}, 0, true},
      {"ZerosLaterSample", {0, 0, 0, 0, 0, 0, 0, 0}, 1, false},
  };
  for (const auto& row : starts) {
    std::uint8_t b[8];
    std::copy_n(row.bytes.begin(), 8, b);
    EXPECT_EQ(QTParserNew::isPlausibleSampleStart(b, row.index), row.plausible) << row.name;
  }
}

TEST(DetachedLayoutsTest, SampleTables) {
  QuietLog quiet;
  const auto trak = [](std::initializer_list<Bytes> stbl) { return videoTrak(stbl); };
  const struct {
    const char* name;
    Bytes moovBody;
    bool collected;
    std::vector<std::uint64_t> offsets;
    std::uint64_t end;
  } rows[] = {
      {"OneSizeForAll", trak({stsz(10, 4), stsc({{1, 2}}), stco({100, 200})}), true, {100, 110, 200, 210}, 220},
      {"ListedSizes", trak({stsz(0, 3, {5, 6, 7}), stsc({{1, 3}}), stco({1000})}), true, {1000, 1005, 1011}, 1018},
      {"Runs", trak({stsz(1, 5), stsc({{1, 1}, {2, 2}}), stco({10, 20, 30})}), true, {10, 20, 21, 30, 31}, 32},
      {"Co64WinsOverStco", trak({stsz(1, 1), stsc({{1, 1}}), stco({10}), co64({std::uint64_t{1} << 33})}), true,
       {std::uint64_t{1} << 33}, (std::uint64_t{1} << 33) + 1},
      // A last chunk that claims more samples than the sizes hold is refused,
      // as reassembly refuses it, rather than clamped.
      {"LastChunkClaimsTooMany", trak({stsz(1, 3), stsc({{1, 2}}), stco({10, 20})}), false, {}, 0},
      {"FewerSamplesThanSizes", trak({stsz(1, 3), stsc({{1, 1}}), stco({10, 20})}), false, {}, 0},
      {"ZeroSamplesPerChunk", trak({stsz(1, 2), stsc({{1, 1}, {2, 0}, {3, 1}}), stco({10, 20, 30})}), false, {}, 0},
      {"RunsMustStartAtChunkOne", trak({stsz(1, 2), stsc({{2, 1}}), stco({10, 20})}), false, {}, 0},
      {"RunsMustNotGoBack", trak({stsz(1, 3), stsc({{1, 1}, {3, 1}, {2, 1}}), stco({10, 20, 30})}), false, {}, 0},
      {"MoreChunksThanSamples", trak({stsz(1, 2), stsc({{1, 1}}), stco({10, 20, 30})}), false, {}, 0},
      {"RunPastTheChunkTable", trak({stsz(1, 4), stsc({{1, 1}, {5, 1}}), stco({10, 20})}), false, {}, 0},
      {"NoSamples", trak({stsz(1, 0), stsc({{1, 1}}), stco({})}), false, {}, 0},
      {"NoStsz", trak({stsc({{1, 1}}), stco({10})}), false, {}, 0},
      {"NoChunkTable", trak({stsz(1, 1), stsc({{1, 1}})}), false, {}, 0},
      {"SoundOnly", soundTrak(), false, {}, 0},
      {"TwoMdiaSkipped",
       cat({atom("trak", {atom("mdia"), atom("mdia")}), trak({stsz(1, 1), stsc({{1, 1}}), stco({7})})}), true, {7}, 8},
      // More than 10,000,000 samples cannot be expanded: no offsets.
      {"TooManySamples", trak({stsz(1, 10'000'001), stsc({{1, 10'000'001}}), stco({10})}), true, {}, 0},
      // Counts beyond their atom's size: nothing is allocated from them.
      {"SizesBeyondTheAtom", trak({atom("stsz", {be32(0), be32(0), be32(10'000'000)}), stsc({{1, 1}}), stco({10})}),
       false, {}, 0},
      {"RunsBeyondTheAtom", trak({stsz(1, 1), atom("stsc", {be32(0), be32(2), be32(1), be32(1), be32(1)}), stco({10})}),
       false, {}, 0},
      {"ChunksBeyondTheAtom", trak({stsz(1, 1), stsc({{1, 1}}), atom("stco", {be32(0), be32(0xFFFFFFFF), be32(10)})}),
       false, {}, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Utils::MemoryDataView view(cat({atom("moov", {mvhd(0, 0, 600, 600), row.moovBody}), atom("mdat")}));
    QTParserNew parser(view, 0, ~std::uint64_t{0});
    parser.setLayoutEnabled(qtlContiguous, true);
    ASSERT_EQ(parser.parse(6), ParseResult::Parsed);
    QTParserNew::SampleLocations samples;
    EXPECT_EQ(parser.collectVideoSampleLocations(parser.file(), samples), row.collected);
    EXPECT_EQ(samples.offsets, row.offsets);
    EXPECT_EQ(samples.endOffset, row.end);
  }
}

TEST(DetachedLayoutsTest, TablesWithoutSamplesPlaceNothing) {
  QuietLog quiet;
  // With no samples to test, any "mdat" would pass: such tables fail every detached layout.
  for (std::uint32_t count : {0u, 10'000'001u}) {
    SCOPED_TRACE(count);
    const Bytes head = cat({ftyp("isom"), atom("moov", {videoTrak({stsz(1, count), stsc({{1, count}}), stco({99})})})});
    Bytes zeroSize = cat({head, be32(0), text("mdat")});
    for (const Bytes& image : {cat({head, foreign(100), atom("mdat", {zeros(16)})}), zeroSize,
                               cat({atom("mdat", {zeros(16)}), foreign(100), head})}) {
      Utils::MemoryDataView view(image);
      EXPECT_EQ(parseAll(view).result, ParseResult::NotMine);
    }
  }
}

}  // namespace DetachedLayoutsTestFile
