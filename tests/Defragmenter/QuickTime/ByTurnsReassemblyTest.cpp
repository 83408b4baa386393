// Two real movies written by turns, unit by unit, as a camera writes a main
// movie and its companion: whatever the reassembly calls exact must be the
// movie byte for byte. A gap inside a frame that may be two gaps with one of
// the movie's own units between them (the other movie's frames pass the
// frame checks as well as its own) is unconfirmed, never exact.
//
// At 4 KiB units a short sample passes its check on the other movie's bytes
// and lets the gap search take two one-unit gaps for one of two units: such
// a layout, which the split one passes as well, is unconfirmed. The layout
// by turns that every sample check passes is then delivered as a guess.

#include "BlockIO/ExtentList.h"
#include "BlockIO/MemoryDataView.h"
#include "Defragmenter/QuickTime/AtomBytes.h"
#include "Defragmenter/QuickTime/DefragContentAnalyzerQuickTime.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace ContentRecognition::QuickTime {

namespace ByTurnsReassemblyTestFile {
namespace {

using namespace QuickTimeTest;

// Unit k of `first` then unit k of `second`, from an aligned start.
Bytes byTurns(const Bytes& first, const Bytes& second, std::size_t unit) {
  Bytes image(unit, 0);
  for (std::size_t at = 0; at < std::max(first.size(), second.size()); at += unit) {
    for (const Bytes* file : {&first, &second}) {
      if (at >= file->size()) continue;
      Bytes piece(file->begin() + static_cast<std::ptrdiff_t>(at),
                  file->begin() + static_cast<std::ptrdiff_t>(std::min(at + unit, file->size())));
      piece.resize(unit, 0);
      image.insert(image.end(), piece.begin(), piece.end());
    }
  }
  image.resize(image.size() + 4 * unit, 0);
  return image;
}

struct Pair {
  const char* FFirst;
  const char* FSecond;
};

Bytes rebuiltBytes(const DefragContentAnalyzerQuickTime& analyzer, const Bytes& image, std::uint64_t at) {
  Utils::ExtentList extents;
  analyzer.layout().extents(at, extents);
  Bytes rebuilt;
  for (const Utils::Extent& e : extents)
    rebuilt.insert(rebuilt.end(), image.begin() + static_cast<std::ptrdiff_t>(e.begin()),
                   image.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(e.end(), image.size())));
  return rebuilt;
}

// someExact: whether the split moovs must let some movie come back exact;
// someGuessed: whether some movie must come back right as a guess.
void exactOnlyWhenByteForByte(std::initializer_list<std::size_t> units, bool someExact, bool someGuessed) {
  ScopedLogLevel quiet(Log::llError + 1);
  const Pair pairs[] = {{"movie-codecs/hev1-aac.mp4", "movie-codecs/hevc-video.mp4"},
                        {"movie-codecs/hevc-video.mp4", "movie-codecs/av1-video.mp4"},
                        {"movie-codecs/av1-video.mp4", "movie-codecs/hev1-aac.mp4"}};
  std::size_t exact = 0;
  std::size_t guessed = 0;
  for (const Pair& pair : pairs) {
    const Bytes first = TestKit::readFileBytes(TestKit::fixturePath(pair.FFirst));
    const Bytes second = TestKit::readFileBytes(TestKit::fixturePath(pair.FSecond));
    for (const std::size_t unit : units) {
      SCOPED_TRACE(std::string(pair.FFirst) + " and " + pair.FSecond + " at " + std::to_string(unit));
      const Bytes image = byTurns(first, second, unit);
      Utils::MemoryDataView view(image);
      // Each movie from its first unit: the first at 1, the second at 2.
      for (const auto& [movie, at] : {std::pair{&first, unit}, std::pair{&second, 2 * unit}}) {
        DefragContentAnalyzerQuickTime analyzer(view, at, 0x40000000, DefragBlockSize(static_cast<std::uint32_t>(unit)));
        const std::uint8_t result = analyzer.assembleFile();
        if (result == 1 && analyzer.unconfirmed() && rebuiltBytes(analyzer, image, at) == *movie) ++guessed;
        if (result != 0) continue;
        ++exact;
        const Bytes rebuilt = rebuiltBytes(analyzer, image, at);
        EXPECT_EQ(rebuilt.size(), movie->size());
        EXPECT_TRUE(rebuilt == *movie) << "called exact with other bytes";
      }
    }
  }
  // The split moovs are read: some movies come back exact.
  if (someExact) EXPECT_GT(exact, 0u);
  if (someGuessed) EXPECT_GT(guessed, 0u);
}

TEST(ByTurnsReassemblyTest, ExactOnlyWhenByteForByte) { exactOnlyWhenByteForByte({8192, 16384}, true, false); }

TEST(ByTurnsReassemblyTest, ExactOnlyWhenByteForByteAtFourKiB) { exactOnlyWhenByteForByte({4096}, false, true); }

// An AV1 frame's OBUs are walked to its end: read in place, a frame the
// turns split reads the companion's bytes and fails. Its bytes as the
// layout gathers them pass, and the movie comes back right as a guess.
TEST(ByTurnsReassemblyTest, AnAv1MovieByTurnsComesBackAsAGuess) {
  ScopedLogLevel quiet(Log::llError + 1);
  const Bytes av1 = TestKit::readFileBytes(TestKit::fixturePath("movie-codecs/av1-video.mp4"));
  const Bytes hevc = TestKit::readFileBytes(TestKit::fixturePath("movie-codecs/hev1-aac.mp4"));
  constexpr std::size_t kUnit = 4096;
  const Bytes image = byTurns(av1, hevc, kUnit);
  Utils::MemoryDataView view(image);
  DefragContentAnalyzerQuickTime analyzer(view, kUnit, 0x40000000, DefragBlockSize(kUnit));
  ASSERT_EQ(analyzer.assembleFile(), 1);
  EXPECT_TRUE(analyzer.unconfirmed());
  EXPECT_TRUE(rebuiltBytes(analyzer, image, kUnit) == av1);
}

// Through a card's holes: after some turns the writes cross a region a
// third file holds, whose units lie between one unit of the movie and the
// next besides the companion's. The frames that end before the next turn
// tell how long the stretch is; both movies come back right (a guess).
TEST(ByTurnsReassemblyTest, TurnsThroughAThirdFilesUnitsComeBackRight) {
  ScopedLogLevel quiet(Log::llError + 1);
  const Bytes main = TestKit::readFileBytes(TestKit::fixturePath("movie-codecs/hev1-aac.mp4"));
  const Bytes low = TestKit::readFileBytes(TestKit::fixturePath("movie-codecs/hevc-video.mp4"));
  const Bytes third = TestKit::readFileBytes(TestKit::fixturePath("movie-codecs/av1-video.mp4"));
  constexpr std::size_t kUnit = 4096;
  struct Stretch {
    std::size_t FAfterTurns;
    std::size_t FUnits;
  };
  for (const Stretch stretch : {Stretch{10, 8}, Stretch{12, 3}}) {
    SCOPED_TRACE(std::to_string(stretch.FUnits) + " units after turn " + std::to_string(stretch.FAfterTurns));
    Bytes image = byTurns(main, low, kUnit);
    // The pairs' units from turn FAfterTurns on move behind the stretch.
    const auto at = static_cast<std::ptrdiff_t>(kUnit + 2 * kUnit * stretch.FAfterTurns);
    image.insert(image.begin() + at, third.begin(), third.begin() + static_cast<std::ptrdiff_t>(stretch.FUnits * kUnit));
    Utils::MemoryDataView view(image);
    for (const auto& [movie, start] : {std::pair{&main, kUnit}, std::pair{&low, 2 * kUnit}}) {
      DefragContentAnalyzerQuickTime analyzer(view, start, 0x40000000, DefragBlockSize(kUnit));
      const std::uint8_t result = analyzer.assembleFile();
      ASSERT_LE(result, 1);
      if (result == 0) {
        EXPECT_FALSE(analyzer.unconfirmed());
      }
      EXPECT_TRUE(rebuiltBytes(analyzer, image, start) == *movie) << "movie at " << start;
    }
  }
}

}  // namespace
}  // namespace ByTurnsReassemblyTestFile

}  // namespace ContentRecognition::QuickTime
