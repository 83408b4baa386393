// Movie pictures as the picture threads get them: the loader keeps the helper
// vx5-movie-frame (as the build puts it beside vx5) in a child process that
// serves file after file. A damaged movie fails, so the strip shows the film
// icon; a helper that hangs, crashes or answers anything but the protocol
// fails that file too, within the time-out, and is replaced for the next.

#include "Image/MovieFrameReader.h"

#include "BlockIO/PointerRandomAccessStream.h"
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
#include <cstdio>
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

// A stand-in helper: a shell script with the body a case needs. It answers
// without reading the request, which is small enough to wait in the pipe.
class FakeHelper {
public:
  explicit FakeHelper(const std::string& body) {
    std::ofstream script(FDir.file("vx5-movie-frame"));
    script << "#!/bin/sh\n" << body << "\n";
    script.close();
    ::chmod(path().c_str(), 0755);
  }
  std::string path() const { return FDir.file("vx5-movie-frame"); }
  std::string file(const std::string& name) const { return FDir.file(name); }

private:
  TestKit::TempDir FDir;
};

// An answer's header: "VX5A", the status and the length, little endian (octal
// escapes for printf).
std::string answerHeader(int status, unsigned length) {
  auto byte = [](unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "\\%03o", value & 0xFF);
    return std::string(text);
  };
  std::string header = "VX5A" + byte(status) + "\\0\\0\\0";
  for (int i = 0; i < 8; ++i) header += byte(i < 4 ? length >> (8 * i) : 0);
  return header;
}

// A 2 x 2 picture: red, green / blue, white (top row first), 23 bytes.
const std::string twoByTwoPpm = "P6\\n2 2\\n255\\n\\377\\0\\0\\0\\377\\0\\0\\0\\377\\377\\377\\377";
const std::string twoByTwo = "printf '" + answerHeader(0, 23) + twoByTwoPpm + "'";

// What the reader sends: a few bytes of a "movie" from a stream.
struct TinyMovie {
  std::uint8_t bytes[8] = {0, 0, 0, 8, 'f', 'r', 'e', 'e'};
  Utils::PointerRandomAccessStream stream{bytes, sizeof bytes};
};

