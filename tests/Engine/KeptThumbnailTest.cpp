// The content pass keeps a found photo's Exif thumbnail in its record, read
// from what the scan has in memory, so that the strip's thumbnail needs no
// read of the device; files without one keep nothing.
#include "Engine/Device.h"
#include "Engine/Korvex.h"
#include "Engine/RecoveredFileInfo.h"
#include "Support/FakeDevices.h"
#include "Support/RecordingHandler.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace KeptThumbnailTestFile {

namespace {

using namespace EngineTest;
using Bytes = std::vector<std::uint8_t>;

TEST(KeptThumbnailTest, APhotoKeepsItsExifThumbnailAndOthersNothing) {
  const Bytes photo = TestKit::readFileBytes(TestKit::fixturePath("exif-thumbnail/photo.jpg"));
  const Bytes thumbnail = TestKit::readFileBytes(TestKit::fixturePath("exif-thumbnail/thumb.jpg"));
  const Bytes plain = TestKit::readFileBytes(TestKit::samplePath("Canon.jpg"));  // its thumbnail removed
  // 1 MiB of zeros with the photo at 64 KiB and the plain JPEG at 512 KiB.
  auto bytes = std::make_shared<Bytes>(1 << 20, 0);
  std::copy(photo.begin(), photo.end(), bytes->begin() + (64 << 10));
  std::copy(plain.begin(), plain.end(), bytes->begin() + (512 << 10));
  FakeDeviceManager manager;
  FakeDeviceSetup setup;
  setup.FIdentifier = "card";
  setup.FBytes = bytes;
  manager.addVirtual(setup);
  VX::Korvex engine(&manager);
  ASSERT_EQ(engine.refreshDevices(), ErrorCodes::resOK);

  std::mutex mutex;
  std::vector<std::pair<std::uint64_t, Bytes>> kept;  // first run's offset, kept bytes
  RecordingHandler handler;
  handler.FOnRecoverable = [&](const VX::RecoveredFileInfo& info) {
    const auto& bytesKept = info.getThumbnailBytes();
    std::lock_guard<std::mutex> lock(mutex);
    kept.emplace_back(info.getByteRuns().empty() ? ~0ull : info.getByteRuns().front().first,
                      bytesKept ? *bytesKept : Bytes{});
    return true;
  };
  engine.setEventHandler(&handler);
  ASSERT_EQ(engine.scan(engine.virtualDevice(0)), ErrorCodes::resOK);
  std::sort(kept.begin(), kept.end());
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].first, 64u << 10);
  EXPECT_EQ(kept[0].second, thumbnail);
  EXPECT_EQ(kept[1].first, 512u << 10);
  EXPECT_TRUE(kept[1].second.empty());
}

}  // namespace

}  // namespace KeptThumbnailTestFile
