// Movies recorded side by side (an action camera's main file and its
// low-resolution companion, two phone recordings at once): their clusters
// lie in turns on a card with no file system. Both come back byte for byte,
// H.264, HEVC with and without audio, and AV1; so do HEVC and AV1 movies
// cut at 4 KiB; and fragmented MP4s (moof and mdat pairs, with and without
// the closing mfra) come back whole with reassembly on.

#include "Engine/Device.h"
#include "Engine/Korvex.h"
#include "Support/ReassemblyScan.h"
#include "Support/RecordingHandler.h"
#include "TestKit/Fixtures.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace SideBySideMovieTestFile {

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes noise(std::size_t count, std::uint32_t seed) {
  std::mt19937 random(seed);
  Bytes out(count);
  for (auto& b : out) b = static_cast<std::uint8_t>(random());
  return out;
}

Bytes fixture(const std::string& name) { return TestKit::readFileBytes(TestKit::fixturePath(name)); }

// Random data, then the two files' pieces of `unit` bytes in turns (the
// first file's first), each piece in a unit of its own, then random data.
Bytes sideBySide(const Bytes& first, const Bytes& second, std::size_t unit) {
  Bytes image = noise(3 * unit, 1);
  const Bytes* files[] = {&first, &second};
  std::size_t at[] = {0, 0};
  for (int turn = 0; at[0] < first.size() || at[1] < second.size(); turn ^= 1) {
    const Bytes& file = *files[turn];
    if (at[turn] >= file.size()) continue;
    const std::size_t length = std::min(unit, file.size() - at[turn]);
    image.insert(image.end(), file.begin() + static_cast<std::ptrdiff_t>(at[turn]),
                 file.begin() + static_cast<std::ptrdiff_t>(at[turn] + length));
    image.resize((image.size() + unit - 1) / unit * unit, 0);
    at[turn] += length;
  }
  const Bytes tail = noise(4 * unit, 2);
  image.insert(image.end(), tail.begin(), tail.end());
  return image;
}

std::size_t copiesOf(const std::vector<EngineTest::RecoveredFile>& recovered, const Bytes& bytes) {
  return static_cast<std::size_t>(std::count_if(recovered.begin(), recovered.end(),
                                                [&](const EngineTest::RecoveredFile& f) { return f.FBytes == bytes; }));
}

TEST(SideBySideMovieTest, PairsWrittenInTurnsComeBackByteExact) {
  struct Case {
    const char* FFirst;
    const char* FSecond;
  };
  const Case cases[] = {
      // H.264 and AAC with the moov last, beside a +faststart companion.
      {"movie-gaps/close-gaps.mp4", "quicktime/gaps-avc.mp4"},
      // HEVC without audio beside AV1 without audio: no AAC frame to place them by.
      {"movie-codecs/hevc-video.mp4", "movie-codecs/av1-video.mp4"},
      // HEVC with its parameter sets in the samples (hev1) and AAC.
      {"movie-codecs/hev1-aac.mp4", "movie-codecs/hevc-video.mp4"},
  };
  constexpr std::size_t kUnit = 32768;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.FFirst) + " beside " + c.FSecond);
    const Bytes first = fixture(c.FFirst);
    const Bytes second = fixture(c.FSecond);
    // Each in two pieces at least.
    ASSERT_GT(first.size(), kUnit);
    ASSERT_GT(second.size(), kUnit);
    TestKit::TempDir folder;
    const std::string path = folder.writeFile("card.img", sideBySide(first, second, kUnit));
    VX::Korvex engine;
    EngineTest::RecordingHandler handler;
    ASSERT_NO_FATAL_FAILURE(EngineTest::scanWithReassembly(engine, path, handler, kUnit));
    const std::vector<EngineTest::RecoveredFile> recovered = handler.completed();
    EXPECT_EQ(copiesOf(recovered, first), 1u);
    EXPECT_EQ(copiesOf(recovered, second), 1u);
  }
}

// HEVC and AV1 movies cut at 4 KiB units with random data between the
// pieces, as a disk of 4 KiB clusters leaves them: rebuilt byte for byte,
// the HEVC one without audio by its frame checks alone.
TEST(SideBySideMovieTest, HevcAndAv1MoviesCutAt4KiBComeBackByteExact) {
  struct Case {
    const char* FName;
    std::vector<std::size_t> FCuts;
  };
  const Case cases[] = {
      {"movie-codecs/hevc-video.mp4", {6 * 4096, 12 * 4096}},
      {"movie-codecs/hev1-aac.mp4", {2 * 4096, 10 * 4096}},
      {"movie-codecs/av1-video.mp4", {2 * 4096, 10 * 4096}},
      {"movie-codecs/av1-video.mp4", {6 * 4096}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.FName) + " cut at " + std::to_string(c.FCuts.front()));
    const Bytes file = fixture(c.FName);
    Bytes image = noise(5 * 4096, 5);
    std::size_t previous = 0;
    std::uint32_t seed = 6;
    for (const std::size_t cut : c.FCuts) {
      image.insert(image.end(), file.begin() + static_cast<std::ptrdiff_t>(previous),
                   file.begin() + static_cast<std::ptrdiff_t>(cut));
      const Bytes foreign = noise(2 * 4096, seed++);
      image.insert(image.end(), foreign.begin(), foreign.end());
      previous = cut;
    }
    image.insert(image.end(), file.begin() + static_cast<std::ptrdiff_t>(previous), file.end());
    image.resize((image.size() + 4095) / 4096 * 4096, 0);
    const Bytes tail = noise(16 * 4096, seed);
    image.insert(image.end(), tail.begin(), tail.end());
    TestKit::TempDir folder;
    const std::string path = folder.writeFile("card.img", image);
    VX::Korvex engine;
    EngineTest::RecordingHandler handler;
    ASSERT_NO_FATAL_FAILURE(EngineTest::scanWithReassembly(engine, path, handler, 4096));
    EXPECT_EQ(copiesOf(handler.completed(), file), 1u);
  }
}

// With reassembly on, a fragmented MP4 was cut after its last moof: its
// last mdat has no atom behind it (or only the mfra) to tell that it is
// whole, and the mfra was no atom the head took.
TEST(SideBySideMovieTest, FragmentedMp4sComeBackWhole) {
  for (const char* name : {"movie-codecs/frag-avc.mp4", "movie-codecs/frag-open.mp4"}) {
    SCOPED_TRACE(name);
    const Bytes file = fixture(name);
    Bytes image = noise(20480, 3);
    image.insert(image.end(), file.begin(), file.end());
    const Bytes tail = noise(70000, 4);
    image.insert(image.end(), tail.begin(), tail.end());
    TestKit::TempDir folder;
    const std::string path = folder.writeFile("card.img", image);
    VX::Korvex engine;
    EngineTest::RecordingHandler handler;
    ASSERT_NO_FATAL_FAILURE(EngineTest::scanWithReassembly(engine, path, handler, 4096));
    EXPECT_EQ(copiesOf(handler.completed(), file), 1u);
  }
}

}  // namespace

}  // namespace SideBySideMovieTestFile
