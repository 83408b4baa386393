#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "BlockIO/LogicalDevice.h"
#include "BlockIO/PhysicalDevice.h"
#include "OSX/src/PathPlacement.h"
#include "TestKit/FakeCardMachine.h"
#include "TestKit/LogCapture.h"
#include "TestKit/TempDir.h"

namespace FileOnDeviceTestFile {

namespace {

TEST(MountPointHoldsTest, MatchesWholePathComponentsOnly) {
  struct Case {
    const char* FMountPoint;
    const char* FPath;
    bool FHolds;
  };
  const Case cases[] = {
      {"/media/CARD", "/media/CARD", true},     {"/media/CARD", "/media/CARD/DCIM/a.jpg", true},
      {"/media/CARD", "/media/CARD2/x", false}, {"/media/CARD", "/media/CAR", false},
      {"/", "/home/ann", true},                 {"", "/home", false},
      {"/media/CARD/", "/media/CARD/x", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Devices::OSX::mountPointHolds(c.FMountPoint, c.FPath), c.FHolds) << c.FMountPoint << " " << c.FPath;
}

// The machine of FakeCardMachine, its card or its mapped volume holding this
// test's own folder.
class FileOnDeviceTest : public ::testing::Test {
 protected:
  using EHolder = TestKit::FakeCardMachine::EHolder;
  using Machine = TestKit::FakeCardMachine;

  void build(EHolder holder) {
    FMachine = std::make_unique<Machine>(FDir, holder);
    ASSERT_EQ(FMachine->devices().rescanDevices(), ErrorCodes::resOK);
  }

  const Devices::LogicalDevice& volume(const std::string& id) const {
    const Devices::LogicalDevice* found = FMachine->devices().findLogicalDevice(id.c_str());
    if (found == nullptr) throw std::runtime_error("no volume " + id);
    return *found;
  }
  const Devices::PhysicalDevice& disk(const std::string& id) const {
    const Devices::PhysicalDevice* found = FMachine->devices().findPhysicalDevice(id.c_str());
    if (found == nullptr) throw std::runtime_error("no disk " + id);
    return *found;
  }

  const std::string kCard = Machine::kCardVolume;
  const std::string kSata = Machine::kSataVolume;
  const std::string kMapped = Machine::kMappedVolume;

  TestKit::TempDir FDir;
  std::unique_ptr<Machine> FMachine;
};

TEST_F(FileOnDeviceTest, APathLiesOnTheVolumeItsFileSystemLivesOn) {
  build(EHolder::Card);
  // The target of an image need not exist yet; its folder decides.
  const std::string target = FDir.path() + "/DCIM/../backup//card.img";
  EXPECT_TRUE(volume(kCard).isFileOnDevice(target.c_str()));
  EXPECT_TRUE(disk(Machine::kCardDisk).isFileOnDevice(target.c_str()));
  EXPECT_FALSE(volume(kSata).isFileOnDevice(target.c_str()));
  EXPECT_FALSE(disk(Machine::kSataDisk).isFileOnDevice(target.c_str()));
  EXPECT_FALSE(volume(kMapped).isFileOnDevice(target.c_str()));
  // proc lives on no block device.
  EXPECT_FALSE(volume(kCard).isFileOnDevice("/proc/self/status"));
}

TEST_F(FileOnDeviceTest, APathOnAVolumeBuiltOnAPartitionLiesOnThatPartitionToo) {
  build(EHolder::MappedVolume);
  const std::string target = FDir.path() + "/card.img";
  EXPECT_TRUE(volume(kMapped).isFileOnDevice(target.c_str()));
  EXPECT_TRUE(volume(kSata).isFileOnDevice(target.c_str())) << "writing there writes to sda1";
  EXPECT_TRUE(disk(Machine::kSataDisk).isFileOnDevice(target.c_str()));
  EXPECT_FALSE(volume(kCard).isFileOnDevice(target.c_str()));
}

TEST_F(FileOnDeviceTest, APathThatCannotBePlacedCountsAsOnEveryVolume) {
  build(EHolder::Card);
  TestKit::LogCapture capture;
  EXPECT_FALSE(volume(kCard).isFileOnDevice(nullptr));
  EXPECT_FALSE(volume(kCard).isFileOnDevice(""));
  EXPECT_TRUE(capture.lines().empty());
  EXPECT_TRUE(volume(kCard).isFileOnDevice("backup/card.img"));
  EXPECT_TRUE(volume(kSata).isFileOnDevice("backup\\card.img"));
  const auto lines = capture.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("(error)"), std::string::npos);
  EXPECT_NE(lines[0].find("[isFileOnDevice]"), std::string::npos);
  EXPECT_NE(lines[0].find(": Could not find mount point for backup/card.img"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find(": Could not find mount point for backup\\\\card.img"), std::string::npos) << lines[1];
}

}  // namespace

}  // namespace FileOnDeviceTestFile
