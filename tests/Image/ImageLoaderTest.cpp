#include "Image/ImageLoader.h"

#include "Image/FakeConverter.h"
#include "Image/ImageData.h"
#include "Image/WxPicture/PictureSinkKit.h"
#include "TestKit/Fixtures.h"
#include "TestKit/RunTool.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <utility>
#include "VX5BuildPaths.h"
#include "TestKit/Wait.h"

namespace ImageLoaderTestFile {

namespace {

using ImageTests::FakeConverter;

using FileInf::EFileType;
using Image::ImageData;
using Image::ImageLoader;

constexpr int modeImage = ImageLoader::modeImage;
constexpr int modeThumbnail = ImageLoader::modeThumbnail;

// The decoded picture against reference pixels: 32 bpp, bottom row first,
// blue-green-red, fourth byte 0.
void expectPixels(const ImageData& picture, const ImageTests::ReferencePixels& reference, int tolerance) {
  ASSERT_EQ(picture.width(), reference.width);
  ASSERT_EQ(picture.height(), reference.height);
  ASSERT_EQ(picture.bpp(), 32u);
  for (std::uint32_t y = 0; y < reference.height; ++y) {
    const std::uint8_t* row = picture.row(reference.height - 1 - y);
    for (std::uint32_t x = 0; x < reference.width; ++x) {
      const std::uint8_t* expected = &reference.rgb[(std::size_t{y} * reference.width + x) * 3];
      const std::uint8_t* actual = row + std::size_t{x} * 4;
      SCOPED_TRACE("pixel " + std::to_string(x) + "," + std::to_string(y));
      EXPECT_NEAR(actual[0], expected[2], tolerance);
      EXPECT_NEAR(actual[1], expected[1], tolerance);
      EXPECT_NEAR(actual[2], expected[0], tolerance);
      EXPECT_EQ(actual[3], 0);
    }
  }
}

TEST(ImageLoaderTest, PicturesOfKnownPixelsDecodeBottomUpInBlueGreenRed) {
  struct Case {
    const char* file;
    EFileType type;
    int tolerance;
  };
  const Case cases[] = {
      {"rgb24.png", FileInf::ftPNG, 0},        {"rgba32.png", FileInf::ftPNG, 0},
      {"bmp3.bmp", FileInf::ftBMP, 0},         {"tiff.tif", FileInf::ftTIFF, 0},
      {"gif.gif", FileInf::ftGIF, 0},          {"jpeg.jpg", FileInf::ftJFIFJPEG, 3},
      {"noise.gif", FileInf::ftGIF, 0},
  };
  ImageLoader loader("/nonexistent/VazArad");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = TestKit::fixturePath(std::string("decode/") + c.file);
    const std::string stem = std::string(c.file).substr(0, std::string(c.file).find('.'));
    const ImageTests::ReferencePixels reference = ImageTests::readReference(TestKit::fixturePath("decode/" + stem + ".ppm"));
    ImageData picture;
    ASSERT_EQ(loader.load(path, c.type, &picture, modeImage), Image::iprSuccess);
    expectPixels(picture, reference, c.tolerance);
  }
}

TEST(ImageLoaderTest, RealSamplesDecodeOrAreUnsupportedByType) {
  struct Case {
    const char* sample;
    EFileType type;
    int mode;
    Image::EImageParseResult expected;
    std::uint32_t width, height;
  };
  const Case cases[] = {
      {"BMP.bmp", FileInf::ftBMP, modeImage, Image::iprSuccess, 8, 8},
      {"PNG.png", FileInf::ftPNG, modeThumbnail, Image::iprSuccess, 16, 16},
      {"GIF.gif", FileInf::ftGIF, modeImage, Image::iprSuccess, 8, 8},
      {"Canon.jpg", FileInf::ftExifJPEG, modeImage, Image::iprSuccess, 8, 8},
      {"ExifTool.tif", FileInf::ftTIFF, modeImage, Image::iprSuccess, 160, 120},
      {"PCX.pcx", FileInf::ftPCX, modeImage, Image::iprUnsupported, 0, 0},
      {"Photoshop.psd", FileInf::ftPSD, modeThumbnail, Image::iprUnsupported, 0, 0},
      {"RIFF.webp", FileInf::ftWEBP, modeImage, Image::iprUnsupported, 0, 0},
      {"PNG.png", FileInf::ftUnknown, modeImage, Image::iprUnsupported, 0, 0},
      // Not an image type: no decoder applies.
      {"RIFF.wav", FileInf::EFileType(66 + 1000), modeImage, Image::iprUnsupported, 0, 0},
  };
  ImageLoader loader("/nonexistent/VazArad");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sample) + " as type " + std::to_string(c.type));
    ImageData picture;
    const std::string path = TestKit::samplePath(c.sample);
    ASSERT_TRUE(std::ifstream(path).good()) << "missing sample " << path;
    EXPECT_EQ(loader.load(path, c.type, &picture, c.mode), c.expected);
    if (c.expected == Image::iprSuccess) {
      EXPECT_EQ(picture.width(), c.width);
      EXPECT_EQ(picture.height(), c.height);
      EXPECT_EQ(picture.bpp(), 32u);
    }
  }
}

