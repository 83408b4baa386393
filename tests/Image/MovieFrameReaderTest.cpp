// Movie pictures as the picture threads get them: the loader runs the helper
// vx5-movie-frame (as the build puts it beside vx5) in a child process. A
// damaged movie fails, so the strip shows the film icon; a helper that hangs,
// crashes or writes anything but one picture fails too, within the time-out.

#include "Image/MovieFrameReader.h"

#include "Image/ImageData.h"
#include "Image/ImageLoader.h"
#include "Image/MovieFrame/MovieFrameKit.h"
#include "TestKit/Damage.h"
#include "TestKit/Fixtures.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>
#include "VX5BuildPaths.h"

namespace MovieFrameReaderTestFile {

namespace {

using Image::ImageData;
using Image::ImageLoader;
using Image::MovieFrameReader;
using Bytes = std::vector<std::uint8_t>;

// The converter path the program hands down: the helper lies beside it.
std::string converterBesideHelper() {
  const std::string helper = VX5_MOVIE_FRAME_PATH;
  return helper.substr(0, helper.rfind('/')) + "/VazArad";
}

TEST(MovieFrameReaderTest, MoviesOfEachContainerGetAPictureAsThumbnailAndImage) {
  struct Case {
    const char* file;
    FileInf::EFileType type;
  };
  const Case cases[] = {{"h264.mp4", FileInf::ftMP4}, {"mjpeg.avi", FileInf::ftAVI}, {"mpeg2.mpg", FileInf::ftMPEG2},
                        {"h264.mts", FileInf::ftMTS}, {"mpeg4.mov", FileInf::ftMOV}, {"wmv2.wmv", FileInf::ftWMV},
                        {"flv1.flv", FileInf::ftFLV}};
  ImageLoader loader(converterBesideHelper());
  for (const Case& c : cases) {
    const auto& movie = *std::find_if(std::begin(MovieFrameTests::fixtureMovies),
                                      std::end(MovieFrameTests::fixtureMovies),
                                      [&](const auto& m) { return std::string(m.file) == c.file; });
    SCOPED_TRACE(c.file);
    ImageData picture;
    ASSERT_EQ(loader.load(MovieFrameTests::moviePath(c.file), c.type, &picture, ImageLoader::modeThumbnail),
              Image::iprSuccess);
    EXPECT_EQ(picture.width(), movie.width);
    EXPECT_EQ(picture.height(), movie.height);
    EXPECT_EQ(picture.bpp(), 32u);
  }
  ImageData picture;
  EXPECT_EQ(loader.load(MovieFrameTests::moviePath("h264.mp4"), FileInf::ftMP4, &picture, ImageLoader::modeImage),
            Image::iprSuccess);
  EXPECT_EQ(picture.width(), 96u);
}

// The movie's bytes with the bit `mask` flipped at `offset` after every
// occurrence of `marker`.
Bytes flipAfterEach(Bytes bytes, std::string_view marker, std::size_t offset, std::uint8_t mask) {
  const std::size_t found = bytes.size();
  for (std::size_t at = 0; at + marker.size() <= found; ++at) {
    if (std::equal(marker.begin(), marker.end(), bytes.begin() + at, [](char a, std::uint8_t b) {
          return static_cast<std::uint8_t>(a) == b;
        }) && at + offset < bytes.size())
      bytes[at + offset] ^= mask;
  }
  return bytes;
}

struct DamageCase {
  const char* name;
  const char* file;
  FileInf::EFileType type;
  std::function<Bytes(const Bytes&)> damage;
  Image::EImageParseResult expected;
};

class DamagedMovieThumbnailsTest : public ::testing::TestWithParam<DamageCase> {};

// Failed is what the strip and the preview show as the film icon.
TEST_P(DamagedMovieThumbnailsTest, FailOrKeepAPictureWithoutHarm) {
  const DamageCase& c = GetParam();
  TestKit::TempDir dir;
  const Bytes bytes = TestKit::readFileBytes(MovieFrameTests::moviePath(c.file));
  const std::string path = dir.writeFile(c.file, c.damage(bytes));
  ImageLoader loader(converterBesideHelper());
  ImageData picture;
  EXPECT_EQ(loader.load(path, c.type, &picture, ImageLoader::modeThumbnail), c.expected);
  if (c.expected != Image::iprSuccess) {
    EXPECT_EQ(picture.bytes(), 0u);
  }
}

Bytes half(const Bytes& b) { return TestKit::cutAt(b, b.size() / 2); }

INSTANTIATE_TEST_SUITE_P(
    CutAndFlipped, DamagedMovieThumbnailsTest,
    ::testing::Values(
        // The MP4's index lies at its end.
        DamageCase{"Mp4CutInHalf", "h264.mp4", FileInf::ftMP4, half, Image::iprFailed},
        DamageCase{"Mp4IndexNameFlipped", "h264.mp4", FileInf::ftMP4,
                   [](const Bytes& b) { return flipAfterEach(b, "moov", 0, 1); }, Image::iprFailed},
        DamageCase{"Mp4SampleDescriptionNameFlipped", "h264.mp4", FileInf::ftMP4,
                   [](const Bytes& b) { return flipAfterEach(b, "stsd", 0, 1); }, Image::iprFailed},
        // Half the AVI is its header and padding.
        DamageCase{"AviCutInHalf", "mjpeg.avi", FileInf::ftAVI, half, Image::iprFailed},
        DamageCase{"AviRiffFlipped", "mjpeg.avi", FileInf::ftAVI,
                   [](const Bytes& b) { return flipAfterEach(b, "RIFF", 0, 1); }, Image::iprFailed},
        DamageCase{"AviEveryFrameChunkFlipped", "mjpeg.avi", FileInf::ftAVI,
                   [](const Bytes& b) { return flipAfterEach(b, "00dc", 0, 1); }, Image::iprFailed},
        DamageCase{"AviCutInItsLastFrames", "mjpeg.avi", FileInf::ftAVI,
                   [](const Bytes& b) { return TestKit::cutAt(b, b.size() * 9 / 10); }, Image::iprSuccess},
        DamageCase{"Mpeg2CutInItsFirstPack", "mpeg2.mpg", FileInf::ftMPEG2,
                   [](const Bytes& b) { return TestKit::cutAt(b, 64); }, Image::iprFailed},
        DamageCase{"Mpeg2EverySequenceHeaderFlipped", "mpeg2.mpg", FileInf::ftMPEG2,
                   [](const Bytes& b) { return flipAfterEach(b, std::string_view("\0\0\1\xB3", 4), 3, 1); },
                   Image::iprFailed},
        // A program stream needs no index: its first half still has pictures.
        DamageCase{"Mpeg2CutInHalf", "mpeg2.mpg", FileInf::ftMPEG2, half, Image::iprSuccess}),
    [](const auto& i) { return std::string(i.param.name); });

// A stand-in helper: a shell script with the body a case needs.
class FakeHelper {
public:
  explicit FakeHelper(const std::string& body) {
    std::ofstream script(FDir.file("vx5-movie-frame"));
    script << "#!/bin/sh\n" << body << "\n";
    script.close();
    ::chmod(path().c_str(), 0755);
  }
  std::string path() const { return FDir.file("vx5-movie-frame"); }

private:
  TestKit::TempDir FDir;
};

// A 2 x 2 picture: red, green / blue, white (top row first).
constexpr const char* twoByTwo = "printf 'P6\\n2 2\\n255\\n\\377\\0\\0\\0\\377\\0\\0\\0\\377\\377\\377\\377'";

TEST(MovieFrameReaderTest, PictureComesBottomRowFirstInBlueGreenRed) {
  FakeHelper helper(twoByTwo);
  ImageData picture;
  std::atomic<bool> canceled{false};
  ASSERT_EQ(MovieFrameReader(helper.path()).read("movie.mp4", 512, picture, canceled), Image::iprSuccess);
  ASSERT_EQ(picture.width(), 2u);
  ASSERT_EQ(picture.height(), 2u);
  ASSERT_EQ(picture.bpp(), 32u);
  const std::uint8_t bottom[8] = {255, 0, 0, 0, 255, 255, 255, 0};
  const std::uint8_t top[8] = {0, 0, 255, 0, 0, 255, 0, 0};
  EXPECT_EQ(0, std::memcmp(picture.row(0), bottom, 8));
  EXPECT_EQ(0, std::memcmp(picture.row(1), top, 8));
}

struct HostileCase {
  const char* name;
  std::string body;
};

class HostileHelperTest : public ::testing::TestWithParam<HostileCase> {};

// Each fails, within the time-out (here 2 s) plus the time to end the helper.
TEST_P(HostileHelperTest, FailsWithinTheTimeOut) {
  FakeHelper helper(GetParam().body);
  ImageData picture;
  std::atomic<bool> canceled{false};
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(MovieFrameReader(helper.path(), std::chrono::seconds(2)).read("movie.mp4", 512, picture, canceled),
            Image::iprFailed);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(picture.bytes(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Helpers, HostileHelperTest,
    ::testing::Values(HostileCase{"Hangs", "exec sleep 60"},
                      HostileCase{"HangsAfterThePicture", std::string(twoByTwo) + "; exec sleep 60"},
                      HostileCase{"WritesWithoutEnd", "exec cat /dev/zero"},
                      HostileCase{"AnnouncesAPictureOverTheCap", "printf 'P6\\n8192 8192\\n255\\n'; exec cat /dev/zero"},
                      HostileCase{"WritesMoreThanAnnounced", "printf 'P6\\n1 1\\n255\\nabcd'"},
                      HostileCase{"WritesLessThanAnnounced", "printf 'P6\\n2 2\\n255\\nabc'"},
                      HostileCase{"GreyPicture", "printf 'P5\\n2 2\\n255\\nabcd'"},
                      HostileCase{"NoSize", "printf 'P6\\n0 2\\n255\\n'"},
                      HostileCase{"Crashes", "kill -SEGV $$"},
                      HostileCase{"PictureButFailure", std::string(twoByTwo) + "; exit 1"},
                      HostileCase{"NothingAtAll", "exit 0"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(MovieFrameReaderTest, CancelEndsAHangingHelperAtOnce) {
  TestKit::TempDir dir;
  const std::string started = dir.file("started");
  FakeHelper helper("touch '" + started + "'; exec sleep 60");
  ImageData picture;
  std::atomic<bool> canceled{false};
  // Cancels once the helper runs (or after 10 s, when it never starts).
  std::thread canceler([&] {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    struct stat info {};
    while (::stat(started.c_str(), &info) != 0 && std::chrono::steady_clock::now() < giveUp)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    canceled = true;
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(MovieFrameReader(helper.path()).read("movie.mp4", 512, picture, canceled), Image::iprFailed);
  canceler.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, MovieFrameReader::defaultTimeout / 2);
}

TEST(MovieFrameReaderTest, MissingHelperFails) {
  ImageLoader loader("/nonexistent/VazArad");
  ImageData picture;
  EXPECT_EQ(loader.load(MovieFrameTests::moviePath("h264.mp4"), FileInf::ftMP4, &picture, ImageLoader::modeImage),
            Image::iprFailed);
}

}  // namespace

}  // namespace MovieFrameReaderTestFile
