// The QuickTime content analyzer on movies made by ffmpeg, cut into pieces
// with foreign data between them so that each strategy runs: the rebuilt
// layout gives back the movie byte for byte. Inline atoms for the dispatch
// rows that need no samples, and the major brands. Run under the sanitizer
// build too.

#include "BlockIO/Extent.h"
#include "BlockIO/ExtentList.h"
#include "BlockIO/MemoryDataView.h"
#include "Defragmenter/DefragBlockSize.h"
#include "Defragmenter/QuickTime/AtomBytes.h"
#include "Defragmenter/QuickTime/DefragContentAnalyzerQuickTime.h"
#include "Defragmenter/QuickTime/IndexVerdicts.h"
#include "Defragmenter/QuickTime/SampleAnalysisKit.h"
#include "TestKit/Damage.h"
#include "TestKit/FaultyDataView.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace ContentRecognition::QuickTime {

namespace DefragContentAnalyzerQuickTimeTestFile {
namespace {

using namespace QuickTimeTest;

constexpr std::uint64_t kUnit = 16384;
// Where the movie starts in the device: a unit boundary, so that the gaps'
// alignment is the unit.
constexpr std::uint64_t kDeviceOffset = 4 * kUnit;

Bytes noise(std::size_t count, std::uint32_t seed) {
  std::mt19937 random(seed);
  Bytes out(count);
  for (auto& b : out) b = static_cast<std::uint8_t>(random());
  return out;
}

Bytes slice(const Bytes& bytes, std::uint64_t begin, std::uint64_t end) {
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(begin), bytes.begin() + static_cast<std::ptrdiff_t>(end));
}

struct Assembly {
  std::uint8_t FResult;
  FileInf::EFileType FType;
  Bytes FRebuilt;
};

// Runs the analyzer at kDeviceOffset of a device of 64 KiB of zeros and
// the source; the rebuilt bytes are those of the layout's extents.
Assembly assemble(const Bytes& source) {
  const Bytes device = concat({Bytes(kDeviceOffset, 0), source});
  Utils::MemoryDataView view(device);
  DefragContentAnalyzerQuickTime analyzer(view, kDeviceOffset, 0x40000000, DefragBlockSize(kUnit));
  Assembly out{analyzer.assembleFile(), analyzer.fileType(), {}};
  if (out.FResult != 0) return out;
  Utils::ExtentList extents;
  analyzer.layout().extents(kDeviceOffset, extents);
  for (const Utils::Extent& e : extents) {
    const Bytes piece = slice(device, e.begin(), std::min<std::uint64_t>(e.end(), device.size()));
    out.FRebuilt.insert(out.FRebuilt.end(), piece.begin(), piece.end());
  }
  return out;
}

// The movie with `foreign` bytes inserted at each cut (offsets in the movie).
Bytes cutWith(const Bytes& movie, const std::vector<std::uint64_t>& cuts, const std::vector<Bytes>& foreign) {
  Bytes out;
  std::uint64_t previous = 0;
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    const Bytes piece = slice(movie, previous, cuts[i]);
    out.insert(out.end(), piece.begin(), piece.end());
    out.insert(out.end(), foreign[i].begin(), foreign[i].end());
    previous = cuts[i];
  }
  const Bytes rest = slice(movie, previous, movie.size());
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

// The first offset of the four type bytes in the movie's top level.
std::uint64_t atomAt(const Bytes& movie, const std::string& type) {
  for (std::uint64_t at = 0; at + 8 <= movie.size();) {
    const std::uint64_t size = std::uint64_t{movie[at]} << 24 | std::uint64_t{movie[at + 1]} << 16 |
                               std::uint64_t{movie[at + 2]} << 8 | movie[at + 3];
    if (std::string(movie.begin() + static_cast<std::ptrdiff_t>(at + 4),
                    movie.begin() + static_cast<std::ptrdiff_t>(at + 8)) == type)
      return at;
    if (size < 8) break;
    at += size;
  }
  ADD_FAILURE() << "no " << type;
  return 0;
}

TEST(DefragContentAnalyzerQuickTimeTest, WholeMoviesAreTheirHeads) {
  ScopedLogLevel quiet(Log::llError + 1);
  struct Case {
    const char* FMovie;
    FileInf::EFileType FType;
  };
  for (const Case& c : {Case{"mp4-plain.mp4", FileInf::ftMP4}, Case{"mp4-faststart.mp4", FileInf::ftMP4},
                        Case{"mov-plain.mov", FileInf::ftMOV}, Case{"mov-faststart.mov", FileInf::ftMOV},
                        Case{"3gp-plain.3gp", FileInf::ft3GP}, Case{"3gp-faststart.3gp", FileInf::ft3GP},
                        Case{"mjpeg.mov", FileInf::ftMOV}, Case{"pcm-le.mov", FileInf::ftMOV}}) {
    SCOPED_TRACE(c.FMovie);
    const Bytes movie = movieBytes(c.FMovie);
    // Followed by other data, and ending where the device ends.
    for (const Bytes& source : {concat({movie, noise(20000, 1)}), movie}) {
      const Assembly a = assemble(source);
      ASSERT_EQ(a.FResult, 0);
      EXPECT_EQ(a.FType, c.FType);
      EXPECT_TRUE(a.FRebuilt == movie);
    }
  }
}

struct StrategyCase {
  const char* FName;
  Bytes FSource;
  Bytes FMovie;
  FileInf::EFileType FType;
};

// Movies cut so that each strategy runs.
std::vector<StrategyCase> strategyCases() {
  const Bytes faststart = movieBytes("gaps-avc.mp4");    // ftyp moov free mdat
  const Bytes moovLast = movieBytes("gaps-avc-nosei.mp4");  // ftyp free mdat moov
  const Bytes mjpeg = movieBytes("gaps-mjpeg.mov");      // ftyp wide mdat moov
  const Bytes other = movieBytes("gaps-mjpeg.mov");
  const std::uint64_t mdat = atomAt(faststart, "mdat");
  const Bytes head = slice(faststart, 0, mdat);
  const Bytes media = slice(faststart, mdat, faststart.size());
  const Bytes unitOfNoise = noise(kUnit, 2);
  const Bytes unitOfMovie = slice(other, kUnit, 2 * kUnit);

  return {
      // The moov in the head, the mdat broken by one or two runs of foreign data.
      {"MoovInHeadBrokenMdat", cutWith(faststart, {kUnit}, {unitOfNoise}), faststart, FileInf::ftMP4},
      {"MoovInHeadTwoGaps", cutWith(faststart, {kUnit, 3 * kUnit}, {unitOfMovie, concat({unitOfNoise, unitOfNoise})}),
       faststart, FileInf::ftMP4},
      // The moov behind the media data, which foreign data breaks.
      {"MoovBehindMediaData", cutWith(moovLast, {kUnit}, {unitOfNoise}), moovLast, FileInf::ftMP4},
      {"MoovBehindMotionJpeg", cutWith(mjpeg, {2 * kUnit, 4 * kUnit}, {unitOfNoise, noise(2 * kUnit, 3)}), mjpeg,
       FileInf::ftMOV},
      // Foreign data between the media data's last unit and the moov.
      {"ForeignBeforeMoov", cutWith(moovLast, {3 * kUnit}, {unitOfMovie}), moovLast, FileInf::ftMP4},
      // The media data first, broken, and the head 4096-aligned behind it.
      {"MediaDataBeforeItsHead",
       concat({cutWith(media, {kUnit}, {unitOfNoise}), noise(4096 - (media.size() + kUnit) % 4096, 4), head,
               noise(3000, 5)}),
       faststart, FileInf::ftMP4},
      // A head whose mdat lies elsewhere, whole or broken.
      {"HeadWithMdatElsewhere", concat({head, noise(30000, 6), media, noise(100, 7)}), faststart, FileInf::ftMP4},
      {"HeadWithBrokenMdatElsewhere",
       concat({head, noise(kUnit - head.size() % kUnit, 8), cutWith(media, {kUnit}, {unitOfNoise})}), faststart,
       FileInf::ftMP4},
  };
}

TEST(DefragContentAnalyzerQuickTimeTest, EachStrategyRebuildsTheMovie) {
  ScopedLogLevel quiet(Log::llError + 1);
  for (const StrategyCase& c : strategyCases()) {
    SCOPED_TRACE(c.FName);
    const Assembly a = assemble(c.FSource);
    ASSERT_EQ(a.FResult, 0);
    EXPECT_EQ(a.FType, c.FType);
    EXPECT_TRUE(a.FRebuilt == c.FMovie) << a.FRebuilt.size() << " bytes rebuilt of " << c.FMovie.size();
  }
}

// Each movie behind a media data without its index (whose search tries the
// movie's indexes first, for a media data of another size) and searched
// twice: what the earlier searches learnt of the indexes changes nothing.
TEST(DefragContentAnalyzerQuickTimeTest, IndexVerdictsOfEarlierSearchesChangeNoResult) {
  ScopedLogLevel quiet(Log::llError + 1);
  const Bytes stray = atom("mdat", noise(3000, 4));
  const std::uint64_t movieOffset = kDeviceOffset + 2 * kUnit;
  for (const StrategyCase& c : strategyCases()) {
    SCOPED_TRACE(c.FName);
    const Bytes device = concat({Bytes(kDeviceOffset, 0), stray, Bytes(2 * kUnit - stray.size(), 0), c.FSource});
    Utils::MemoryDataView view(device);
    const auto verdicts = std::make_shared<IndexVerdicts>();
    const auto run = [&](std::uint64_t offset, bool shared) {
      DefragContentAnalyzerQuickTime analyzer(view, offset, 0x40000000, DefragBlockSize(kUnit));
      if (shared) analyzer.setIndexVerdicts(verdicts);
      const std::uint8_t result = analyzer.assembleFile();
      Utils::ExtentList extents;
      if (result == 0) analyzer.layout().extents(offset, extents);
      return std::make_pair(result, extents);
    };
    const auto strayAlone = run(kDeviceOffset, false);
    const auto movieAlone = run(movieOffset, false);
    ASSERT_EQ(movieAlone.first, 0);
    EXPECT_EQ(run(kDeviceOffset, true), strayAlone);
    EXPECT_EQ(run(movieOffset, true), movieAlone);
    EXPECT_EQ(run(movieOffset, true), movieAlone);
  }
}

// A media data without its index reads the header of every "moov" and
// "ftyp" behind it, far from the scan; a second search behind it, or behind
// another such media data, reads none of them again.
TEST(DefragContentAnalyzerQuickTimeTest, CandidateHeadersAreReadOnceAScan) {
  ScopedLogLevel quiet(Log::llError + 1);
  const Bytes stray = atom("mdat", noise(3000, 4));
  Bytes movies;
  for (const StrategyCase& c : strategyCases()) movies = concat({movies, c.FSource, Bytes(kUnit, 0)});
  const Bytes device = concat({Bytes(kDeviceOffset, 0), stray, Bytes(2 * kUnit - stray.size(), 0), movies});
  std::vector<std::uint64_t> candidates;
  for (std::uint64_t p = kDeviceOffset + 8; p + 4 <= device.size(); ++p) {
    const auto* bytes = device.data() + p;
    if (std::equal(bytes, bytes + 4, "moov") || std::equal(bytes, bytes + 4, "ftyp")) candidates.push_back(p - 4);
  }
  ASSERT_GT(candidates.size(), 10u);
  TestKit::FaultyDataView view(device);
  const auto verdicts = std::make_shared<IndexVerdicts>();
  const auto headerReads = [&] {
    std::size_t reads = 0;
    for (const auto& [offset, length] : view.requests())
      reads += std::binary_search(candidates.begin(), candidates.end(), offset) ? 1 : 0;
    return reads;
  };
  const auto search = [&] {
    DefragContentAnalyzerQuickTime analyzer(view, kDeviceOffset, 0x40000000, DefragBlockSize(kUnit));
    analyzer.setIndexVerdicts(verdicts);
    return analyzer.assembleFile();
  };
  const std::uint8_t first = search();
  EXPECT_GE(headerReads(), candidates.size());
  view.resetReads();
  EXPECT_EQ(search(), first);
  EXPECT_EQ(headerReads(), 0u);
}

// A device full of candidates (a hostile one) does not fill memory with
// their headers: past the bound they are read each time.
TEST(DefragContentAnalyzerQuickTimeTest, RememberedHeadersAreBounded) {
  IndexVerdicts verdicts;
  const Atom64 header{};
  for (std::uint64_t p = 0; p <= IndexVerdicts::kMaxHeaders; ++p) verdicts.addHeader(p * 8, header);
  EXPECT_NE(verdicts.findHeader(0), nullptr);
  EXPECT_NE(verdicts.findHeader((IndexVerdicts::kMaxHeaders - 1) * 8), nullptr);
  EXPECT_EQ(verdicts.findHeader(IndexVerdicts::kMaxHeaders * 8), nullptr);
}

TEST(DefragContentAnalyzerQuickTimeTest, HeadsNoStrategyTakes) {
  ScopedLogLevel quiet(Log::llError + 1);
  const Bytes ftyp = atom("ftyp", {'i', 's', 'o', 'm', 0, 0, 2, 0});
  struct Case {
    const char* FName;
    Bytes FSource;
  };
  const Case cases[] = {
      {"FtypAndFree", concat({ftyp, atom("free", zeros(8)), noise(100, 1)})},
      {"FreeOnly", concat({atom("free", zeros(8)), noise(100, 1)})},
      {"FtypOfSize4", concat({atom("ftyp", zeros(8), 4), noise(100, 1)})},
      {"NoAtom", noise(100, 1)},
      {"FewerBytesThanAHeader", Bytes{0, 0, 0}},
      // A moov without tracks and no mdat behind it.
      {"MoovWithoutMdat", concat({ftyp, atom("moov", atom("mvhd", zeros(100))), noise(1000, 2)})},
      // An mdat and nothing that could be its head or tail.
      {"MdatAlone", concat({atom("mdat", zeros(1000)), noise(1000, 3)})},
      {"MdatBeforeAnUnalignedMoov", concat({atom("mdat", zeros(1000)), noise(1000, 3), atom("moov", zeros(8))})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FName);
    EXPECT_EQ(assemble(c.FSource).FResult, 2);
  }
}

// A HEIF picture has no moov to search for: its head ends the assembly
// (the plain scan takes the picture) without a read of the disk behind it,
// where a search would walk to the next movie's moov. An image sequence, and
// a head without the picture's meta atom, are still searched.
TEST(DefragContentAnalyzerQuickTimeTest, PicturesAreNotSearchedForAnIndex) {
  ScopedLogLevel quiet(Log::llError + 1);
  const Bytes heic = TestKit::readFileBytes(TestKit::samplePath("QuickTime.heic"));  // ftyp mif1 meta mdat mdat
  const auto ftyp = [](const std::string& brands) { return atom("ftyp", Bytes(brands.begin(), brands.end())); };
  const Bytes meta = atom("meta", zeros(40));
  const Bytes media = atom("mdat", noise(500, 1));
  struct Case {
    const char* FName;
    Bytes FHead;
    bool FSearched;
  };
  const Case cases[] = {
      {"RealPicture", heic, false},
      {"AvifPicture", concat({ftyp(std::string("avif\0\0\0\0mif1miaf", 16)), meta, media}), false},
      {"ImageBrandMajor", concat({ftyp(std::string("mif1\0\0\0\0heic", 12)), meta, media}), false},
      {"ImageSequence", concat({ftyp(std::string("msf1\0\0\0\0mif1msf1heic", 20)), meta, media}), true},
      {"SequenceAmongBrands", concat({ftyp(std::string("heic\0\0\0\0mif1msf1", 16)), meta, media}), true},
      {"NoMetaAtom", concat({ftyp(std::string("mif1\0\0\0\0heic", 12)), media}), true},
      {"MovieBrand", concat({ftyp(std::string("isom\0\0\0\0mp41", 12)), meta, media}), true},
  };
  const Bytes movie = movieBytes("gaps-avc-nosei.mp4");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FName);
    const std::uint64_t far = kDeviceOffset + c.FHead.size() + 4 * kUnit;
    const Bytes device = concat({Bytes(kDeviceOffset, 0), c.FHead, noise(4 * kUnit, 2), movie, noise(kUnit, 3)});
    TestKit::FaultyDataView view(device);
    DefragContentAnalyzerQuickTime analyzer(view, kDeviceOffset, 0x40000000, DefragBlockSize(kUnit));
    const std::uint8_t result = analyzer.assembleFile();
    bool readFar = false;
    for (const auto& [offset, length] : view.requests()) readFar = readFar || offset + length > far;
    EXPECT_EQ(readFar, c.FSearched);
    if (!c.FSearched) {
      EXPECT_EQ(result, 2);
    }
  }
}

