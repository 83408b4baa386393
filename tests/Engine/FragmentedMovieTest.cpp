// Fragmented movies rebuilt through the whole engine with fragmented files
// on: ffmpeg movies whose media data other data interrupts, with the moov
// before and after it, scanned from a disk image file and written by the
// writer thread. Each comes back once, byte for byte, and no frame of a
// Motion-JPEG movie comes back as a picture.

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

namespace FragmentedMovieTestFile {

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kUnit = 16384;

Bytes noise(std::size_t count, std::uint32_t seed) {
  std::mt19937 random(seed);
  Bytes out(count);
  for (auto& b : out) b = static_cast<std::uint8_t>(random());
  return out;
}

Bytes movie(const std::string& name) { return TestKit::readFileBytes(TestKit::fixturePath("quicktime/" + name)); }

// Each file starts at the next 64 KiB boundary; its pieces are cut at the
// given offsets and the foreign bytes laid between them.
class Image {
 public:
  void add(const Bytes& file, const std::vector<std::size_t>& cuts = {}, const std::vector<Bytes>& foreign = {}) {
    FBytes.resize((FBytes.size() + 65535) / 65536 * 65536, 0);
    std::size_t previous = 0;
    for (std::size_t i = 0; i < cuts.size(); ++i) {
      FBytes.insert(FBytes.end(), file.begin() + static_cast<std::ptrdiff_t>(previous),
                    file.begin() + static_cast<std::ptrdiff_t>(cuts[i]));
      FBytes.insert(FBytes.end(), foreign[i].begin(), foreign[i].end());
      previous = cuts[i];
    }
    FBytes.insert(FBytes.end(), file.begin() + static_cast<std::ptrdiff_t>(previous), file.end());
  }
  Bytes finish() {
    FBytes.resize((FBytes.size() + 65535) / 65536 * 65536 + 65536, 0);
    return FBytes;
  }

