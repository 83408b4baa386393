// File-system scans of camera cards whose root folder lost its first sector,
// zeroed or unreadable through the fault-injecting reader, and of one whose
// DCIM folder lost it (the card of TestKit/LostFolderCard.h, real photos).
// At every level of the command line's --fs each file whose entry survives
// comes back byte for byte with its name, and below the folders that
// survive: a folder whose entry was lost as "Lost folders/<first cluster>".
#include "Support/ScanFixture.h"
#include "TestKit/FatVolume.h"
#include "TestKit/LostFolderCard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace LostFolderScanTestFile {

namespace {

using namespace EngineTest;
using Bytes = std::vector<std::uint8_t>;

// The command line's --fs levels: the layout at least at level 1.
struct Level {
  const char* Name;
  std::uint32_t Layout;
  std::uint32_t Volume;
};
constexpr Level kLevels[] = {{"Quick", 1, 0}, {"DataArea", 1, 1}, {"Thorough", 2, 2}};

struct LostCase {
  const char* Name;
  TestKit::FatFormat Format;
  const char* Folder;  // whose first sector is lost ("": the root)
  bool Unreadable;     // else zeroed
};

class LostFolderScanTest : public ScanFixture, public ::testing::WithParamInterface<LostCase> {};

TEST_P(LostFolderScanTest, EveryFileWhoseEntrySurvivesComesBackUnderWhatSurvivesOfItsPath) {
  const LostCase& c = GetParam();
  const auto card = TestKit::makeLostFolderCard(c.Format);
  ASSERT_NE(card->Geometry.BytesPerCluster, 0u);
  auto image = std::make_shared<Bytes>(card->Image->bytes());
  const std::uint64_t lost = card->firstSectorOf(*image, c.Folder);
  ASSERT_NE(lost, 0u);
  const std::map<std::string, std::string> expected = card->pathsAfterLosing(*image, c.Folder);
  if (!c.Unreadable) std::fill_n(image->begin() + static_cast<std::ptrdiff_t>(lost), 512, 0);
  VX::Device* device = addDevice(image);
  if (c.Unreadable) faults().add(lost / 512, lost / 512 + 1, ErrorCodes::resIOError);
  for (const Level& level : kLevels) {
    SCOPED_TRACE(level.Name);
    RecordingHandler handler;
    FEngine.setEventHandler(&handler);
    ASSERT_EQ(FEngine.setScanMode(1), ErrorCodes::resOK);
    ASSERT_EQ(FEngine.setLayoutAnalysisLevel(level.Layout), ErrorCodes::resOK);
    ASSERT_EQ(FEngine.setVolumeAnalysisLevel(level.Volume), ErrorCodes::resOK);
    EXPECT_EQ(FEngine.scan(device), ErrorCodes::resOK);
    FEngine.setEventHandler(nullptr);
    EXPECT_EQ(handler.outstanding(), 0u);
    std::map<std::string, RecoveredFile> delivered;
    for (const RecoveredFile& f : handler.completed())
      EXPECT_TRUE(delivered.emplace(f.FPath + f.FName, f).second) << "twice: " << f.FPath + f.FName;
    for (const auto& [original, path] : expected) {
      SCOPED_TRACE(original);
      const auto it = delivered.find(path);
      if (it == delivered.end()) {
        ADD_FAILURE() << "not delivered as " << path;
        continue;
      }
      EXPECT_TRUE(it->second.FBytes == card->Files.at(original))
          << it->second.FBytes.size() << " bytes of " << card->Files.at(original).size();
      EXPECT_FALSE(it->second.FDeleted);
      delivered.erase(it);
    }
    for (const auto& [path, f] : delivered) ADD_FAILURE() << "unexpected file " << path;
  }
}

INSTANTIATE_TEST_SUITE_P(Cards, LostFolderScanTest,
                         ::testing::Values(LostCase{"FAT32RootZeroed", {32, 512, 1, 40000}, "", false},
                                           LostCase{"FAT32RootUnreadable", {32, 512, 1, 40000}, "", true},
                                           LostCase{"FAT16RootZeroed", {16, 512, 4, 16384}, "", false},
                                           LostCase{"FAT16DcimUnreadable", {16, 512, 4, 16384}, "DCIM", true}),
                         [](const auto& i) { return std::string(i.param.Name); });

}  // namespace

}  // namespace LostFolderScanTestFile