TEST(DefragContentAnalyzerQuickTimeTest, CompleteHeadOfInlineAtoms) {
  ScopedLogLevel quiet(Log::llError + 1);
  const Bytes ftyp = atom("ftyp", {'q', 't', ' ', ' ', 0, 0, 2, 0});
  const Bytes source = concat({ftyp, atom("moov", atom("mvhd", zeros(100))), atom("mdat", zeros(500)),
                               atom("free", zeros(20))});
  const Assembly a = assemble(concat({source, noise(50, 1)}));
  ASSERT_EQ(a.FResult, 0);
  EXPECT_EQ(a.FType, FileInf::ftMOV);
  EXPECT_TRUE(a.FRebuilt == source);
}

// Cut short, bytes changed all over, and a moov whose counts are absurd:
// every variant ends in a result, never in an exception or a read outside
// the view, and a rebuilt file never reaches past the source.
TEST(DefragContentAnalyzerQuickTimeTest, DamagedMoviesEndInAResult) {
  TestKit::QuietLog quiet;
  TestKit::ScatteredDamage damage(20261214);
  for (const StrategyCase& c : strategyCases()) {
    SCOPED_TRACE(c.FName);
    for (const std::size_t cut : TestKit::cutOffsets(c.FSource.size(), {8, 12, 16, 40}, 24)) {
      SCOPED_TRACE("cut at " + std::to_string(cut));
      const Assembly a = assemble(TestKit::cutAt(c.FSource, cut));
      EXPECT_LE(a.FResult, 2);
      EXPECT_LE(a.FRebuilt.size(), cut);
    }
    for (int round = 0; round < 24; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      const Bytes damaged = damage.apply(c.FSource, 0, c.FSource.size(), 12);
      EXPECT_LE(assemble(damaged).FResult, 2);
    }
  }
}

