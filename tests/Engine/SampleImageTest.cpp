// The exFAT images of the end-to-end tests are filled by code of ours; the
// file system's own checker must find them consistent, before and after a
// deletion, or the tests would scan something no camera writes.
#include "Support/SampleImage.h"
#include "TestKit/ExfatImage.h"
#include "TestKit/Fixtures.h"
#include "TestKit/RunTool.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

namespace SampleImageTestFile {

namespace {

TEST(SampleImageTest, ExfatFilesPassTheFileSystemCheckerAndLieWhereSaid) {
  TestKit::TempDir folder;
  const std::string path = folder.file("check.img");
  const EngineTest::SampleImage image = EngineTest::buildSampleImage(
      EngineTest::ImageKind::Exfat, path, 40, {"Canon.jpg", "LNK.lnk", "Photoshop.psd", "Font.afm"}, {"LNK.lnk"});
  EXPECT_EQ(TestKit::runTool({"fsck.exfat", "-n", path}), 0);

  const std::vector<std::uint8_t> bytes = TestKit::readFileBytes(path);
  for (const EngineTest::PlacedSample& sample : image.FPlaced) {
    ASSERT_LE(sample.FOffset + sample.FBytes.size(), bytes.size());
    EXPECT_TRUE(std::equal(sample.FBytes.begin(), sample.FBytes.end(), bytes.begin() + sample.FOffset))
        << sample.FSample;
    EXPECT_EQ(sample.FOffset % 4096, 0u) << sample.FSample << " does not start a cluster";
  }
  // Too long a name is refused, not truncated.
  TestKit::ExfatImage exfat(path);
  EXPECT_EQ(exfat.addFile("a-name-of-16-chr", {1, 2, 3}), -1);
}

}  // namespace

}  // namespace SampleImageTestFile
