// The Exif thumbnail kept of a picture read in place: the same from bytes
// held in memory (looked at where they lie) as from any other stream, none
// for a picture cut inside its thumbnail or for what is no picture, and
// never past the budget.

#include "Recovery/FoundFileReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "BlockIO/PointerRandomAccessStream.h"
#include "FileInfo/FileIdentification.h"
#include "FileInfo/Jpeg/ExifThumbnail.h"
#include "TestKit/Fixtures.h"

namespace KeptThumbnailOfTestFile {

namespace {

using Bytes = std::vector<std::uint8_t>;

std::shared_ptr<const Bytes> keptFromHeld(const Bytes& bytes, VXApp::HeldBytesBudget& thumbnails) {
  auto held = VXApp::holdFileBytes(bytes, std::make_shared<VXApp::HeldBytesBudget>(1u << 30), 0);
  const auto info = FileInf::getFileInformation(*held);
  return VXApp::keptThumbnailOf(*held, *info, thumbnails);
}

std::shared_ptr<const Bytes> keptFromStream(const Bytes& bytes, VXApp::HeldBytesBudget& thumbnails) {
  Utils::PointerRandomAccessStream stream(bytes.data(), bytes.size());
  const auto info = FileInf::getFileInformation(stream);
  return VXApp::keptThumbnailOf(stream, *info, thumbnails);
}

TEST(KeptThumbnailOfTest, HeldBytesGiveWhatAStreamGives) {
  const Bytes photo = TestKit::readFileBytes(TestKit::fixturePath("exif-thumbnail/photo.jpg"));
  const auto place = FileInf::findExifThumbnail(std::span<const std::uint8_t>(photo.data(), photo.size()));
  ASSERT_TRUE(place.has_value());
  const Bytes expected(photo.begin() + static_cast<std::ptrdiff_t>(place->offset),
                       photo.begin() + static_cast<std::ptrdiff_t>(place->offset + place->length));
  VXApp::HeldBytesBudget budget(1u << 20);
  const auto held = keptFromHeld(photo, budget);
  const auto streamed = keptFromStream(photo, budget);
  ASSERT_NE(held, nullptr);
  ASSERT_NE(streamed, nullptr);
  EXPECT_EQ(*held, expected);
  EXPECT_EQ(*streamed, expected);
  EXPECT_EQ(budget.held(), 2 * expected.size());

  // A budget without room keeps none and takes nothing.
  VXApp::HeldBytesBudget full(expected.size() - 1);
  EXPECT_EQ(keptFromHeld(photo, full), nullptr);
  EXPECT_EQ(full.held(), 0u);

  // Cut inside the thumbnail, or no picture at all: none, on either road.
  const Bytes cut(photo.begin(), photo.begin() + static_cast<std::ptrdiff_t>(place->offset + place->length / 2));
  const Bytes text(4096, 'a');
  for (const Bytes* bytes : {&cut, &text}) {
    VXApp::HeldBytesBudget room(1u << 20);
    EXPECT_EQ(keptFromHeld(*bytes, room), nullptr);
    EXPECT_EQ(keptFromStream(*bytes, room), nullptr);
    EXPECT_EQ(room.held(), 0u);
  }
}

}  // namespace

}  // namespace KeptThumbnailOfTestFile