TEST(DefragContentAnalyzerQuickTimeTest, AbsurdCountsInTheMoov) {
  ScopedLogLevel quiet(Log::llError + 1);
  // The moov behind media data that foreign data breaks. A track whose table
  // claims absurd counts is dropped; when the other track's samples still
  // place the media data, the movie comes back as it lies, else nothing.
  const Bytes movie = movieBytes("gaps-avc-nosei.mp4");
  const auto found = [&](const char* type) {
    const auto at = std::search(movie.begin(), movie.end(), type, type + 4);
    EXPECT_NE(at, movie.end()) << type;
    return static_cast<std::size_t>(at - movie.begin());
  };
  struct Case {
    const char* FName;
    std::size_t FAt;  // the count's first byte
  };
  for (const Case& c : {Case{"stsz", found("stsz") + 12}, Case{"stco", found("stco") + 8},
                        Case{"stsc", found("stsc") + 8}, Case{"stts", found("stts") + 8},
                        Case{"stsd", found("stsd") + 8}}) {
    SCOPED_TRACE(c.FName);
    for (const std::uint32_t count : {0xFFFFFFFFu, 0x7FFFFFFFu, 0x01000000u}) {
      Bytes damaged = movie;
      for (int i = 0; i < 4; ++i) damaged[c.FAt + i] = static_cast<std::uint8_t>(count >> (24 - 8 * i));
      const Assembly a = assemble(cutWith(damaged, {kUnit}, {noise(kUnit, 2)}));
      ASSERT_LE(a.FResult, 2);
      if (a.FResult == 0) {
        EXPECT_TRUE(a.FRebuilt == damaged);
      }
    }
  }
}

