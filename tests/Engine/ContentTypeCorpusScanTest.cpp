// The register check through the engine: the corpus of every content type
// that has a real file, on a FAT32 volume with some of the files deleted,
// scanned by VX::Korvex from a memory device. Each file comes back exactly
// once, byte for byte as the content scan delimits it, with its file type.
#include "Engine/Device.h"
#include "Engine/Korvex.h"
#include "Support/FakeDevices.h"
#include "Support/RecordingHandler.h"
#include "TestKit/ContentTypeCorpus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace ContentTypeCorpusScanTestFile {

namespace {

using namespace EngineTest;

TEST(ContentTypeCorpusScan, KorvexRecoversEveryCorpusFileByteExact) {
  const TestKit::CorpusImage corpus = TestKit::corpusOnFat32Volume();
  ASSERT_FALSE(corpus.expected.empty());

  FakeDeviceManager devices;
  FakeDeviceSetup setup;
  setup.FIdentifier = "corpus";
  setup.FBytes = std::make_shared<const std::vector<std::uint8_t>>(corpus.image.bytes());
  devices.addVirtual(setup);
  VX::Korvex engine(&devices);
  ASSERT_EQ(engine.refreshDevices(), ErrorCodes::resOK);
  VX::Device* device = engine.virtualDevice(0);
  ASSERT_NE(device, nullptr);

  RecordingHandler handler;
  engine.setEventHandler(&handler);
  ASSERT_EQ(engine.scan(device), ErrorCodes::resOK);
  EXPECT_TRUE(handler.violations().empty()) << handler.violations().front();
  EXPECT_EQ(handler.outstanding(), 0u);
  EXPECT_EQ(handler.canceled(), 0);

  const std::vector<RecoveredFile> recovered = handler.completed();
  std::vector<bool> claimed(recovered.size(), false);
  for (std::size_t i = 0; i < corpus.expected.size(); ++i) {
    const TestKit::FoundFile& expected = corpus.expected[i];
    SCOPED_TRACE(corpus.rows[i]->file);
    const std::vector<std::uint8_t> bytes = corpus.image.bytesOf(expected);
    std::size_t match = 0;
    while (match < recovered.size() && (claimed[match] || recovered[match].FBytes != bytes)) ++match;
    if (match == recovered.size()) {
      ADD_FAILURE() << ::testing::PrintToString(expected) << " was not recovered";
      continue;
    }
    claimed[match] = true;
    EXPECT_EQ(recovered[match].FType, expected.fileType);
    EXPECT_EQ(recovered[match].FSize, expected.size());
  }
  for (std::size_t k = 0; k < recovered.size(); ++k)
    EXPECT_TRUE(claimed[k]) << "recovered " << recovered[k].FName << " (" << recovered[k].FSize
                            << " bytes), no corpus file";
}

}  // namespace

}  // namespace ContentTypeCorpusScanTestFile