// A 3200 x 2400 photo made by cjpeg at test time. A box keeps its decode
// small: libjpeg decodes it at 1/2, 1/4 or 1/8 (the sink's first size is
// already the small one), and what comes out still covers the box, so the
// thumbnail is shrunk from it, never enlarged. A full-size decode would hold
// 23 MB of 24-bit pixels and then 31 MB of 32-bit ones.
TEST(ImageLoaderTest, ABoxDecodesALargeJpegNoLargerThanItNeeds) {
  constexpr std::uint32_t width = 3200;
  constexpr std::uint32_t height = 2400;
  TestKit::TempDir dir;
  std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  const std::size_t header = ppm.size();
  ppm.resize(header + std::size_t{width} * height * 3);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      char* pixel = &ppm[header + (std::size_t{y} * width + x) * 3];
      pixel[0] = static_cast<char>(x / 13);
      pixel[1] = static_cast<char>(y / 10);
      pixel[2] = static_cast<char>((x ^ y) & 0xFF);
    }
  const std::string source = dir.writeFile("photo.ppm", std::vector<std::uint8_t>(ppm.begin(), ppm.end()));
  const std::string photo = dir.file("photo.jpg");
  ASSERT_EQ(TestKit::runTool({"cjpeg", "-quality", "80", "-outfile", photo, source}), 0);

  struct Case {
    const char* name;
    Image::WxPicture::FitBox box;
    std::uint32_t width, height;  // what the decode gives
  };
  const Case cases[] = {
      {"no box: full size", {0, 0}, 3200, 2400},
      {"the strip's thumbnail: 1/8, then halved once", {160, 120}, 200, 150},
      {"exactly 1/8", {400, 300}, 400, 300},
      {"a box just above 1/8 gets 1/4", {401, 301}, 800, 600},
      {"a preview: 1/2", {1024, 768}, 1600, 1200},
      {"a box larger than the photo: full size", {4000, 4000}, 3200, 2400},
      {"one side of 0: full size", {160, 0}, 3200, 2400},
  };
  ImageLoader loader("/nonexistent/VazArad");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageTests::RecordingSink sink;
    ASSERT_TRUE(Image::WxPicture::loadFile(photo, sink, c.box));
    EXPECT_EQ(sink.FWidth, c.width);
    EXPECT_EQ(sink.FHeight, c.height);
    ImageData picture;
    ASSERT_EQ(loader.load(photo, FileInf::ftJFIFJPEG, &picture, modeThumbnail, c.box), Image::iprSuccess);
    EXPECT_EQ(picture.width(), c.width);
    EXPECT_EQ(picture.height(), c.height);
  }
}