// At 4 KiB units (a file system of 4 KiB clusters) a movie that starts 64
// KiB into the device, cut at 4 KiB boundaries, with 16 KiB of foreign data:
// however far the device offset and the gap's length are aligned, the gap
// may begin at any unit boundary, and one of the placements the layout
// leaves rebuilds the movie (the 16 KiB boundary the movie's offset
// suggested used to be taken as the only one).
TEST(DefragContentAnalyzerQuickTimeTest, GapsBeginOnUnitBoundariesWhateverTheMoviesAlignment) {
  constexpr std::uint64_t kCluster = 4096;
  ScopedLogLevel quiet(Log::llError + 1);
  struct Case {
    const char* FMovie;
    std::uint64_t FCut;
  };
  for (const Case& c : {Case{"gaps-avc.mp4", 5 * kCluster}, Case{"gaps-avc.mp4", 9 * kCluster},
                        Case{"gaps-avc.mp4", 10 * kCluster}, Case{"gaps-avc-nosei.mp4", 3 * kCluster},
                        Case{"gaps-avc-nosei.mp4", 4 * kCluster},
                        // H.264 with PCM sound, whose samples of 4 bytes are
                        // not collected: their chunks still fill the mdat.
                        Case{"pcm-le.mov", 1 * kCluster}, Case{"pcm-le.mov", 5 * kCluster},
                        Case{"pcm-le.mov", 8 * kCluster}, Case{"pcm-be.mov", 2 * kCluster}}) {
    SCOPED_TRACE(std::string(c.FMovie) + " cut at " + std::to_string(c.FCut));
    const Bytes movie = movieBytes(c.FMovie);
    const std::uint64_t cut = c.FCut;
    const Bytes source = cutWith(movie, {cut}, {noise(4 * kCluster, 9)});
    const Bytes device = concat({Bytes(kDeviceOffset, 0), source, noise(kCluster, 10)});
    Utils::MemoryDataView view(device);
    DefragContentAnalyzerQuickTime analyzer(view, kDeviceOffset, 0x40000000, DefragBlockSize(kCluster));
    ASSERT_LE(analyzer.assembleFile(), 1);
    const FileLayout& layout = analyzer.layout();
    bool found = false;
    for (std::uint64_t i = 0; i < layout.permutationCount() && !found; ++i) {
      Utils::ExtentList extents;
      layout.permutationExtents(kDeviceOffset, extents, i);
      Bytes rebuilt;
      for (const Utils::Extent& e : extents) {
        const Bytes piece = slice(device, e.begin(), std::min<std::uint64_t>(e.end(), device.size()));
        rebuilt.insert(rebuilt.end(), piece.begin(), piece.end());
      }
      found = rebuilt == movie;
    }
    EXPECT_TRUE(found) << layout.permutationCount() << " placements";
  }
}

