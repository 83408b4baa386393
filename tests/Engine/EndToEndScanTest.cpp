// Whole content scans of real file-system images: every sample whose format
// the program recognizes today must come back with its bytes intact, deleted
// or not.
#include "Engine/Device.h"
#include "Engine/Korvex.h"
#include "Support/FakeDevices.h"
#include "Support/RecordingHandler.h"
#include "Support/SharedImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace EndToEndScanTestFile {

namespace {

using namespace EngineTest;

struct EndToEndCase {
  const char* FName;
  ImageKind FKind;
  bool FImageFile;  // through the platform's image-file device, else from memory
};

class EndToEndScanTest : public ::testing::TestWithParam<EndToEndCase> {};

bool startsWith(const std::vector<std::uint8_t>& bytes, const std::vector<std::uint8_t>& prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

TEST_P(EndToEndScanTest, RecoversEveryRecognizedSampleByteExact) {
  const EndToEndCase& c = GetParam();
  const SampleImage& image = sharedImage(c.FKind);

  FakeDeviceManager memoryDevices;
  std::unique_ptr<VX::Korvex> engine;
  VX::Device* device = nullptr;
  if (c.FImageFile) {
    engine = std::make_unique<VX::Korvex>();
    ASSERT_EQ(engine->addVirtualDevice(image.FPath.c_str(), 512, 0, 0), ErrorCodes::resOK);
    ASSERT_EQ(engine->refreshDevices(), ErrorCodes::resOK);
    device = engine->findVirtualDevice(image.FPath.c_str());
  } else {
    FakeDeviceSetup setup;
    setup.FIdentifier = "memory";
    setup.FBytes = sharedImageBytes(c.FKind);
    memoryDevices.addVirtual(setup);
    engine = std::make_unique<VX::Korvex>(&memoryDevices);
    ASSERT_EQ(engine->refreshDevices(), ErrorCodes::resOK);
    device = engine->virtualDevice(0);
  }
  ASSERT_NE(device, nullptr);

  RecordingHandler handler;
  engine->setEventHandler(&handler);
  ASSERT_EQ(engine->scan(device), ErrorCodes::resOK);
  EXPECT_FALSE(engine->scanning());
  EXPECT_TRUE(handler.violations().empty()) << handler.violations().front();
  EXPECT_EQ(handler.outstanding(), 0u);
  EXPECT_EQ(handler.canceled(), 0);

  const std::vector<RecoveredFile> recovered = handler.completed();
  int expected = 0;
  for (const PlacedSample& sample : image.FPlaced) {
    const ExpectedRecovery recovery = expectedRecovery(sample);
    if (recovery.FRecognition == Recognition::None) continue;
    ++expected;
    // A file sized by its recognizer comes back exactly; one of a type sized
    // until the next file comes back with whatever follows it up to there.
    const auto match = std::find_if(recovered.begin(), recovered.end(), [&](const RecoveredFile& f) {
      return recovery.FRecognition == Recognition::Measured ? f.FBytes == recovery.FBytes
                                                            : startsWith(f.FBytes, recovery.FBytes);
    });
    EXPECT_NE(match, recovered.end()) << sample.FSample << (sample.FDeleted ? " (deleted)" : "") << " at "
                                      << sample.FOffset << " was not recovered";
  }
  // Today the four samples of types sized until the next file; more as the
  // recognizers of the other types are registered.
  EXPECT_GE(expected, 4);

  const std::vector<ProgressEvent> progress = handler.progress();
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back().FPosition, progress.back().FEnd);
  EXPECT_EQ(progress.back().FEnd, device->blockCount() * device->blockSize());
}

INSTANTIATE_TEST_SUITE_P(Images, EndToEndScanTest,
                         ::testing::Values(EndToEndCase{"Fat32ImageFile", ImageKind::Fat32, true},
                                           EndToEndCase{"ExfatImageFile", ImageKind::Exfat, true},
                                           EndToEndCase{"Fat32InMemory", ImageKind::Fat32, false}),
                         [](const auto& i) { return std::string(i.param.FName); });

}  // namespace

}  // namespace EndToEndScanTestFile