TEST(ImageLoaderTest, MetafilesFailForWantOfADecoder) {
  // An Aldus placeable metafile header and a Windows metafile header.
  const std::vector<std::uint8_t> wmf = {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0, 0, 0, 0xE8, 0x03, 0xE8, 0x03, 0x60, 0,
                                         0, 0, 0, 0, 0x4B, 0xE2, 1, 0, 9, 0, 0, 3, 0x20, 0, 0, 0,
                                         0, 0, 5, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0};
  TestKit::TempDir dir;
  const std::string path = dir.path() + "/picture.wmf";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(wmf.data()),
                                              static_cast<std::streamsize>(wmf.size()));
  ImageLoader loader("/nonexistent/VazArad");
  for (EFileType type : {FileInf::ftWMF, FileInf::ftEMF}) {
    ImageData picture;
    EXPECT_EQ(loader.load(path, type, &picture, modeThumbnail), Image::iprFailed) << type;
  }
}

TEST(ImageLoaderTest, CameraRawsDecodeThroughTheRealConverterAtHalfSize) {
  struct Case {
    const char* sample;
    EFileType type;
    int mode;
    std::uint32_t width, height;
  };
  const Case cases[] = {
      {"DNG.dng", FileInf::ftDNG, modeImage, 1737, 1157},
      {"Panasonic.rw2", FileInf::ftRW2, modeThumbnail, 1832, 1377},
  };
  ImageLoader loader(VX5_VAZARAD_PATH);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sample);
    ImageData picture;
    ASSERT_EQ(loader.load(TestKit::samplePath(c.sample), c.type, &picture, c.mode), Image::iprSuccess);
    EXPECT_EQ(picture.width(), c.width);
    EXPECT_EQ(picture.height(), c.height);
    EXPECT_EQ(picture.bpp(), 32u);
  }
}

