// Camera raws' pictures through the kept raw helper vx5-raw-picture (as the
// build puts it beside vx5): the same pixels as the raw converter's command
// gave, one helper for file after file, the converter only where no helper
// can run, and a damaged raw or a helper that hangs, crashes or answers
// garbage fails that file alone, within the time-out.

#include "Image/RawPictureReader.h"

#include "BlockIO/PointerRandomAccessStream.h"
#include "Image/ImageData.h"
#include "Image/ImageLoader.h"
#include "Image/RawPicture/RawDecoder.h"
#include "FakeConverter.h"
#include "TestKit/Damage.h"
#include "TestKit/Fixtures.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>
#include "VX5BuildPaths.h"

namespace RawPictureReaderTestFile {

namespace {

using Image::ImageData;
using Image::ImageLoader;
using Image::RawPictureReader;
using Bytes = std::vector<std::uint8_t>;
using Outcome = RawPictureReader::EOutcome;

struct RawSample {
  const char* file;
  FileInf::EFileType type;
};
// Every camera raw of the samples that the converter gives a picture of.
const RawSample rawSamples[] = {{"DNG.dng", FileInf::ftDNG},
                                {"Nikon.nef", FileInf::ftNEF},
                                {"Panasonic.rw2", FileInf::ftRW2},
                                {"CanonRaw.cr3", FileInf::ftCR3}};

// A folder with the raw converter (LibRaw's dcraw_emu through tools/VazArad)
// and no helper beside it: the loader runs the converter, as it did for every
// raw before the helper.
class ConverterAlone {
public:
  ConverterAlone() {
    if (::symlink(VX5_VAZARAD_PATH, path().c_str()) != 0) ADD_FAILURE() << "no converter";
  }
  std::string path() const { return FDir.file("VazArad"); }

private:
  TestKit::TempDir FDir;
};

// Collects the helper's picture whole.
struct CollectedPicture : RawPictureReader::PixelSink {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Bytes rgb;
  bool begin(std::uint32_t w, std::uint32_t h) override {
    width = w;
    height = h;
    return true;
  }
  bool take(std::span<const std::uint8_t> bytes) override {
    rgb.insert(rgb.end(), bytes.begin(), bytes.end());
    return true;
  }
  bool whole() const { return width != 0 && rgb.size() == std::size_t{width} * height * 3; }
};

bool samePixels(const ImageData& a, const ImageData& b) {
  return a.width() == b.width() && a.height() == b.height() && a.bpp() == b.bpp() && a.bytes() == b.bytes() &&
         std::memcmp(a.buffer(), b.buffer(), a.bytes()) == 0;
}

// Pixel for pixel what the converter gave, as thumbnail (shrunk into the
// strip's box as the pixels come) and as the full picture.
TEST(RawPictureReaderTest, GivesTheConvertersPixels) {
  ImageLoader helperLoader(VX5_CONVERTER_PATH);
  ConverterAlone converter;
  ImageLoader converterLoader(converter.path());
  struct Mode {
    const char* name;
    int mode;
    Image::WxPicture::FitBox fit;
  };
  const Mode modes[] = {{"thumbnail", ImageLoader::modeThumbnail, {160, 120}},
                        {"preview", ImageLoader::modeImage, {640, 480}},
                        {"full size", ImageLoader::modeImage, {}}};
  for (const RawSample& sample : rawSamples) {
    for (const Mode& mode : modes) {
      SCOPED_TRACE(std::string(sample.file) + ", " + mode.name);
      ImageData fromHelper;
      ImageData fromConverter;
      const std::string path = TestKit::samplePath(sample.file);
      ASSERT_EQ(converterLoader.load(path, sample.type, &fromConverter, mode.mode, mode.fit), Image::iprSuccess);
      ASSERT_EQ(helperLoader.load(path, sample.type, &fromHelper, mode.mode, mode.fit), Image::iprSuccess);
      EXPECT_GT(fromHelper.width(), 16u);
      EXPECT_TRUE(samePixels(fromHelper, fromConverter));
    }
  }
}

TEST(RawPictureReaderTest, OneHelperServesFileAfterFile) {
  RawPictureReader reader(VX5_RAW_PICTURE_PATH);
  std::atomic<bool> canceled{false};
  std::int32_t firstHelper = 0;
  for (int round = 0; round < 2; ++round) {
    for (const RawSample& sample : rawSamples) {
      SCOPED_TRACE(sample.file);
      const Bytes bytes = TestKit::readFileBytes(TestKit::samplePath(sample.file));
      Utils::PointerRandomAccessStream stream(bytes.data(), bytes.size());
      CollectedPicture picture;
      ASSERT_EQ(reader.read(stream, canceled, picture), Outcome::Picture);
      EXPECT_TRUE(picture.whole());
      if (firstHelper == 0) firstHelper = reader.helperProcessId();
      EXPECT_EQ(reader.helperProcessId(), firstHelper);
    }
  }
  EXPECT_NE(firstHelper, 0);
  // A file that is no raw keeps the helper too.
  const Bytes text(5000, 'x');
  Utils::PointerRandomAccessStream stream(text.data(), text.size());
  CollectedPicture picture;
  EXPECT_EQ(reader.read(stream, canceled, picture), Outcome::NoPicture);
  EXPECT_TRUE(picture.rgb.empty());
  EXPECT_EQ(reader.helperProcessId(), firstHelper);
}

// The decoder inside the helper, in this process: what it refuses.
TEST(RawPictureReaderTest, DecoderRefusesWhatIsNoRawOrTooLarge) {
  using Image::RawPicture::ERawResult;
  const Bytes dng = TestKit::readFileBytes(TestKit::samplePath("DNG.dng"));
  const Bytes jpeg = TestKit::readFileBytes(TestKit::samplePath("Canon.jpg"));
  struct Case {
    const char* name;
    Bytes bytes;
    std::uint64_t cap;
    ERawResult expected;
  };
  const Case cases[] = {{"empty", {}, Image::maxConverterBytes, ERawResult::NotARaw},
                        {"text", Bytes(4096, 'x'), Image::maxConverterBytes, ERawResult::NotARaw},
                        {"a camera's JPEG", jpeg, Image::maxConverterBytes, ERawResult::NotARaw},
                        {"a raw above the cap", dng, 1000, ERawResult::TooLarge},
                        {"a raw", dng, Image::maxConverterBytes, ERawResult::Decoded}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image::RawPicture::RawPicture picture;
    EXPECT_EQ(Image::RawPicture::decodeRaw(c.bytes, c.cap, picture), c.expected);
    if (c.expected == ERawResult::Decoded)
      EXPECT_EQ(picture.rgb.size(), std::size_t{picture.width} * picture.height * 3);
    else
      EXPECT_TRUE(picture.rgb.empty());
  }
}

// The converter runs only where the helper cannot: none beside it, or one
// that cannot confine itself (status 3 before it reads a byte).
TEST(RawPictureReaderTest, TheConverterRunsOnlyWhereNoHelperCan) {
  struct Case {
    const char* name;
    const char* helper;  // a script body, "" for none, "real" for the build's helper
    int converterRuns;
    Image::EImageParseResult expected;
  };
  const Case cases[] = {{"no helper", "", 1, Image::iprFailed},
                        {"a helper that cannot confine itself", "exit 3", 1, Image::iprFailed},
                        {"the helper", "real", 0, Image::iprSuccess}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A converter that gives nothing: a file it is asked about fails.
    ImageTests::FakeConverter converter("exit 0");
    const std::string helper = converter.file(RawPictureReader::helperName);
    if (std::string(c.helper) == "real") {
      ASSERT_EQ(::symlink(VX5_RAW_PICTURE_PATH, helper.c_str()), 0);
    } else if (*c.helper != '\0') {
      std::ofstream(helper) << "#!/bin/sh\n" << c.helper << "\n";
      ::chmod(helper.c_str(), 0755);
    }
    ImageLoader loader(converter.path());
    for (int file = 0; file < 2; ++file) {
      ImageData picture;
      EXPECT_EQ(loader.load(TestKit::samplePath("Nikon.nef"), FileInf::ftNEF, &picture, ImageLoader::modeImage),
                c.expected);
    }
    EXPECT_EQ(converter.runs(), 2 * c.converterRuns);
  }
}

// A stand-in helper: a shell script with the body a case needs. It answers
// without reading the request, which is small enough to wait in the pipe.
class FakeHelper {
public:
  explicit FakeHelper(const std::string& body) {
    std::ofstream script(path());
    script << "#!/bin/sh\n" << body << "\n";
    script.close();
    ::chmod(path().c_str(), 0755);
  }
  std::string path() const { return FDir.file(RawPictureReader::helperName); }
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

// Each fails within the time-out (here 1 s) plus the time to end the helper,
// and the helper is gone: the next file gets a new one.
TEST(RawPictureReaderTest, AHostileHelperFailsTheFileWithinTheTimeOut) {
  const std::pair<const char*, std::string> helpers[] = {
      {"hangs", "exec sleep 60"},
      {"writes without end", "exec cat /dev/zero"},
      {"announces a picture over the cap",
       "printf '" + answerHeader(0, 200) + "P6\\n8192 8192\\n255\\n'; exec sleep 60"},
      {"answers a picture of the wrong length", "printf '" + answerHeader(0, 15) + "P6\\n1 1\\n255\\nabcd'"},
      {"crashes", "kill -SEGV $$"},
      {"ends at once", "exit 0"},
  };
  for (const auto& [name, body] : helpers) {
    SCOPED_TRACE(name);
    FakeHelper helper(body);
    RawPictureReader reader(helper.path(), std::chrono::seconds(1));
    std::atomic<bool> canceled{false};
    const Bytes bytes(8, 0x42);
    Utils::PointerRandomAccessStream stream(bytes.data(), bytes.size());
    CollectedPicture picture;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(reader.read(stream, canceled, picture), Outcome::Failed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
    EXPECT_EQ(reader.helperProcessId(), 0);
  }
}

TEST(RawPictureReaderTest, CancelEndsAHangingHelperAtOnce) {
  TestKit::TempDir dir;
  const std::string started = dir.file("started");
  FakeHelper helper("touch '" + started + "'; exec sleep 60");
  std::atomic<bool> canceled{false};
  // Cancels once the helper runs (or after 10 s, when it never starts).
  std::thread canceler([&] {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    struct stat info {};
    while (::stat(started.c_str(), &info) != 0 && std::chrono::steady_clock::now() < giveUp)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    canceled = true;
  });
  RawPictureReader reader(helper.path());
  const Bytes bytes(8, 0x42);
  Utils::PointerRandomAccessStream stream(bytes.data(), bytes.size());
  CollectedPicture picture;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(reader.read(stream, canceled, picture), Outcome::Failed);
  canceler.join();
  struct stat info {};
  EXPECT_EQ(::stat(started.c_str(), &info), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, RawPictureReader::defaultTimeout / 2);
  EXPECT_EQ(reader.helperProcessId(), 0);
}

// Damaged raws (cut short, bytes overwritten in the header and in the data)
// through the real helper: each ends with a picture or without one, the
// helper crashing or hanging at worst for that file, and a whole raw after
// them still gets its picture.
TEST(RawPictureReaderTest, DamagedRawsFailOrGetAPictureWithoutHarm) {
  TestKit::QuietLog quiet;
  RawPictureReader reader(VX5_RAW_PICTURE_PATH, std::chrono::seconds(10));
  std::atomic<bool> canceled{false};
  auto readBack = [&](const Bytes& bytes) {
    Utils::PointerRandomAccessStream stream(bytes.data(), bytes.size());
    CollectedPicture picture;
    const auto start = std::chrono::steady_clock::now();
    const Outcome outcome = reader.read(stream, canceled, picture);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    EXPECT_NE(outcome, Outcome::Unavailable);
    if (outcome == Outcome::Picture) EXPECT_TRUE(picture.whole());
    return outcome;
  };
  TestKit::ScatteredDamage damage(20261218);
  for (const RawSample& sample : rawSamples) {
    SCOPED_TRACE(sample.file);
    const Bytes bytes = TestKit::readFileBytes(TestKit::samplePath(sample.file));
    for (const std::size_t cut : TestKit::cutOffsets(bytes.size(), {8, 64, 512}, 4))
      readBack(TestKit::cutAt(bytes, cut));
    for (int round = 0; round < 3; ++round) {
      readBack(damage.apply(bytes, 0, 1024));
      readBack(damage.apply(bytes, 1024, bytes.size(), 24));
    }
  }
  EXPECT_EQ(readBack(TestKit::readFileBytes(TestKit::samplePath("DNG.dng"))), Outcome::Picture);
}

}  // namespace

}  // namespace RawPictureReaderTestFile
