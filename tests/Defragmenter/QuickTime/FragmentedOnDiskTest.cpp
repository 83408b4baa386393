// A fragmented MP4 (moov, then moof and mdat pairs) written by turns with
// another movie, unit by unit: each fragment's media data is rebuilt from
// the samples its moof's track runs list, a moof that lies across the other
// movie's unit is read across it, and a fragment that ends with a unit is
// followed to its next moof. Whatever is called exact is the movie byte for
// byte; damaged fragments give a clear result and nothing foreign.

#include "BlockIO/ExtentList.h"
#include "BlockIO/MemoryDataView.h"
#include "Defragmenter/QuickTime/AtomBytes.h"
#include "Defragmenter/QuickTime/DefragContentAnalyzerQuickTime.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>

namespace ContentRecognition::QuickTime {

namespace FragmentedOnDiskTestFile {
namespace {

using namespace QuickTimeTest;

// `first` from view offset `start`, and from its first unit boundary on a
// unit of `second` after each of its own units, as a camera writing two
// recordings by turns lays them; `second` goes on alone when `first` ends.
Bytes byTurns(const Bytes& first, const Bytes& second, std::size_t unit, std::size_t start) {
  Bytes image(start, 0);
  std::size_t at = 0;
  std::size_t other = 0;
  while (at < first.size()) {
    const std::size_t room = unit - image.size() % unit;
    const std::size_t take = std::min(room, first.size() - at);
    image.insert(image.end(), first.begin() + static_cast<std::ptrdiff_t>(at),
                 first.begin() + static_cast<std::ptrdiff_t>(at + take));
    at += take;
    if (at == first.size()) break;
    Bytes piece(unit, 0x5A);
    if (other < second.size())
      std::copy(second.begin() + static_cast<std::ptrdiff_t>(other),
                second.begin() + static_cast<std::ptrdiff_t>(std::min(other + unit, second.size())), piece.begin());
    other += unit;
    image.insert(image.end(), piece.begin(), piece.end());
  }
  image.resize(image.size() + (unit - image.size() % unit) % unit, 0);
  for (; other < second.size(); other += unit) {
    Bytes piece(unit, 0);
    std::copy(second.begin() + static_cast<std::ptrdiff_t>(other),
              second.begin() + static_cast<std::ptrdiff_t>(std::min(other + unit, second.size())), piece.begin());
    image.insert(image.end(), piece.begin(), piece.end());
  }
  image.resize(image.size() + 4 * unit, 0);
  return image;
}

std::uint64_t be(const Bytes& b, std::size_t at, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value = value << 8 | b.at(at + i);
  return value;
}

void putBE(Bytes& b, std::size_t at, std::size_t width, std::uint64_t value) {
  for (std::size_t i = width; i-- > 0; value >>= 8) b.at(at + i) = static_cast<std::uint8_t>(value);
}

// The movie with a free box of `pad` bytes after its ftyp, as cameras
// write one, and the file offsets its fragments name (tfhd base data
// offsets, the index's moof offsets) moved with it: a fragment's edge then
// falls where the test needs it. ffmpeg's boxes: 32-bit sizes.
Bytes withFreeBoxAfterFtyp(const Bytes& movie, std::size_t pad) {
  const std::size_t ftyp = static_cast<std::size_t>(be(movie, 0, 4));
  Bytes out(movie.begin(), movie.begin() + static_cast<std::ptrdiff_t>(ftyp));
  Bytes free(pad, 0);
  putBE(free, 0, 4, pad);
  std::copy_n("free", 4, free.begin() + 4);
  out.insert(out.end(), free.begin(), free.end());
  out.insert(out.end(), movie.begin() + static_cast<std::ptrdiff_t>(ftyp), movie.end());
  const auto type = [&out](std::size_t at) { return std::string(out.begin() + static_cast<std::ptrdiff_t>(at + 4), out.begin() + static_cast<std::ptrdiff_t>(at + 8)); };
  for (std::size_t at = 0; at + 8 <= out.size();) {
    const std::size_t size = static_cast<std::size_t>(be(out, at, 4));
    if (type(at) == "moof" || type(at) == "mfra") {
      for (std::size_t child = at + 8; child + 8 <= at + size;) {
        const std::size_t childSize = static_cast<std::size_t>(be(out, child, 4));
        if (type(child) == "traf") {
          for (std::size_t box = child + 8; box + 8 <= child + childSize;) {
            // version and flags, track id, then the base data offset when flag 1.
            if (type(box) == "tfhd" && (be(out, box + 8, 4) & 1)) putBE(out, box + 16, 8, be(out, box + 16, 8) + pad);
            box += static_cast<std::size_t>(be(out, box, 4));
          }
        } else if (type(child) == "tfra") {
          const bool wide = out.at(child + 8) == 1;
          const std::uint64_t sizes = be(out, child + 16, 4);
          const std::size_t numbers = ((sizes >> 4 & 3) + 1) + ((sizes >> 2 & 3) + 1) + ((sizes & 3) + 1);
          const std::size_t count = static_cast<std::size_t>(be(out, child + 20, 4));
          const std::size_t width = wide ? 8 : 4;
          for (std::size_t i = 0; i < count; ++i) {
            const std::size_t entry = child + 24 + i * (2 * width + numbers);
            putBE(out, entry + width, width, be(out, entry + width, width) + pad);
          }
        }
        child += childSize;
      }
    }
    at += size;
  }
  return out;
}

Bytes rebuiltBytes(const DefragContentAnalyzerQuickTime& analyzer, const Bytes& image, std::uint64_t at) {
  Utils::ExtentList extents;
  analyzer.layout().extents(at, extents);
  Bytes rebuilt;
  for (const Utils::Extent& e : extents)
    rebuilt.insert(rebuilt.end(), image.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(e.begin(), image.size())),
                   image.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(e.end(), image.size())));
  return rebuilt;
}

struct FragmentCase {
  const char* FName;
  const char* FMovie;
  const char* FOther;
  std::size_t FUnit;
  // A free box of this many bytes after the ftyp (0: none), chosen to put
  // a fragment's edge on a unit boundary.
  std::size_t FPad;
  // Whether the rebuild must be called exact (0), not only delivered as a guess (1).
  bool FExact;
};

void PrintTo(const FragmentCase& c, std::ostream* os) { *os << c.FName; }

class FragmentedOnDiskTest : public ::testing::TestWithParam<FragmentCase> {};

TEST_P(FragmentedOnDiskTest, RebuildsTheMovieByteForByte) {
  const FragmentCase& c = GetParam();
  ScopedLogLevel quiet(std::getenv("FRAGLOG") ? 0 : Log::llError + 1);
  Bytes movie = TestKit::readFileBytes(TestKit::fixturePath(std::string("movie-codecs/") + c.FMovie));
  if (c.FPad != 0) movie = withFreeBoxAfterFtyp(movie, c.FPad);
  const Bytes other = TestKit::readFileBytes(TestKit::fixturePath(std::string("movie-codecs/") + c.FOther));
  const Bytes image = byTurns(movie, other, c.FUnit, c.FUnit);
  Utils::MemoryDataView view(image);
  DefragContentAnalyzerQuickTime analyzer(view, c.FUnit, 0x40000000,
                                          DefragBlockSize(static_cast<std::uint32_t>(c.FUnit)));
  const std::uint8_t result = analyzer.assembleFile();
  ASSERT_NE(result, 2);
  EXPECT_EQ(analyzer.fileType(), FileInf::ftMP4);
  const Bytes rebuilt = rebuiltBytes(analyzer, image, c.FUnit);
  EXPECT_EQ(rebuilt.size(), movie.size());
  EXPECT_TRUE(rebuilt == movie) << "other bytes, result " << int(result);
  if (c.FExact) {
    EXPECT_EQ(result, 0);
  }
  if (result == 1) {
    EXPECT_TRUE(analyzer.unconfirmed());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fragments, FragmentedOnDiskTest,
    ::testing::Values(
        //           name                       movie             other             unit   pad    exact
        FragmentCase{"SoundAtFourKiB",          "frag-avc.mp4",   "hevc-video.mp4", 4096,  0,     true},
        FragmentCase{"SoundAtThirtyTwoKiB",     "frag-avc.mp4",   "hevc-video.mp4", 32768, 0,     true},
        FragmentCase{"VideoOnlyAtFourKiB",      "frag-video.mp4", "hev1-aac.mp4",   4096,  0,     true},
        FragmentCase{"VideoOnlyAtThirtyTwoKiB", "frag-video.mp4", "hev1-aac.mp4",   32768, 0,     true},
        // Nothing behind the last fragment proves where it ends: a guess.
        FragmentCase{"WithoutIndexAtFourKiB",   "frag-open.mp4",  "av1-video.mp4",  4096,  0,     false},
        // The second moof (at 11619) begins a unit: the first fragment ends
        // with one, and its next moof lies behind the other movie's unit.
        FragmentCase{"NextMoofBehindAUnit",     "frag-avc.mp4",   "hevc-video.mp4", 4096,  3 * 4096 - 11619, true},
        // The moov (36 to 1226) ends a unit: the first moof lies behind
        // the other movie's unit.
        FragmentCase{"FirstMoofBehindAUnit",    "frag-avc.mp4",   "hevc-video.mp4", 4096,  4096 - 1226, true},
        // The first moof (1226 to 1526) ends a unit: its mdat lies behind
        // the other movie's unit.
        FragmentCase{"MdatBehindAUnit",         "frag-avc.mp4",   "hevc-video.mp4", 4096,  4096 - 1526, true}),
    [](const auto& info) { return std::string(info.param.FName); });

// Damage to a fragment as a card gives it: whatever is delivered as exact
// holds only the movie's own bytes, from its start.
struct DamageCase {
  const char* FName;
  // Offset in the movie, and the byte written there (or, for a cut, none).
  std::size_t FAt;
  int FByte;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.FName; }

class DamagedFragmentTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedFragmentTest, GivesAClearResultAndNothingForeign) {
  const DamageCase& c = GetParam();
  ScopedLogLevel quiet(Log::llError + 1);
  Bytes movie = TestKit::readFileBytes(TestKit::fixturePath("movie-codecs/frag-avc.mp4"));
  const Bytes other = TestKit::readFileBytes(TestKit::fixturePath("movie-codecs/hevc-video.mp4"));
  ASSERT_LT(c.FAt, movie.size());
  if (c.FByte < 0)
    movie.resize(c.FAt);
  else
    movie[c.FAt] = static_cast<std::uint8_t>(c.FByte);
  constexpr std::size_t kUnit = 4096;
  const Bytes image = byTurns(movie, other, kUnit, kUnit);
  Utils::MemoryDataView view(image);
  DefragContentAnalyzerQuickTime analyzer(view, kUnit, 0x40000000, DefragBlockSize(kUnit));
  const std::uint8_t result = analyzer.assembleFile();
  ASSERT_LE(result, 2);
  if (result != 0) return;
  const Bytes rebuilt = rebuiltBytes(analyzer, image, kUnit);
  ASSERT_LE(rebuilt.size(), movie.size());
  EXPECT_TRUE(std::equal(rebuilt.begin(), rebuilt.end(), movie.begin())) << "called exact with other bytes";
}

INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedFragmentTest,
    ::testing::Values(
        //         name                       at                 byte
        DamageCase{"CutInsideSecondMdat",     15000,             -1},
        DamageCase{"CutInsideThirdMoof",      22500,             -1},
        DamageCase{"MoofSizeZeroed",          11619 + 2,         0},
        DamageCase{"SequenceNumberChanged",   11619 + 8 + 8 + 7, 0x77},
        // The trun's sample count (past moof, mfhd, traf and tfhd headers).
        DamageCase{"TrunSampleCountHuge",     1226 + 8 + 16 + 8 + 28 + 12, 0xFF},
        DamageCase{"MdatSizeChanged",         1526 + 3,          0x10},
        DamageCase{"FrameByteFlipped",        5000,              0xFF}),
    [](const auto& info) { return std::string(info.param.FName); });

}  // namespace
}  // namespace FragmentedOnDiskTestFile

}  // namespace ContentRecognition::QuickTime