TEST(MovieFrameReaderTest, PictureComesBottomRowFirstInBlueGreenRed) {
  FakeHelper helper(twoByTwo + "; exec sleep 60");
  ImageData picture;
  std::atomic<bool> canceled{false};
  TinyMovie movie;
  ASSERT_EQ(MovieFrameReader(helper.path()).read(movie.stream, 512, picture, canceled), Image::iprSuccess);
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

// Each fails, within the time-out (here 2 s) plus the time to end the helper,
// and the helper is gone: the next file gets a new one.
TEST_P(HostileHelperTest, FailsWithinTheTimeOut) {
  FakeHelper helper(GetParam().body);
  ImageData picture;
  std::atomic<bool> canceled{false};
  MovieFrameReader reader(helper.path(), std::chrono::seconds(2));
  const auto start = std::chrono::steady_clock::now();
  TinyMovie movie;
  EXPECT_EQ(reader.read(movie.stream, 512, picture, canceled), Image::iprFailed);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(picture.bytes(), 0u);
  EXPECT_EQ(reader.helperProcessId(MovieFrameReader::ESource::Movie), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Helpers, HostileHelperTest,
    ::testing::Values(HostileCase{"Hangs", "exec sleep 60"},
                      HostileCase{"HangsInTheAnswer", "printf '" + answerHeader(0, 23) + "P6'; exec sleep 60"},
                      HostileCase{"WritesWithoutEnd", "exec cat /dev/zero"},
                      HostileCase{"WritesAPlainPicture", "printf 'P6\\n2 2\\n255\\n'; exec cat /dev/zero"},
                      HostileCase{"AnnouncesAnAnswerOverTheCap",
                                  "printf '" + answerHeader(0, 0x4000100) + "P6\\n8192 8192\\n255\\n'; exec cat /dev/zero"},
                      HostileCase{"AnnouncesAPictureOverTheCap",
                                  "printf '" + answerHeader(0, 200) + "P6\\n8192 8192\\n255\\n'; exec cat /dev/zero"},
                      HostileCase{"UnknownStatus", "printf '" + answerHeader(7, 0) + "'; exec sleep 60"},
                      HostileCase{"PictureOfWrongLength", "printf '" + answerHeader(0, 15) + "P6\\n1 1\\n255\\nabcd'"},
                      HostileCase{"MoreThanTheAnswer", "printf '" + answerHeader(0, 23) + twoByTwoPpm + "x'; exec sleep 60"},
                      HostileCase{"EndsInTheAnswer", "printf '" + answerHeader(0, 23) + "P6\\n2 2\\n255\\nabc'"},
                      HostileCase{"GreyPicture", "printf '" + answerHeader(0, 15) + "P5\\n2 2\\n255\\nabcd'"},
                      HostileCase{"NoSize", "printf '" + answerHeader(0, 11) + "P6\\n0 2\\n255\\n'"},
                      HostileCase{"Crashes", "kill -SEGV $$"},
                      HostileCase{"NothingAtAll", "exit 0"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(MovieFrameReaderTest, AHelperThatReadsNoRequestFailsWithinTheTimeOut) {
  FakeHelper helper("exec sleep 60");
  ImageData picture;
  std::atomic<bool> canceled{false};
  // Far more than a pipe holds.
  std::vector<std::uint8_t> bytes(4 << 20, 0x42);
  Utils::PointerRandomAccessStream stream(bytes.data(), bytes.size());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(MovieFrameReader(helper.path(), std::chrono::seconds(1)).read(stream, 512, picture, canceled),
            Image::iprFailed);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
}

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
  TinyMovie movie;
  EXPECT_EQ(MovieFrameReader(helper.path()).read(movie.stream, 512, picture, canceled), Image::iprFailed);
  canceler.join();
  struct stat info {};
  EXPECT_EQ(::stat(started.c_str(), &info), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, MovieFrameReader::defaultTimeout / 2);
}

TEST(MovieFrameReaderTest, OneHelperServesFileAfterFile) {
  MovieFrameReader reader(VX5_MOVIE_FRAME_PATH);
  std::atomic<bool> canceled{false};
  std::int32_t firstHelper = 0;
  for (int round = 0; round < 2; ++round) {
    for (const auto& movie : MovieFrameTests::fixtureMovies) {
      SCOPED_TRACE(movie.file);
      ImageData picture;
      ASSERT_EQ(reader.read(MovieFrameTests::moviePath(movie.file), 512, picture, canceled), Image::iprSuccess);
      EXPECT_EQ(picture.width(), movie.width);
      if (firstHelper == 0) firstHelper = reader.helperProcessId(MovieFrameReader::ESource::Movie);
      EXPECT_EQ(reader.helperProcessId(MovieFrameReader::ESource::Movie), firstHelper);
    }
  }
  EXPECT_NE(firstHelper, 0);
  // A file with no picture keeps the helper too.
  TinyMovie notAMovie;
  ImageData picture;
  EXPECT_EQ(reader.read(notAMovie.stream, 512, picture, canceled), Image::iprFailed);
  EXPECT_EQ(reader.helperProcessId(MovieFrameReader::ESource::Movie), firstHelper);
  // One helper a file, as the benchmark's reference runs it.
  reader.setFilesPerHelper(1);
  EXPECT_EQ(reader.read(MovieFrameTests::moviePath("h264.mp4"), 512, picture, canceled), Image::iprSuccess);
  EXPECT_EQ(reader.helperProcessId(MovieFrameReader::ESource::Movie), 0);
}

// A stream whose reads fail from `failFrom` on, as a card pulled out.
class FailingStream : public Utils::PointerRandomAccessStream {
 public:
  FailingStream(const Bytes& bytes, std::int64_t failFrom)
      : PointerRandomAccessStream(bytes.data(), bytes.size()), FFailFrom(failFrom) {}
  std::uint32_t read(void* buffer, std::uint32_t length) override {
    if (position() >= FFailFrom) return 0;
    return PointerRandomAccessStream::read(
        buffer, static_cast<std::uint32_t>(std::min<std::int64_t>(length, FFailFrom - position())));
  }

 private:
  const std::int64_t FFailFrom;
};

// A movie of 40 MiB (a real one, then a free atom): its first and last 16
// MiB go to the helper a piece at a time, never held whole, and it still
// gets its picture. When the bytes stop midway the file fails, and the
// helper, left with half a request, is replaced for the next file.
TEST(MovieFrameReaderTest, ALargeMovieGoesToTheHelperInPieces) {
  Bytes movie = TestKit::readFileBytes(MovieFrameTests::moviePath("h264.mp4"));
  const std::uint32_t freeSize = (40u << 20) - static_cast<std::uint32_t>(movie.size());
  const std::uint8_t freeHeader[8] = {static_cast<std::uint8_t>(freeSize >> 24), static_cast<std::uint8_t>(freeSize >> 16),
                                      static_cast<std::uint8_t>(freeSize >> 8), static_cast<std::uint8_t>(freeSize),
                                      'f', 'r', 'e', 'e'};
  movie.insert(movie.end(), std::begin(freeHeader), std::end(freeHeader));
  movie.resize(40u << 20, 0);
  const auto& expected = *std::find_if(std::begin(MovieFrameTests::fixtureMovies),
                                       std::end(MovieFrameTests::fixtureMovies),
                                       [](const auto& m) { return std::string(m.file) == "h264.mp4"; });
  MovieFrameReader reader(VX5_MOVIE_FRAME_PATH);
  std::atomic<bool> canceled{false};
  {
    Utils::PointerRandomAccessStream whole(movie.data(), movie.size());
    ImageData picture;
    ASSERT_EQ(reader.read(whole, 512, picture, canceled), Image::iprSuccess);
    EXPECT_EQ(picture.width(), expected.width);
  }
  const std::int32_t helper = reader.helperProcessId(MovieFrameReader::ESource::Movie);
  struct Case {
    const char* name;
    std::int64_t failFrom;
  };
  const Case cases[] = {{"in the head's second piece", (1 << 20) + 5}, {"in the tail", (40 << 20) - 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FailingStream cut(movie, c.failFrom);
    ImageData picture;
    EXPECT_EQ(reader.read(cut, 512, picture, canceled), Image::iprFailed);
    EXPECT_EQ(picture.width(), 0u);
    EXPECT_NE(reader.helperProcessId(MovieFrameReader::ESource::Movie), helper);
  }
  ImageData picture;
  ASSERT_EQ(reader.read(MovieFrameTests::moviePath("h264.mp4"), 512, picture, canceled), Image::iprSuccess);
  EXPECT_EQ(picture.width(), expected.width);
}

// The first helper misbehaves on its first file; the file fails (once, no
// retry) and the next file gets a new helper that answers.
TEST(MovieFrameReaderTest, AHelperThatFailsIsReplacedForTheNextFile) {
  const std::pair<const char*, std::string> faults[] = {
      {"crash", "kill -SEGV $$"},
      {"hang", "exec sleep 60"},
      {"garbage", "exec cat /dev/zero"},
  };
  for (const auto& [name, fault] : faults) {
    SCOPED_TRACE(name);
    TestKit::TempDir dir;
    const std::string runs = dir.file("runs");
    FakeHelper helper("echo run >> '" + runs + "'\nif [ ! -e '" + dir.file("once") + "' ]; then touch '" +
                      dir.file("once") + "'; " + fault + "; fi\n" + twoByTwo + "; exec sleep 60");
    MovieFrameReader reader(helper.path(), std::chrono::seconds(1));
    std::atomic<bool> canceled{false};
    ImageData picture;
    TinyMovie first;
    EXPECT_EQ(reader.read(first.stream, 512, picture, canceled), Image::iprFailed);
    TinyMovie second;
    EXPECT_EQ(reader.read(second.stream, 512, picture, canceled), Image::iprSuccess);
    EXPECT_EQ(picture.width(), 2u);
    std::ifstream in(runs);
    int count = 0;
    for (std::string line; std::getline(in, line);) ++count;
    EXPECT_EQ(count, 2);
  }
}

TEST(MovieFrameReaderTest, MissingHelperFails) {
  ImageLoader loader("/nonexistent/VazArad");
  ImageData picture;
  EXPECT_EQ(loader.load(MovieFrameTests::moviePath("h264.mp4"), FileInf::ftMP4, &picture, ImageLoader::modeImage),
            Image::iprFailed);
}

}  // namespace

}  // namespace MovieFrameReaderTestFile
