// A scan whose read cache holds far less than the volume: the cache drops the
// chunks the analysis has passed, and the found files must still come back
// byte for byte, read from memory or again from the image.
#include "Engine/Device.h"
#include "Engine/Korvex.h"
#include "Support/RecordingHandler.h"
#include "TestKit/FatImage.h"
#include "TestKit/Fixtures.h"
#include "TestKit/RunTool.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace SmallCacheScanTestFile {

namespace {

using Bytes = std::vector<std::uint8_t>;

struct LimitCase {
  const char* FName;
  std::uint32_t FCacheLimit;  // 0: the engine's default
};

class SmallCacheScanTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(SmallCacheScanTest, WritesEveryFileOfAFat32VolumeWhole) {
  // Noise from sox: 3.5 MB of sound, more than a small cache holds and
  // several chunks long, between real pictures of the samples.
  TestKit::TempDir dir;
  const std::string wavPath = dir.path() + "/noise.wav";
  ASSERT_EQ(TestKit::runTool({"sox", "-R", "-n", "-r", "44100", "-c", "2", "-b", "16", wavPath, "synth", "20",
                              "whitenoise"}),
            0)
      << "sox could not make " << wavPath;
  const Bytes wav = TestKit::readFileBytes(wavPath);
  ASSERT_GT(wav.size(), 3u * 1024 * 1024);

  struct File {
    const char* name;
    Bytes bytes;
    bool deleted;
  };
  const std::vector<File> files = {
      {"A.JPG", TestKit::readFileBytes(TestKit::samplePath("Canon1DmkIII.jpg")), false},
      {"B.JPG", TestKit::readFileBytes(TestKit::samplePath("Google.jpg")), true},
      {"NOISE.WAV", wav, true},
      {"C.DNG", TestKit::readFileBytes(TestKit::samplePath("DNG.dng")), false},
      {"D.NEF", TestKit::readFileBytes(TestKit::samplePath("Nikon.nef")), true},
      {"E.TIF", TestKit::readFileBytes(TestKit::samplePath("GeoTiff.tif")), false},
  };
  TestKit::FatImage volume;
  for (const File& f : files) ASSERT_TRUE(volume.add(f.name, f.bytes));
  for (const File& f : files) {
    if (f.deleted) {
      ASSERT_TRUE(volume.remove(f.name));
    }
  }

  VX::Korvex engine;
  if (GetParam().FCacheLimit != 0) {
    ASSERT_EQ(engine.setCacheMemoryLimit(GetParam().FCacheLimit), ErrorCodes::resOK);
  }
  ASSERT_EQ(engine.addVirtualDevice(volume.path().c_str(), 512, 0, 0), ErrorCodes::resOK);
  ASSERT_EQ(engine.refreshDevices(), ErrorCodes::resOK);
  VX::Device* device = engine.findVirtualDevice(volume.path().c_str());
  ASSERT_NE(device, nullptr);
  EngineTest::RecordingHandler handler;
  engine.setEventHandler(&handler);
  ASSERT_EQ(engine.scan(device), ErrorCodes::resOK);
  EXPECT_TRUE(handler.violations().empty());
  EXPECT_TRUE(handler.defects().empty());

  const std::vector<EngineTest::RecoveredFile> recovered = handler.completed();
  for (const File& f : files) {
    SCOPED_TRACE(f.name);
    EXPECT_TRUE(std::any_of(recovered.begin(), recovered.end(),
                            [&](const EngineTest::RecoveredFile& r) { return r.FBytes == f.bytes; }))
        << "not recovered whole";
  }
}

INSTANTIATE_TEST_SUITE_P(Limits, SmallCacheScanTest,
                         ::testing::Values(LimitCase{"HalfAMebibyte", 0x80000},  // the smallest the engine takes
                                           LimitCase{"EngineDefault", 0}),
                         [](const auto& i) { return std::string(i.param.FName); });

}  // namespace

}  // namespace SmallCacheScanTestFile
