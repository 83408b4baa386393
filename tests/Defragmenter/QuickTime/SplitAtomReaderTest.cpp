// A moov written by turns with another file: its clusters interleaved unit
// by unit with the other file's, as a camera writes a main movie and its
// companion. The reader follows the atom tree across each gap and gives the
// moov's bytes back in order, with the gaps where the other file's units
// lie; a whole moov, a moov cut off and one with no continuation are
// refused within the walk budget.

#include "BlockIO/MemoryDataView.h"
#include "Defragmenter/QuickTime/AtomBytes.h"
#include "Defragmenter/QuickTime/Impl/SplitAtomReader.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace ContentRecognition::QuickTime {

namespace SplitAtomReaderTestFile {
namespace {

using namespace QuickTimeTest;

Bytes fixture(const std::string& name) { return TestKit::readFileBytes(TestKit::fixturePath(name)); }

// The top-level atom of `type` in a movie: its offset and size.
std::pair<std::size_t, std::size_t> findTop(const Bytes& bytes, const std::string& type) {
  for (std::size_t p = 0; bytes.size() - p >= 8;) {
    const std::size_t size = std::size_t{bytes[p]} << 24 | bytes[p + 1] << 16 | bytes[p + 2] << 8 | bytes[p + 3];
    if (size < 8 || size > bytes.size() - p) break;
    if (std::string(bytes.begin() + static_cast<std::ptrdiff_t>(p + 4),
                    bytes.begin() + static_cast<std::ptrdiff_t>(p + 8)) == type)
      return {p, size};
    p += size;
  }
  return {0, 0};
}

Bytes noise(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  Bytes out(count);
  for (auto& byte : out) byte = static_cast<std::uint8_t>(random());
  return out;
}

// Unit k of `file` at 2k units, unit k of `other` at 2k + 1 (zeros where
// `other` has ended): both written by turns from the image's start.
Bytes byTurns(const Bytes& file, const Bytes& other, std::size_t unit) {
  Bytes image;
  for (std::size_t at = 0; at < file.size(); at += unit) {
    Bytes own(file.begin() + static_cast<std::ptrdiff_t>(at),
              file.begin() + static_cast<std::ptrdiff_t>(std::min(at + unit, file.size())));
    own.resize(unit, 0);
    image.insert(image.end(), own.begin(), own.end());
    Bytes foreign(unit, 0);
    for (std::size_t i = 0; i < unit && at + i < other.size(); ++i) foreign[i] = other[at + i];
    image.insert(image.end(), foreign.begin(), foreign.end());
  }
  return image;
}

// Where byte `offset` of the file lies in byTurns' image.
std::size_t imageOffset(std::size_t offset, std::size_t unit) { return offset / unit * 2 * unit + offset % unit; }

struct Case {
  const char* FName;
  const char* FFile;
  // The other file: a fixture, "noise", or "moov:" and a fixture whose moov
  // is laid where the file's is, so that the two moovs alternate.
  std::string FOther;
  std::size_t FUnit;
};

TEST(SplitAtomReaderTest, FollowsTheMoovAcrossTheOtherFilesUnits) {
  const Case cases[] = {
      {"faststart HEVC beside an HEVC movie", "movie-codecs/hev1-aac.mp4", "movie-codecs/hevc-video.mp4", 4096},
      {"moov last beside a faststart movie", "movie-codecs/hevc-video.mp4", "movie-codecs/hev1-aac.mp4", 4096},
      {"AV1 moov last at 512 bytes", "movie-codecs/av1-video.mp4", "noise", 512},
      {"H.264 and AAC at 1 KiB", "movies/mp4-plain.mp4", "noise", 1024},
      {"two moovs by turns", "movies/mp4-plain.mp4", "moov:movies/psp-plain.mp4", 512},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FName);
    const Bytes file = fixture(c.FFile);
    const auto [moov, size] = findTop(file, "moov");
    ASSERT_GT(size, 0u);
    Bytes other;
    if (c.FOther == "noise") {
      other = noise(file.size(), 7);
    } else if (c.FOther.rfind("moov:", 0) == 0) {
      const Bytes second = fixture(c.FOther.substr(5));
      const auto [at, length] = findTop(second, "moov");
      other = noise(file.size(), 9);
      for (std::size_t i = 0; i < length && moov + i < other.size(); ++i) other[moov + i] = second[at + i];
    } else {
      other = fixture(c.FOther);
    }
    const Bytes image = byTurns(file, other, c.FUnit);
    Utils::MemoryDataView view(image);
    SplitAtomReader reader(view, 0, static_cast<std::uint32_t>(c.FUnit), 16 * c.FUnit);
    const std::optional<SplitAtom> split = reader.read(imageOffset(moov, c.FUnit));
    ASSERT_TRUE(split.has_value());
    EXPECT_TRUE(std::equal(split->FBytes.begin(), split->FBytes.end(), file.begin() + static_cast<std::ptrdiff_t>(moov),
                           file.begin() + static_cast<std::ptrdiff_t>(moov + size)));
    EXPECT_EQ(split->FBytes.size(), size);
    // One gap of one unit at each of the file's unit boundaries inside the moov.
    const std::size_t boundaries = (moov + size - 1) / c.FUnit - moov / c.FUnit;
    ASSERT_EQ(split->FSection.gapCount(), boundaries);
    std::size_t index = 0;
    for (const auto& gap : split->FSection) {
      const std::size_t boundary = (moov / c.FUnit + 1 + index++) * c.FUnit;
      EXPECT_TRUE(gap.fixed());
      EXPECT_EQ(gap.length(), c.FUnit);
      EXPECT_EQ(gap.offsetPossibilityBegin(), imageOffset(boundary - 1, c.FUnit) + 1);
    }
    EXPECT_EQ(split->FSection.sourceEnd(), imageOffset(moov + size - 1, c.FUnit) + 1);
    EXPECT_LE(reader.walks(), 2 * SplitAtomReader::kMaxWalks);
  }
}

TEST(SplitAtomReaderTest, RefusesWholeCutAndLostMoovs) {
  const Bytes file = fixture("movie-codecs/hev1-aac.mp4");
  const auto [moov, size] = findTop(file, "moov");
  {
    SCOPED_TRACE("whole: parsed as it is by the caller");
    Utils::MemoryDataView view(file);
    EXPECT_FALSE(SplitAtomReader(view, 0, 4096, 65536).read(moov).has_value());
  }
  const Bytes image = byTurns(file, noise(file.size(), 3), 4096);
  {
    SCOPED_TRACE("cut in the gap after its first unit");
    Utils::MemoryDataView view(Bytes(image.begin(), image.begin() + 4096 + 2048));
    EXPECT_FALSE(SplitAtomReader(view, 0, 4096, 65536).read(moov).has_value());
  }
  {
    SCOPED_TRACE("its second unit lost to noise");
    Bytes lost = image;
    const Bytes filler = noise(4096, 5);
    std::copy(filler.begin(), filler.end(), lost.begin() + 2 * 4096);
    Utils::MemoryDataView view(lost);
    SplitAtomReader reader(view, 0, 4096, 64 * 4096);
    EXPECT_FALSE(reader.read(moov).has_value());
    EXPECT_LE(reader.walks(), 2 * SplitAtomReader::kMaxWalks);
  }
  {
    SCOPED_TRACE("not a container");
    Utils::MemoryDataView view(image);
    EXPECT_FALSE(SplitAtomReader(view, 0, 4096, 65536).read(0).has_value());
  }
}

// Cut at every 97th byte of the moov's span and with one bit flipped at
// every 61st: never a read past the data, and whatever is answered is the
// atom's size, its span the bytes and the gaps.
TEST(SplitAtomReaderTest, CutAndBitFlippedMoovsStayInBounds) {
  const Bytes file = fixture("movies/mp4-plain.mp4");
  const auto [moov, size] = findTop(file, "moov");
  const Bytes image = byTurns(file, fixture("movies/psp-plain.mp4"), 512);
  const std::size_t begin = imageOffset(moov, 512);
  const std::size_t end = imageOffset(moov + size - 1, 512) + 1;
  const auto check = [&](const Bytes& bytes) {
    Utils::MemoryDataView view(bytes);
    SplitAtomReader reader(view, 0, 512, 8 * 512);
    const std::optional<SplitAtom> split = reader.read(begin);
    EXPECT_LE(reader.walks(), 2 * SplitAtomReader::kMaxWalks);
    if (!split) return;
    EXPECT_EQ(split->FBytes.size(), split->FSection.logicalLength());
    EXPECT_LE(split->FSection.sourceEnd(), bytes.size());
    EXPECT_EQ(split->FSection.sourceEnd() - begin, split->FSection.logicalLength() + split->FSection.definedGapSum());
  };
  for (std::size_t cut = begin; cut < end + 1024; cut += 97) check(Bytes(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(cut)));
  for (std::size_t at = begin; at < end; at += 61) {
    Bytes flipped = image;
    flipped[at] ^= static_cast<std::uint8_t>(1u << (at % 8));
    check(flipped);
  }
}

}  // namespace
}  // namespace SplitAtomReaderTestFile

}  // namespace ContentRecognition::QuickTime