 private:
  Bytes FBytes;
};

TEST(FragmentedMovieTest, SplitMoviesComeBackByteExactOnce) {
  const Bytes faststart = movie("gaps-avc.mp4");
  const Bytes moovLast = movie("gaps-avc-nosei.mp4");
  const Bytes mjpeg = movie("gaps-mjpeg.mov");
  const Bytes whole = movie("3gp-plain.3gp");
  const Bytes plasma = TestKit::readFileBytes(TestKit::fixturePath("defrag/plasma.jpg"));

  Image image;
  image.add(noise(5000, 1));
  // The moov in the head, the media data broken by part of a picture.
  image.add(faststart, {kUnit}, {Bytes(plasma.begin() + kUnit, plasma.begin() + 2 * kUnit)});
  // The moov behind the media data, three pieces.
  image.add(moovLast, {kUnit, 2 * kUnit}, {noise(kUnit, 2), noise(2 * kUnit, 3)});
  // Motion-JPEG: every frame is a JPEG of its own.
  image.add(mjpeg, {2 * kUnit}, {noise(kUnit, 4)});
  image.add(whole);

  TestKit::TempDir folder;
  const std::string path = folder.writeFile("movies.img", image.finish());
  VX::Korvex engine;
  EngineTest::RecordingHandler handler;
  ASSERT_NO_FATAL_FAILURE(EngineTest::scanWithReassembly(engine, path, handler, kUnit));

  const std::vector<EngineTest::RecoveredFile> recovered = handler.completed();
  for (const auto& [name, bytes] : {std::pair{"gaps-avc.mp4", faststart}, std::pair{"gaps-avc-nosei.mp4", moovLast},
                                    std::pair{"gaps-mjpeg.mov", mjpeg}, std::pair{"3gp-plain.3gp", whole}}) {
    SCOPED_TRACE(name);
    const auto count = std::count_if(recovered.begin(), recovered.end(),
                                     [&bytes = bytes](const EngineTest::RecoveredFile& f) { return f.FBytes == bytes; });
    EXPECT_EQ(count, 1);
  }
  const auto pictures = std::count_if(recovered.begin(), recovered.end(), [](const EngineTest::RecoveredFile& f) {
    return f.FBytes.size() >= 3 && f.FBytes[0] == 0xFF && f.FBytes[1] == 0xD8 && f.FBytes[2] == 0xFF;
  });
  EXPECT_EQ(pictures, 0);
}

// Cuts at 4 KiB units, as on a disk of 4 KiB clusters, in the movies of
// tests/fixtures/movie-gaps (offsets from its packets.tsv; both movies have
// the moov behind the media data). The right placement is the only one, or
// one of the few that are delivered: the movie comes back once.
TEST(FragmentedMovieTest, GapsTheFrameChecksCrossOrMissComeBackByteExact) {
  struct Case {
    const char* FName;
    std::vector<std::size_t> FCuts;
    std::vector<Bytes> FForeign;
  };
  const Bytes iso = TestKit::readFileBytes(TestKit::samplePath("ISO.iso"));
  ASSERT_GE(iso.size(), 10u * 4096);
  const Bytes isoVolumeDescriptors(iso.begin() + 8 * 4096, iso.begin() + 10 * 4096);
  const Case cases[] = {
      // After the cut at 24 KiB an audio frame fails; the samples that
      // confirm the first gap (an audio frame, the key frame at 25367) meet
      // the second cut, inside the key frame, before a score of 10.
      {"close-gaps.mp4", {6 * 4096, 7 * 4096}, {noise(4096, 5), noise(8 * 4096, 6)}},
      // The same at 52 KiB: a P frame and the frame at 56730 score 8 first.
      {"close-gaps.mp4", {13 * 4096, 14 * 4096}, {noise(2 * 4096, 7), noise(4096, 8)}},
      // Only AAC frames follow the cut, and wiped clusters read as frames
      // (a zero byte is a single channel element): the last frames pass
      // where the media data would lie unbroken.
      {"audio-tail.mp4", {14 * 4096}, {Bytes(2 * 4096, 0)}},
      // The cut lies inside the 45742-byte key frame at 48: every placement
      // over eleven units passes the frame checks. Wiped clusters and
      // another file's bytes break the frame everywhere but at the cut.
      {"key-frame.mp4", {6 * 4096}, {Bytes(2 * 4096, 0)}},
      {"key-frame.mp4", {6 * 4096}, {isoVolumeDescriptors}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.FName) + " cut at " + std::to_string(c.FCuts.front()));
    const Bytes file = TestKit::readFileBytes(TestKit::fixturePath(std::string("movie-gaps/") + c.FName));
    Image image;
    image.add(noise(5000, 1));
    image.add(file, c.FCuts, c.FForeign);
    TestKit::TempDir folder;
    const std::string path = folder.writeFile("movie.img", image.finish());
    VX::Korvex engine;
    EngineTest::RecordingHandler handler;
    ASSERT_NO_FATAL_FAILURE(EngineTest::scanWithReassembly(engine, path, handler, 4096));
    const std::vector<EngineTest::RecoveredFile> recovered = handler.completed();
    EXPECT_EQ(std::count_if(recovered.begin(), recovered.end(),
                            [&](const EngineTest::RecoveredFile& f) { return f.FBytes == file; }),
              1);
  }
}

// Wiped space inside a movie's gap, across several of the scan's 256 KiB
// polls of the reassembly: the scan passes over the zeros many blocks at a
// time, and the movie and the picture lying in its gap still come back byte
// for byte, once each.
TEST(FragmentedMovieTest, AMovieSplitAroundWipedSpaceComesBackByteExact) {
  const Bytes file = TestKit::readFileBytes(TestKit::fixturePath("movie-gaps/key-frame.mp4"));
  const Bytes plasma = TestKit::readFileBytes(TestKit::fixturePath("defrag/plasma.jpg"));
  Bytes gap(600 * 1024, 0);
  gap.insert(gap.end(), plasma.begin(), plasma.end());
  gap.resize((gap.size() + 4095) / 4096 * 4096 + 700 * 1024, 0);
  Image image;
  image.add(noise(5000, 1));
  image.add(file, {6 * 4096}, {gap});
  TestKit::TempDir folder;
  const std::string path = folder.writeFile("movie.img", image.finish());
  VX::Korvex engine;
  EngineTest::RecordingHandler handler;
  ASSERT_NO_FATAL_FAILURE(EngineTest::scanWithReassembly(engine, path, handler, 4096));
  const std::vector<EngineTest::RecoveredFile> recovered = handler.completed();
  for (const auto& [name, bytes] : {std::pair{"key-frame.mp4", file}, std::pair{"plasma.jpg", plasma}}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(std::count_if(recovered.begin(), recovered.end(),
                            [&bytes = bytes](const EngineTest::RecoveredFile& f) { return f.FBytes == bytes; }),
              1);
  }
}

}  // namespace

}  // namespace FragmentedMovieTestFile
