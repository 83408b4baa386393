// HEIC and AVIF pictures as the picture threads get them: the loader hands
// them to the confined helper vx5-movie-frame (--heif, libheif inside), as
// the build puts it beside vx5, never decoding them in this process. Real
// files of Debian's encoders (tools/fixtures/make-heif-matroska-fixtures.sh,
// make-heif-fixtures.sh) decode at their size or fitted into the asked
// square; cut and damaged ones fail or keep a picture, without harm.

#include "Image/ImageData.h"
#include "Image/ImageLoader.h"
#include "Image/MovieFrame/HeifPicture.h"
#include "Image/MovieFrameReader.h"
#include "TestKit/Damage.h"
#include "TestKit/Fixtures.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>
#include "VX5BuildPaths.h"

namespace HeifPictureTestFile {

namespace {

using Image::ImageData;
using Image::ImageLoader;
using Image::MovieFrameReader;
using Bytes = std::vector<std::uint8_t>;

// The converter path the program hands down: the helper lies beside it.
std::string converterBesideTheHelper() {
  const std::string helper = VX5_MOVIE_FRAME_PATH;
  return helper.substr(0, helper.rfind('/')) + "/VazArad";
}

struct RealPicture {
  const char* file;  // under tests/fixtures/heif
  FileInf::EFileType type;
  std::uint32_t width;
  std::uint32_t height;
};

const RealPicture kPictures[] = {
    {"photo.heic", FileInf::ftHEIC, 128, 96},
    {"heic-thumb-exif.heic", FileInf::ftHEIC, 64, 48},  // its primary picture, not the thumbnail
    {"heic-two-mdat.heic", FileInf::ftHEIC, 64, 48},
    {"photo.avif", FileInf::ftAVIF, 128, 96},
    {"sequence.avif", FileInf::ftAVIF, 64, 48},
};

TEST(HeifPictureTest, RealPicturesDecodeAsThumbnailAndImage) {
  ImageLoader loader(converterBesideTheHelper());
  for (const RealPicture& p : kPictures) {
    SCOPED_TRACE(p.file);
    // The shown picture of one of them too: the same road, a larger square.
    const bool both = p.file == kPictures[0].file;
    for (int mode : {ImageLoader::modeThumbnail, ImageLoader::modeImage}) {
      if (mode == ImageLoader::modeImage && !both) continue;
      ImageData picture;
      ASSERT_EQ(loader.load(TestKit::fixturePath(std::string("heif/") + p.file), p.type, &picture, mode),
                Image::iprSuccess);
      EXPECT_EQ(picture.width(), p.width);
      EXPECT_EQ(picture.height(), p.height);
      EXPECT_EQ(picture.bpp(), 32u);
    }
  }
}

// The helper fits the picture into the square it is asked for, its aspect kept.
TEST(HeifPictureTest, PictureIsFittedIntoTheSquare) {
  ImageData picture;
  std::atomic<bool> canceled{false};
  ASSERT_EQ(MovieFrameReader(VX5_MOVIE_FRAME_PATH)
                .read(TestKit::fixturePath("heif/photo.avif"), 64, picture, canceled,
                      MovieFrameReader::ESource::HeifPicture),
            Image::iprSuccess);
  EXPECT_EQ(picture.width(), 64u);
  EXPECT_EQ(picture.height(), 48u);
}

// The shared sample is trimmed (its coded data cut): no picture, no harm. A
// movie handed over as a picture is no HEIF picture either.
TEST(HeifPictureTest, FilesWithoutAPictureFail) {
  ImageLoader loader(converterBesideTheHelper());
  const std::pair<std::string, FileInf::EFileType> cases[] = {
      {TestKit::samplePath("QuickTime.heic"), FileInf::ftHEIC},
      {TestKit::fixturePath("matroska/hevc.mkv"), FileInf::ftHEIC},
      {TestKit::samplePath("Canon.jpg"), FileInf::ftAVIF},
  };
  for (const auto& [path, type] : cases) {
    SCOPED_TRACE(path);
    ImageData picture;
    EXPECT_EQ(loader.load(path, type, &picture, ImageLoader::modeThumbnail), Image::iprFailed);
    EXPECT_EQ(picture.bytes(), 0u);
  }
}

// Cut and changed pictures: a picture inside its square or a failure. Many
// variants through the grab itself (in this process, for the test only),
// a few through the helper as the loader runs it, whose process goes on.
TEST(HeifPictureTest, DamagedPicturesFailOrKeepAPicture) {
  using namespace Image::MovieFrame;
  TestKit::QuietLog quiet;
  TestKit::TempDir dir;
  ImageLoader loader(converterBesideTheHelper());
  TestKit::ScatteredDamage damage(115);
  for (const RealPicture& p : {kPictures[0], kPictures[3]}) {
    SCOPED_TRACE(p.file);
    const Bytes bytes = TestKit::readFileBytes(TestKit::fixturePath(std::string("heif/") + p.file));
    std::vector<Bytes> variants;
    for (std::size_t cut : TestKit::cutOffsets(bytes.size(), {0, 12, 28, 100, 300}, 16)) variants.push_back(TestKit::cutAt(bytes, cut));
    for (int round = 0; round < 40; ++round) variants.push_back(damage.apply(bytes, 0, bytes.size(), 4));
    for (std::size_t i = 0; i < variants.size(); ++i) {
      SCOPED_TRACE(i);
      MemoryMovieSource source(variants[i]);
      GrabLimits limits;
      limits.maxSide = 64;
      Frame frame;
      if (grabHeifPicture(source, limits, frame) == EGrabResult::Grabbed) {
        EXPECT_GT(frame.width, 0u);
        EXPECT_LE(std::max(frame.width, frame.height), 64u);
        EXPECT_EQ(frame.rgb.size(), std::size_t{frame.width} * frame.height * 3);
      } else {
        EXPECT_TRUE(frame.rgb.empty());
      }
    }
    // Through the helper: cut in its coded data, and changed anywhere.
    for (const Bytes& damaged : {TestKit::cutAt(bytes, bytes.size() / 2), variants.back()}) {
      const std::string path = dir.writeFile("damaged-" + std::string(p.file), damaged);
      ImageData picture;
      const Image::EImageParseResult result = loader.load(path, p.type, &picture, ImageLoader::modeThumbnail);
      if (result == Image::iprSuccess) {
        EXPECT_GT(picture.width(), 0u);
        EXPECT_LE(picture.width(), ImageLoader::movieThumbnailSide);
      } else {
        EXPECT_EQ(result, Image::iprFailed);
        EXPECT_EQ(picture.bytes(), 0u);
      }
      ASSERT_TRUE(std::filesystem::remove(path));
    }
  }
}

// In this process only for the test: the grab's refusals before any decode.
TEST(HeifPictureTest, GrabRefusesWhatIsNoPictureOrTooLarge) {
  using namespace Image::MovieFrame;
  const Bytes heic = TestKit::readFileBytes(TestKit::fixturePath("heif/photo.heic"));
  Frame frame;
  MemoryMovieSource empty(std::span<const std::uint8_t>{});
  EXPECT_EQ(grabHeifPicture(empty, {}, frame), EGrabResult::NotAMovie);
  const Bytes zeros(4096, 0);
  MemoryMovieSource nothing(zeros);
  EXPECT_EQ(grabHeifPicture(nothing, {}, frame), EGrabResult::NotAMovie);
  MemoryMovieSource large(heic);
  GrabLimits small;
  small.maxPixels = 128 * 96 - 1;
  EXPECT_EQ(grabHeifPicture(large, small, frame), EGrabResult::NoFrame);
  EXPECT_TRUE(frame.rgb.empty());
  MemoryMovieSource whole(heic);
  ASSERT_EQ(grabHeifPicture(whole, {}, frame), EGrabResult::Grabbed);
  EXPECT_EQ(frame.rgb.size(), std::size_t{128} * 96 * 3);
}

}  // namespace

}  // namespace HeifPictureTestFile
