// The committed movies cut short and with bytes changed, grabbed in this
// process: every grab ends with a result, never a crash, a hang or a read
// outside the bytes (run this binary under the sanitizer build too; FFmpeg's
// own code is not instrumented, our byte source and conversion are).

#include "Image/MovieFrame/FrameGrabber.h"

#include "Image/MovieFrame/MovieFrameKit.h"
#include "TestKit/Damage.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

namespace MovieFrameDamagedMoviesTestFile {

namespace {

using Image::MovieFrame::EGrabResult;
using Image::MovieFrame::Frame;
using Image::MovieFrame::GrabLimits;

// Whatever the result, a picture handed out is whole and inside the square.
void grabDamaged(const std::vector<std::uint8_t>& bytes) {
  GrabLimits limits;
  limits.maxSide = 128;
  Frame frame;
  if (MovieFrameTests::grabBytes(bytes, frame, limits) != EGrabResult::Grabbed) {
    EXPECT_TRUE(frame.rgb.empty());
    return;
  }
  ASSERT_GT(frame.width, 0u);
  ASSERT_GT(frame.height, 0u);
  EXPECT_LE(frame.width, limits.maxSide);
  EXPECT_LE(frame.height, limits.maxSide);
  EXPECT_EQ(frame.rgb.size(), std::size_t{frame.width} * frame.height * 3);
}

TEST(DamagedMoviesTest, CutAtManyOffsets) {
  for (const auto& movie : MovieFrameTests::fixtureMovies) {
    SCOPED_TRACE(movie.file);
    const auto bytes = TestKit::readFileBytes(MovieFrameTests::moviePath(movie.file));
    for (std::size_t cut : TestKit::cutOffsets(bytes.size(), {0, 1, 4, 8, 12, 16, 32, 64, 188, 512, 2048}, 8)) {
      SCOPED_TRACE(cut);
      grabDamaged(TestKit::cutAt(bytes, cut));
      if (HasFatalFailure()) return;
    }
  }
}

TEST(DamagedMoviesTest, HeaderBytesChanged) {
  for (const auto& movie : MovieFrameTests::fixtureMovies) {
    SCOPED_TRACE(movie.file);
    const auto bytes = TestKit::readFileBytes(MovieFrameTests::moviePath(movie.file));
    // Every 7th byte of the container's header area, each flipped whole.
    TestKit::forEachByteChanged(bytes, 0, 512, {0xFF}, [](const auto& damaged) { grabDamaged(damaged); }, 7);
    if (HasFailure()) return;
  }
}

TEST(DamagedMoviesTest, ScatteredChangesAnywhere) {
  TestKit::ScatteredDamage damage(4711);
  for (const auto& movie : MovieFrameTests::fixtureMovies) {
    SCOPED_TRACE(movie.file);
    const auto bytes = TestKit::readFileBytes(MovieFrameTests::moviePath(movie.file));
    for (int round = 0; round < 24; ++round) {
      grabDamaged(damage.apply(bytes, 0, round % 2 ? bytes.size() : 1024, 12));
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace

}  // namespace MovieFrameDamagedMoviesTestFile