// An AV1 movie cut at 8 KiB units: two gaps of foreign data inside one
// frame of 10 KB, with a unit of the frame between them, pass the same
// sample checks as one gap of 16 KiB, and the frame's bytes, which no
// check reads whole, cannot tell the two apart. The single gap is placed
// at the one boundary its samples leave and the movie, rebuilt one unit
// wrong, was called exact. It is unconfirmed now; a gap of one unit, which
// no other layout explains, stays exact. A movie at the device's first
// byte has its gaps on unit boundaries too (it had them on any byte, so
// no single placement, and the wrong bytes by the fallback).
TEST(DefragContentAnalyzerQuickTimeTest, GapsInsideAFrameThatMayBeTwoAreNotExact) {
  constexpr std::uint64_t kCluster = 8192;
  ScopedLogLevel quiet(Log::llError + 1);
  const Bytes movie = TestKit::readFileBytes(TestKit::fixturePath("movie-codecs/av1-video.mp4"));
  struct Case {
    std::uint64_t FDeviceOffset;
    std::vector<std::uint64_t> FCuts;
    std::uint8_t FResult;
  };
  const Case cases[] = {
      {8 * kCluster, {5 * kCluster, 6 * kCluster}, 1},
      {8 * kCluster, {7 * kCluster, 8 * kCluster}, 1},
      {8 * kCluster, {2 * kCluster}, 0},
      {0, {2 * kCluster}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("at " + std::to_string(c.FDeviceOffset) + ", first cut " + std::to_string(c.FCuts.front()));
    std::vector<Bytes> foreign;
    for (std::size_t i = 0; i < c.FCuts.size(); ++i) foreign.push_back(noise(kCluster, 20 + static_cast<std::uint32_t>(i)));
    const Bytes device =
        concat({noise(c.FDeviceOffset, 19), cutWith(movie, c.FCuts, foreign), noise(4 * kCluster, 30)});
    Utils::MemoryDataView view(device);
    DefragContentAnalyzerQuickTime analyzer(view, c.FDeviceOffset, 0x40000000, DefragBlockSize(kCluster));
    const std::uint8_t result = analyzer.assembleFile();
    EXPECT_EQ(result, c.FResult);
    if (result != 0) continue;
    Utils::ExtentList extents;
    analyzer.layout().extents(c.FDeviceOffset, extents);
    Bytes rebuilt;
    for (const Utils::Extent& e : extents) {
      const Bytes piece = slice(device, e.begin(), std::min<std::uint64_t>(e.end(), device.size()));
      rebuilt.insert(rebuilt.end(), piece.begin(), piece.end());
    }
    EXPECT_TRUE(rebuilt == movie);
  }
}

TEST(DefragContentAnalyzerQuickTimeTest, MajorBrands) {
  struct Case {
    const char* FBrand;
    FileInf::EFileType FType;
  };
  for (const Case& c : {Case{"isom", FileInf::ftMP4}, Case{"iso2", FileInf::ftMP4}, Case{"avc1", FileInf::ftMP4},
                        Case{"mp41", FileInf::ftMP4}, Case{"mp42", FileInf::ftMP4}, Case{"3gp4", FileInf::ft3GP},
                        Case{"3gp5", FileInf::ft3GP}, Case{"3g2a", FileInf::ft3G2}, Case{"crx ", FileInf::ftCR3}, Case{"qt  ", FileInf::ftMOV},
                        Case{"M4V ", FileInf::ftMOV}, Case{"iso4", FileInf::ftMOV}, Case{"\0\0\0\0", FileInf::ftMOV},
                        // HEIF pictures and sequences are pictures, as the plain scan types them.
                        Case{"heic", FileInf::ftHEIC}, Case{"heix", FileInf::ftHEIC}, Case{"hevc", FileInf::ftHEIC},
                        Case{"mif1", FileInf::ftHEIC}, Case{"msf1", FileInf::ftHEIC}, Case{"avif", FileInf::ftAVIF},
                        Case{"avis", FileInf::ftAVIF}}) {
    SCOPED_TRACE(c.FBrand);
    EXPECT_EQ(DefragContentAnalyzerQuickTime::fileTypeOfBrand(reinterpret_cast<const std::uint8_t*>(c.FBrand)),
              c.FType);
  }
}

}  // namespace
}  // namespace DefragContentAnalyzerQuickTimeTestFile

}  // namespace ContentRecognition::QuickTime
