// Volume labels as the Debian tools write them (mkfs.vfat and mlabel,
// exfatlabel), read from the root directory's label entry, else from a FAT
// boot sector, through the record the layout analysis makes.

#include "FileSystems/FileSystemInfo.h"
#include "FileSystems/LayoutTestKit.h"
#include "FileSystems/Volume/VolumeLabel.h"
#include "TestKit/BorrowedDataView.h"
#include "TestKit/FatImage.h"
#include "TestKit/FatVolume.h"
#include "TestKit/RunTool.h"
#include "TestKit/ScopedEnv.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace FileSystems {

namespace VolumeLabelTestFile {
namespace {

std::string labelOf(const std::vector<std::uint8_t>& bytes) {
  TestKit::BorrowedDataView device(bytes);
  // mlabel leaves a copy of the boot sector at sector 12, which the layout
  // analysis reports as a second volume there: the first is the card's.
  const std::vector<FileSystemInfo> records = LayoutTestKit::analyzeLayout(device, 1);
  EXPECT_GE(records.size(), 1u);
  return records.empty() ? std::string("<none>") : volumeLabel(device, records[0]);
}

struct FatLabelCase {
  const char* Name;
  TestKit::FatFormat Format;
  const char* Label;  // null: none set
  std::string Expected;
};

class FatLabelTest : public ::testing::TestWithParam<FatLabelCase> {};

TEST_P(FatLabelTest, ReadsTheRootDirectorysLabel) {
  const FatLabelCase& c = GetParam();
  TestKit::FatImage image(c.Format);
  // A file before the label: the entry is found wherever it stands.
  ASSERT_TRUE(image.add("A.TXT", {1, 2, 3}));
  if (c.Label != nullptr) {
    ASSERT_TRUE(image.setLabel(c.Label));
  }
  EXPECT_EQ(labelOf(image.bytes()), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FatLabelTest,
    ::testing::Values(FatLabelCase{"Fat12", {12, 512, 1, 1440}, "FLOPPY", "FLOPPY"},
                      FatLabelCase{"Fat16", {16, 512, 4, 16 * 1024}, "MY CARD", "MY CARD"},
                      FatLabelCase{"Fat32", {32, 512, 1, 40000}, "CAMERA", "CAMERA"},
                      // Code page 850, as mtools writes it.
                      FatLabelCase{"Fat32CodePage", {32, 512, 1, 40000}, "FERIEN\xC3\x9C", "FERIEN\xC3\x9C"},
                      // mkfs.vfat's boot sector says "NO NAME": no label.
                      FatLabelCase{"Fat32None", {32, 512, 1, 40000}, nullptr, ""}),
    [](const auto& info) { return std::string(info.param.Name); });

// With the root's label entry deleted, the boot sector's field still names
// the volume.
TEST(FatLabelFallbackTest, BootSectorWhenTheRootHasNone) {
  TestKit::FatImage image(40000, 1);
  ASSERT_TRUE(image.setLabel("HOLIDAY"));
  std::vector<std::uint8_t> bytes = image.bytes();
  const std::vector<std::uint8_t> entry = {'H', 'O', 'L', 'I', 'D', 'A', 'Y', ' ', ' ', ' ', ' ', 0x08};
  const auto at = std::search(bytes.begin() + 512 * 32, bytes.end(), entry.begin(), entry.end());
  ASSERT_NE(at, bytes.end());
  *at = 0xE5;
  EXPECT_EQ(labelOf(bytes), "HOLIDAY");
}

TEST(ExfatLabelTest, ReadsTheLabelEntryInUnicode) {
  TestKit::TempDir dir;
  const std::string path = dir.file("card.img");
  ASSERT_TRUE(TestKit::formatExfat(path, 8192, "4K"));
  EXPECT_EQ(labelOf(LayoutTestKit::wholeFile(path)), "");
  {
    // The tool takes the label in the locale's character set.
    const TestKit::ScopedEnv locale("LC_ALL", "C.UTF-8");
    ASSERT_EQ(TestKit::runTool({"exfatlabel", path, "Urlaub \xC3\x9C"}), 0) << "exfatlabel (exfatprogs) failed";
  }
  EXPECT_EQ(labelOf(LayoutTestKit::wholeFile(path)), "Urlaub \xC3\x9C");
}

}  // namespace
}  // namespace VolumeLabelTestFile

}  // namespace FileSystems