TEST(ImageLoaderTest, ConverterOutputIsCheckedAgainstItsHeader) {
  struct Case {
    const char* name;
    std::string body;
    int mode;
    Image::EImageParseResult expected;
    std::uint32_t width, height;
    int runs;
  };
  const std::string ppm640 = "printf 'P6\\n640 480\\n255\\n'; ";
  const Case cases[] = {
      {"640 x 480 exact", ppm640 + "head -c 921600 /dev/zero", modeImage, Image::iprSuccess, 640, 480, 1},
      {"one byte short", ppm640 + "head -c 921599 /dev/zero", modeImage, Image::iprFailed, 0, 0, 1},
      {"one byte over", ppm640 + "head -c 921601 /dev/zero", modeImage, Image::iprFailed, 0, 0, 1},
      {"setDispatcher lines skipped",
       "printf 'setDispatcher\\nsetDispatcher\\n'; " + ppm640 + "head -c 921600 /dev/zero", modeImage,
       Image::iprSuccess, 640, 480, 1},
      // The thumbnail decode refuses them; the full decode that follows skips them.
      {"setDispatcher in a thumbnail",
       "printf 'setDispatcher\\n'; " + ppm640 + "head -c 921600 /dev/zero", modeThumbnail, Image::iprSuccess,
       640, 480, 2},
      {"thumbnail PPM in one pass", ppm640 + "head -c 921600 /dev/zero", modeThumbnail, Image::iprSuccess, 640,
       480, 1},
      // Grey data has one byte per pixel: too short for three.
      {"P5", "printf 'P5\\n640 480\\n255\\n'; head -c 307200 /dev/zero", modeImage, Image::iprFailed, 0, 0, 1},
      {"fewer than 256 bytes", "printf 'P6\\n2 1\\n255\\nabcdef'", modeThumbnail, Image::iprSuccess, 2, 1, 2},
      {"one number", "printf 'P6\\n640\\n255\\n'; head -c 921600 /dev/zero", modeImage, Image::iprFailed, 0, 0, 1},
      {"three numbers", "printf 'P6\\n640 480 1\\n255\\n'; head -c 921600 /dev/zero", modeImage,
       Image::iprFailed, 0, 0, 1},
      {"two blanks", "printf 'P6\\n640  480\\n255\\n'; head -c 921600 /dev/zero", modeImage, Image::iprFailed, 0,
       0, 1},
      {"width 0", "printf 'P6\\n0 480\\n255\\n'", modeImage, Image::iprFailed, 0, 0, 1},
      {"not 255", "printf 'P6\\n2 1\\n65535\\n'; head -c 12 /dev/zero", modeImage, Image::iprFailed, 0, 0, 1},
      {"not a PPM", "head -c 4096 /dev/zero", modeImage, Image::iprFailed, 0, 0, 1},
      {"4730 square", "printf 'P6\\n4730 4730\\n255\\n'; head -c 67118700 /dev/zero", modeImage,
       Image::iprFailed, 0, 0, 1},
      {"4729 square", "printf 'P6\\n4729 4729\\n255\\n'; head -c 67090323 /dev/zero", modeImage,
       Image::iprSuccess, 4729, 4729, 1},
      {"65536 square wraps in 32 bits", "printf 'P6\\n65536 65536\\n255\\n'", modeImage, Image::iprFailed, 0, 0,
       1},
      {"nothing at all", "exit 0", modeImage, Image::iprFailed, 0, 0, 1},
      // A converter that knows nothing of the file, as with most pictures of
      // other kinds: the same command is not run again for the full picture.
      {"nothing at all for a thumbnail", "exit 1", modeThumbnail, Image::iprFailed, 0, 0, 1},
      {"a message for a thumbnail", "echo 'Cannot decode photo.dng'", modeThumbnail, Image::iprFailed, 0, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeConverter converter(c.body);
    ImageLoader loader(converter.path());
    ImageData picture;
    // DNG: the converter alone decodes it.
    EXPECT_EQ(loader.load(converter.file("photo.dng"), FileInf::ftDNG, &picture, c.mode), c.expected);
    EXPECT_EQ(picture.width(), c.width);
    EXPECT_EQ(picture.height(), c.height);
    if (c.expected == Image::iprSuccess) {
      EXPECT_EQ(picture.bpp(), 32u);
    }
    EXPECT_EQ(converter.runs(), c.runs);
  }
}

// Thumbnails come many at once while a scan runs: their converter keeps to
// one thread, also when it runs again for the whole picture (its first
// output was no picture); a picture shown large gets what this process
// would give it.
TEST(ImageLoaderTest, ThumbnailConverterRunsOnOneThread) {
  const char* inherited = std::getenv("OMP_NUM_THREADS");
  const std::string given = inherited ? inherited : "unset";
  const std::string picture = "printf 'P6\\n2 1\\n255\\nabcdef'";
  struct Case {
    const char* name;
    int mode;
    std::string output;
    Image::EImageParseResult expected;
    std::vector<std::string> threads;  // one line a run
  };
  const Case cases[] = {
      {"thumbnail", modeThumbnail, picture, Image::iprSuccess, {"1", "1"}},
      {"thumbnail that is no picture", modeThumbnail, "echo nothing", Image::iprFailed, {"1", "1"}},
      {"picture", modeImage, picture, Image::iprSuccess, {given}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeConverter converter("echo \"${OMP_NUM_THREADS-unset}\" >> \"$(dirname \"$0\")/threads\"; " + c.output);
    ImageLoader loader(converter.path());
    ImageData decoded;
    EXPECT_EQ(loader.load(converter.file("photo.dng"), FileInf::ftDNG, &decoded, c.mode), c.expected);
    std::ifstream file(converter.file("threads"));
    std::vector<std::string> threads;
    for (std::string line; std::getline(file, line);) threads.push_back(line);
    EXPECT_EQ(threads, c.threads);
  }
}

TEST(ImageLoaderTest, ConverterPixelsArriveBottomUpInBlueGreenRed) {
  // 2 x 2, top row red then green, bottom row blue then grey.
  FakeConverter converter(
      "printf 'P6\\n2 2\\n255\\n\\377\\000\\000\\000\\377\\000\\000\\000\\377\\001\\002\\003'");
  ImageLoader loader(converter.path());
  ImageData picture;
  ASSERT_EQ(loader.load(converter.file("x.nef"), FileInf::ftNEF, &picture, modeImage), Image::iprSuccess);
  const std::vector<std::uint8_t> expected = {255, 0, 0, 0, 3, 2, 1, 0, 0, 0, 255, 0, 0, 255, 0, 0};
  EXPECT_EQ(std::vector<std::uint8_t>(picture.buffer(), picture.buffer() + picture.bytes()), expected);
}

// A camera raw's picture from the converter is shrunk as it comes to what
// still covers the box: its full size is never held (one raw's thumbnail
// held 24 MB of the converter's picture on the dense bench image). The
// header's checks stand: bytes missing or surplus still fail.
TEST(ImageLoaderTest, ABoxShrinksTheConvertersPictureAsItComes) {
  const std::string ppm640 = "printf 'P6\\n640 480\\n255\\n'; ";
  // 4 x 2: a top row of two red and two green pixels, a bottom row of blue and grey.
  const std::string ppm4x2 =
      "printf 'P6\\n4 2\\n255\\n"
      "\\377\\000\\000\\377\\000\\000\\000\\377\\000\\000\\377\\000"
      "\\000\\000\\377\\000\\000\\377\\011\\011\\011\\013\\013\\013'";
  struct Case {
    const char* name;
    std::string body;
    int mode;
    Image::WxPicture::FitBox box;
    Image::EImageParseResult expected;
    std::uint32_t width, height;
  };
  const Case cases[] = {
      {"thumbnail into the strip's box", ppm640 + "head -c 921600 /dev/zero", modeThumbnail, {128, 128},
       Image::iprSuccess, 214, 160},
      {"preview into its box", ppm640 + "head -c 921600 /dev/zero", modeImage, {300, 200}, Image::iprSuccess,
       320, 240},
      {"a box larger than the picture", ppm640 + "head -c 921600 /dev/zero", modeImage, {1024, 768},
       Image::iprSuccess, 640, 480},
      {"thumbnail one byte short", ppm640 + "head -c 921599 /dev/zero", modeThumbnail, {128, 128},
       Image::iprFailed, 0, 0},
      {"preview one byte short", ppm640 + "head -c 921599 /dev/zero", modeImage, {128, 128}, Image::iprFailed, 0,
       0},
      {"thumbnail one byte over", ppm640 + "head -c 921601 /dev/zero", modeThumbnail, {128, 128},
       Image::iprFailed, 0, 0},
      {"preview one byte over", ppm640 + "head -c 921601 /dev/zero", modeImage, {128, 128}, Image::iprFailed, 0,
       0},
      {"averaged pixels", ppm4x2, modeImage, {2, 1}, Image::iprSuccess, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeConverter converter(c.body);
    ImageLoader loader(converter.path());
    ImageData picture;
    EXPECT_EQ(loader.load(converter.file("photo.dng"), FileInf::ftDNG, &picture, c.mode, c.box), c.expected);
    EXPECT_EQ(picture.width(), c.width);
    EXPECT_EQ(picture.height(), c.height);
    if (c.expected == Image::iprSuccess) EXPECT_EQ(picture.bpp(), 32u);
  }
  FakeConverter converter(ppm4x2);
  ImageLoader loader(converter.path());
  ImageData picture;
  ASSERT_EQ(loader.load(converter.file("x.nef"), FileInf::ftNEF, &picture, modeImage, {2, 1}), Image::iprSuccess);
  // Left half red and blue: (127.5, 0, 127.5); right half green and grey:
  // (5, 133, 5) rounded half up; blue-green-red, fourth byte 0.
  const std::vector<std::uint8_t> expected = {128, 0, 128, 0, 5, 133, 5, 0};
  EXPECT_EQ(std::vector<std::uint8_t>(picture.buffer(), picture.buffer() + picture.bytes()), expected);
}

// Shrunk, each block lands where its pixels lie unshrunk, in the same byte
// order: a picture of two red rows above two blue ones (2 x 4) taken into a
// 1 x 2 box and whole.
TEST(ImageLoaderTest, AShrunkPictureKeepsItsRowsAndColours) {
  FakeConverter converter(
      "printf 'P6\\n2 4\\n255\\n"
      "\\377\\000\\000\\377\\000\\000\\377\\000\\000\\377\\000\\000"
      "\\000\\000\\377\\000\\000\\377\\000\\000\\377\\000\\000\\377'");
  ImageLoader loader(converter.path());
  ImageData shrunk;
  ImageData whole;
  ASSERT_EQ(loader.load(converter.file("x.nef"), FileInf::ftNEF, &shrunk, modeImage, {1, 2}), Image::iprSuccess);
  ASSERT_EQ(loader.load(converter.file("x.nef"), FileInf::ftNEF, &whole, modeImage, {64, 64}), Image::iprSuccess);
  ASSERT_EQ(shrunk.width(), 1u);
  ASSERT_EQ(shrunk.height(), 2u);
  ASSERT_EQ(whole.width(), 2u);
  ASSERT_EQ(whole.height(), 4u);
  for (std::uint32_t y = 0; y < 2; ++y) {
    SCOPED_TRACE(y);
    const std::uint8_t* small = shrunk.row(y);
    const std::uint8_t* big = whole.row(2 * y);
    EXPECT_EQ(std::vector<std::uint8_t>(small, small + 4), std::vector<std::uint8_t>(big, big + 4));
  }
  // Red and blue differ, so a swap of either rows or colours shows.
  EXPECT_NE(std::vector<std::uint8_t>(shrunk.row(0), shrunk.row(0) + 3),
            std::vector<std::uint8_t>(shrunk.row(1), shrunk.row(1) + 3));
}

TEST(ImageLoaderTest, JpegThumbnailStreamDecodesThroughTheLibrary) {
  FakeConverter converter("cat '" + TestKit::fixturePath("decode/jpeg.jpg") + "'");
  ImageLoader loader(converter.path());
  ImageData picture;
  ASSERT_EQ(loader.load(converter.file("x.cr2"), FileInf::ftCR2, &picture, modeThumbnail), Image::iprSuccess);
  expectPixels(picture, ImageTests::readReference(TestKit::fixturePath("decode/jpeg.ppm")), 3);
  EXPECT_EQ(converter.runs(), 1);
}

// The library reads JPEGs and TIFFs in every mode without a converter
// process; the converter is left for what the library cannot read.
TEST(ImageLoaderTest, LibraryPicturesNeedTheConverterOnlyWhenTheLibraryFails) {
  struct Case {
    const char* name;
    std::string file;
    EFileType type;
    int mode;
    std::uint32_t width;
    int runs;
  };
  FakeConverter converter("printf 'P6\\n3 1\\n255\\nabcdefghi'");
  const std::string broken = converter.file("broken.jpg");
  std::ofstream(broken) << "\xFF\xD8\xFF\xE0 not a picture the library can read";
  const Case cases[] = {
      {"JPEG thumbnail", TestKit::fixturePath("decode/jpeg.jpg"), FileInf::ftJFIFJPEG, modeThumbnail, 5, 0},
      {"JPEG image", TestKit::fixturePath("decode/jpeg.jpg"), FileInf::ftJFIFJPEG, modeImage, 5, 0},
      {"camera JPEG thumbnail", TestKit::samplePath("Canon.jpg"), FileInf::ftExifJPEG, modeThumbnail, 8, 0},
      {"TIFF thumbnail", TestKit::fixturePath("decode/tiff.tif"), FileInf::ftTIFF, modeThumbnail, 0, 0},
      // Thumbnail: the converter's thumbnail run, then its full run.
      {"unreadable JPEG thumbnail", broken, FileInf::ftExifJPEG, modeThumbnail, 3, 2},
      {"unreadable JPEG image", broken, FileInf::ftExifJPEG, modeImage, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int runsBefore = converter.runs();
    ImageLoader loader(converter.path());
    ImageData picture;
    ASSERT_EQ(loader.load(c.file, c.type, &picture, c.mode), Image::iprSuccess);
    if (c.width != 0) {
      EXPECT_EQ(picture.width(), c.width);
    }
    EXPECT_EQ(converter.runs() - runsBefore, c.runs);
  }
}

// A cancelled decode hangs the converter up once, and kills one that is still
// running after a short grace: one that ignores the hang-up would otherwise
// keep the load waiting for its own end (30 s here). A cancelled thumbnail
// run is not followed by the full decode that a failed one falls back to.
TEST(ImageLoaderTest, CancelStopsTheConverter) {
  struct Case {
    const char* name;
    const char* trap;  // the directory is taken first: a trap that forks could be restarted by a second signal
    bool hungUp;
  };
  for (const Case& c : {Case{"EndsOnTheHangUp", "trap 'echo hup > \"$dir/hup\"; exit 0' HUP\n", true},
                        Case{"IgnoresTheHangUp", "trap '' HUP\n", false}}) {
    for (const int mode : {modeImage, modeThumbnail}) {
      SCOPED_TRACE(std::string(c.name) + (mode == modeImage ? " image" : " thumbnail"));
      FakeConverter converter(std::string("dir=$(dirname \"$0\")\n") + c.trap +
                              "printf 'P6\\n640 480\\n255\\nabc'\n"
                              "touch \"$dir/started\"\n"
                              "i=0; while [ $i -lt 300 ]; do sleep 0.1; i=$((i+1)); done");
      ImageLoader loader(converter.path());
      ImageData picture;
      std::atomic<int> result{-1};
      std::thread worker([&] { result = loader.load(converter.file("x.dng"), FileInf::ftDNG, &picture, mode); });
      ASSERT_TRUE(TestKit::waitUntil([&] { return std::ifstream(converter.file("started")).good(); }));
      loader.cancel();
      worker.join();
      EXPECT_EQ(result, Image::iprFailed);
      EXPECT_EQ(std::ifstream(converter.file("hup")).good(), c.hungUp);
      EXPECT_EQ(picture.bytes(), 0u);
      EXPECT_EQ(converter.runs(), 1);

      // The flag lasts only for the call it was set in.
      loader.cancel();
      ASSERT_EQ(loader.load(TestKit::fixturePath("decode/rgb24.png"), FileInf::ftPNG, &picture, modeImage),
                Image::iprSuccess);
    }
  }
}

TEST(ImageLoaderTest, UnknownTypeDoesNotWaitForAFileBeingDecoded) {
  FakeConverter converter("touch \"$(dirname \"$0\")/started\"\n"
                          "while [ ! -e \"$(dirname \"$0\")/go\" ]; do sleep 0.01; done\n"
                          "printf 'P6\\n1 1\\n255\\nabc'");
  const std::string file = converter.file("x.dng");
  ImageLoader first(converter.path());
  ImageData firstPicture;
  std::atomic<bool> firstDone{false};
  std::thread worker([&] {
    (void)first.load(file, FileInf::ftDNG, &firstPicture, modeImage);  // only when it ends matters here
    firstDone = true;
  });
  ASSERT_TRUE(TestKit::waitUntil([&] { return std::ifstream(converter.file("started")).good(); }));
  ImageLoader second(converter.path());
  ImageData picture;
  EXPECT_EQ(second.load(file, FileInf::ftUnknown, &picture, modeImage), Image::iprUnsupported);
  EXPECT_FALSE(firstDone);
  std::ofstream(converter.file("go")) << "go";
  worker.join();
  EXPECT_TRUE(firstDone);
}

// A PNG whose header claims 100000 x 100000 pixels, and a small GIF whose 50
// frames each claim 65535 x 65535 (the library would allocate 4 GiB a frame).
TEST(ImageLoaderTest, PicturesClaimingGiantSizesFailWithinHalfAGigabyte) {
  struct Case {
    const char* file;
    EFileType type;
  };
  for (const Case& c : {Case{"huge-claim.png", FileInf::ftPNG}, Case{"gif-giant-frames.gif", FileInf::ftGIF}}) {
    SCOPED_TRACE(c.file);
    const std::string path = TestKit::fixturePath(std::string("decode/") + c.file);
    ASSERT_TRUE(std::ifstream(path).good()) << "missing fixture " << path;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // A sanitizer's shadow memory needs more address space than the limit.
    ImageLoader loader("/nonexistent/VazArad");
    ImageData picture;
    EXPECT_EQ(loader.load(path, c.type, &picture, modeImage), Image::iprFailed);
#else
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      rlimit limit{512u << 20, 512u << 20};
      setrlimit(RLIMIT_AS, &limit);
      ImageLoader loader("/nonexistent/VazArad");
      ImageData picture;
      _exit(static_cast<int>(loader.load(path, c.type, &picture, modeImage)));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), Image::iprFailed);
#endif
  }
}

TEST(ImageLoaderTest, DamagedRealPicturesNeverCrashTheDecode) {
  struct Case {
    std::string path;
    EFileType type;
  };
  const Case cases[] = {
      {TestKit::samplePath("BMP.bmp"), FileInf::ftBMP},
      {TestKit::samplePath("PNG.png"), FileInf::ftPNG},
      {TestKit::samplePath("GIF.gif"), FileInf::ftGIF},
      {TestKit::samplePath("Canon.jpg"), FileInf::ftExifJPEG},
      {TestKit::samplePath("ExifTool.tif"), FileInf::ftTIFF},
      {TestKit::fixturePath("decode/bmp3.bmp"), FileInf::ftBMP},
      {TestKit::fixturePath("decode/rgba32.png"), FileInf::ftPNG},
      {TestKit::fixturePath("decode/gif.gif"), FileInf::ftGIF},
  };
  TestKit::TempDir dir;
  const std::string damaged = dir.path() + "/damaged";
  ImageLoader loader("/nonexistent/VazArad");
  auto decode = [&](const std::vector<std::uint8_t>& bytes, EFileType type) {
    std::ofstream(damaged, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                   static_cast<std::streamsize>(bytes.size()));
    ImageData picture;
    const auto result = loader.load(damaged, type, &picture, modeImage);
    if (result == Image::iprSuccess) {
      EXPECT_EQ(picture.bpp(), 32u);
      EXPECT_EQ(picture.bytes(), std::uint64_t{picture.width()} * picture.height() * 4);
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto original = TestKit::readFileBytes(c.path);
    for (std::size_t cut : {std::size_t{8}, std::size_t{30}, original.size() / 3, original.size() / 2,
                            original.size() - 1})
      decode(std::vector<std::uint8_t>(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(cut)),
             c.type);
    std::srand(50);
    for (int flip = 0; flip < 24; ++flip) {
      auto bytes = original;
      const std::size_t at = static_cast<std::size_t>(std::rand()) % bytes.size();
      bytes[at] ^= static_cast<std::uint8_t>(1u << (std::rand() % 8));
      decode(bytes, c.type);
    }
  }
}

}  // namespace

}  // namespace ImageLoaderTestFile
