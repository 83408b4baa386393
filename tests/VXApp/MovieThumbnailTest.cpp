// Found movies get a frame of the movie as thumbnail and preview, through the
// picture threads and the helper beside the converter; a damaged movie fails
// and so shows the Video category's failed picture (the film icon).

#include <gtest/gtest.h>

#include "Image/Picture.h"
#include "TestKit/Damage.h"
#include "TestKit/Fixtures.h"
#include "VXApp/ScanResultKit.h"

#include <chrono>
#include <functional>
#include <thread>
#include "VX5BuildPaths.h"

namespace MovieThumbnailTestFile {

namespace {

using VXAppTests::ScanResultHarness;

using VXAppTests::tickUntil;

Image::Picture solid(std::uint8_t value) {
  Image::Picture picture(160, 120);
  for (std::uint32_t y = 0; y < 120; ++y) std::fill(picture.row(y), picture.row(y) + picture.rowBytes(), value);
  return picture;
}

TEST(MovieThumbnailTest, MovieShowsItsFrameAndADamagedOneTheFilmIcon) {
  ScanResultHarness h(VX5_CONVERTER_PATH);
  for (std::uint32_t category = 0; category < VXApp::ScanResult::categoryCount; ++category) {
    h.FResult->setThumbnailFailedBitmap(category, solid(category == FileInf::fcVideo ? 9 : 3));
    h.FResult->setPreviewFailedBitmap(category, solid(category == FileInf::fcVideo ? 8 : 4));
  }
  const auto movie = TestKit::readFileBytes(TestKit::fixturePath("movie-frames/h264.mp4"));
  VXApp::ScanResultItem* whole = h.foundByContent(FileInf::ftMP4, "", movie);
  // Its index lies at the end.
  VXApp::ScanResultItem* cut = h.foundByContent(FileInf::ftMP4, "", TestKit::cutAt(movie, movie.size() / 2));
  ASSERT_NE(whole, nullptr);
  ASSERT_NE(cut, nullptr);
  h.complete(whole->key());
  h.complete(cut->key());
  EXPECT_EQ(whole->thumbnailState(), VXApp::iisIdle) << "a movie is not left Unsupported";

  whole->requestThumbnail();
  cut->requestThumbnail();
  tickUntil(*h.FResult, [&] {
    return whole->thumbnailState() == VXApp::iisLoaded && cut->thumbnailState() == VXApp::iisFailed;
  });
  EXPECT_EQ(whole->thumbnailBitmap().width(), 96u);
  EXPECT_EQ(whole->thumbnailBitmap().height(), 64u);
  EXPECT_EQ(cut->thumbnailBitmap(), solid(9));

  (void)whole->previewBitmap();
  (void)cut->previewBitmap();
  tickUntil(*h.FResult, [&] {
    return whole->previewState() == VXApp::iisLoaded && cut->previewState() == VXApp::iisFailed;
  });
  EXPECT_EQ(whole->previewBitmap().width(), 96u);
  EXPECT_EQ(cut->previewBitmap(), solid(8));
}

}  // namespace

}  // namespace MovieThumbnailTestFile
