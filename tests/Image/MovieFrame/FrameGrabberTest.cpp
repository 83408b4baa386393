#include "Image/MovieFrame/FrameGrabber.h"

#include "Image/MovieFrame/MovieFrameKit.h"
#include "Image/MovieFrame/MovieSource.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace FrameGrabberTestFile {

namespace {

using Image::MovieFrame::EGrabResult;
using Image::MovieFrame::Frame;
using Image::MovieFrame::GrabLimits;
using MovieFrameTests::grabBytes;

std::vector<std::uint8_t> bytesOf(const std::string& path) { return TestKit::readFileBytes(path); }

TEST(FrameGrabberTest, EachContainerGivesAPictureAfterItsBlackOpening) {
  for (const auto& movie : MovieFrameTests::fixtureMovies) {
    SCOPED_TRACE(movie.file);
    Frame frame;
    ASSERT_EQ(grabBytes(bytesOf(MovieFrameTests::moviePath(movie.file)), frame), EGrabResult::Grabbed);
    EXPECT_EQ(frame.width, movie.width);
    EXPECT_EQ(frame.height, movie.height);
    ASSERT_EQ(frame.rgb.size(), std::size_t{frame.width} * frame.height * 3);
    // The opening second is black; the pattern is mostly bright colours.
    EXPECT_LT(MovieFrameTests::darkShare(frame.rgb), 0.6);
  }
}

TEST(FrameGrabberTest, PictureFitsTheSquareKeepingItsAspect) {
  GrabLimits limits;
  limits.maxSide = 48;
  Frame frame;
  ASSERT_EQ(grabBytes(bytesOf(MovieFrameTests::moviePath("h264.mp4")), frame, limits), EGrabResult::Grabbed);
  EXPECT_EQ(frame.width, 48u);
  EXPECT_EQ(frame.height, 32u);
  ASSERT_EQ(grabBytes(bytesOf(MovieFrameTests::moviePath("mpeg2.mpg")), frame, limits), EGrabResult::Grabbed);
  EXPECT_EQ(frame.width, 48u);
  EXPECT_EQ(frame.height, 27u);
}

// Half a second with one key frame: nothing lies after the target, so the
// picture is the first frame from the start.
TEST(FrameGrabberTest, MovieShorterThanTheTargetGivesItsFirstFrame) {
  Frame frame;
  ASSERT_EQ(grabBytes(bytesOf(TestKit::fixturePath("movies/video-plain.mp4")), frame), EGrabResult::Grabbed);
  EXPECT_EQ(frame.width, 64u);
  EXPECT_EQ(frame.height, 48u);
}

TEST(FrameGrabberTest, FilesWithoutAPictureSayWhy) {
  struct Case {
    const char* name;
    std::string path;
    EGrabResult expected;
  };
  const Case cases[] = {
      {"AudioOnlyMp4", TestKit::fixturePath("movies/ipod-plain.m4a"), EGrabResult::NoVideo},
      {"Jpeg", TestKit::samplePath("Canon.jpg"), EGrabResult::NotAMovie},
      {"Wave", TestKit::samplePath("RIFF.wav"), EGrabResult::NotAMovie},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Frame frame;
    EXPECT_EQ(grabBytes(bytesOf(c.path), frame), c.expected);
    EXPECT_TRUE(frame.rgb.empty());
  }
  Frame frame;
  EXPECT_EQ(grabBytes({}, frame), EGrabResult::NotAMovie);
}

// A playlist would make the demuxer open the files it names: it is not one
// of the movie containers, so it is never read as one.
TEST(FrameGrabberTest, PlaylistNamingAnotherMovieIsNotOpened) {
  const std::string text = "#EXTM3U\n#EXT-X-TARGETDURATION:3\n#EXTINF:3,\n" +
                           MovieFrameTests::moviePath("h264.mts") + "\n#EXT-X-ENDLIST\n";
  Frame frame;
  EXPECT_EQ(grabBytes(std::vector<std::uint8_t>(text.begin(), text.end()), frame), EGrabResult::NotAMovie);
  const std::string concat = "ffconcat version 1.0\nfile '" + MovieFrameTests::moviePath("h264.mp4") + "'\n";
  EXPECT_EQ(grabBytes(std::vector<std::uint8_t>(concat.begin(), concat.end()), frame), EGrabResult::NotAMovie);
}

TEST(FrameGrabberTest, TargetIsATenthOfTheMovieWithinBounds) {
  constexpr std::int64_t s = 1000000;
  struct Case {
    std::int64_t duration;
    std::int64_t target;
  };
  for (const Case& c : {Case{0, s}, Case{-5, s}, Case{s, s / 2}, Case{3 * s, s}, Case{100 * s, 10 * s},
                        Case{7200 * s, 60 * s}}) {
    SCOPED_TRACE(c.duration);
    EXPECT_EQ(Image::MovieFrame::frameTarget(c.duration), c.target);
  }
}

// What the served helper gets of a large movie: its head and its tail, the
// middle withheld. The middle reads as zeros; a movie whose index is at its
// end still gives a picture from its first frames.
TEST(FrameGrabberTest, AMovieWithItsMiddleWithheldGivesAPictureFromItsStart) {
  const std::vector<std::uint8_t> bytes = TestKit::readFileBytes(MovieFrameTests::moviePath("h264.mp4"));
  const std::string text(bytes.begin(), bytes.end());
  const std::size_t moov = text.find("moov") - 4;
  const std::size_t mdat = text.find("mdat") - 4;
  ASSERT_LT(mdat, moov);
  const std::size_t headEnd = mdat + (moov - mdat) / 3;
  const std::span<const std::uint8_t> all(bytes);
  Image::MovieFrame::PiecesMovieSource source(static_cast<std::int64_t>(bytes.size()), all.first(headEnd),
                                              all.subspan(moov));
  std::uint8_t block[64];
  ASSERT_EQ(source.seek(static_cast<std::int64_t>(headEnd), SEEK_SET), static_cast<std::int64_t>(headEnd));
  ASSERT_EQ(source.read(block, sizeof block), 64);
  EXPECT_EQ(block[0] | block[63], 0);
  ASSERT_EQ(source.seek(static_cast<std::int64_t>(headEnd) - 10, SEEK_SET), static_cast<std::int64_t>(headEnd) - 10);
  EXPECT_EQ(source.read(block, sizeof block), 10);  // up to the gap, then the gap
  ASSERT_EQ(source.seek(static_cast<std::int64_t>(moov) - 4, SEEK_SET), static_cast<std::int64_t>(moov) - 4);
  ASSERT_EQ(source.read(block, sizeof block), 4);  // the gap's end, then the tail
  ASSERT_EQ(source.read(block, 8), 8);
  EXPECT_EQ(std::string(block + 4, block + 8), "moov");
  GrabLimits limits;
  limits.maxSide = 512;
  Frame frame;
  ASSERT_EQ(Image::MovieFrame::grabFrame(source, limits, frame), EGrabResult::Grabbed);
  EXPECT_EQ(frame.width, 96u);
  EXPECT_EQ(frame.height, 64u);
  // Without the tail, no index: no movie.
  Image::MovieFrame::PiecesMovieSource headOnly(static_cast<std::int64_t>(bytes.size()), all.first(headEnd), {});
  EXPECT_NE(Image::MovieFrame::grabFrame(headOnly, limits, frame), EGrabResult::Grabbed);
}

}  // namespace

}  // namespace FrameGrabberTestFile
