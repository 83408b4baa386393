#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <memory>
#include <string>
#include <vector>

#include "BlockIO/LogicalDevice.h"
#include "BlockIO/PhysicalDevice.h"
#include "OSX/src/DeviceManagerImpl.h"
#include "OSX/src/MacIORegistrySource.h"
#include "OSX/src/PathPlacement.h"
#include "OSX/src/RegistryDeviceDiscovery.h"
#include "TestKit/FakeSysfs.h"
#include "TestKit/LogCapture.h"
#include "TestKit/TempDir.h"
#include "linux/SysfsRegistry.h"

namespace {

using Devices::OSX::DeviceManagerImpl;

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

// A small machine whose card partition (sdb1), or a device-mapper volume
// (dm-0) built on the SATA partition sda1, carries the device number of this
// test's own folder, so that the real stat of a path below it leads there.
class FileOnDeviceTest : public ::testing::Test {
 protected:
  enum class EHolder { Card, MappedVolume };

  void build(EHolder holder) {
    struct stat status {};
    ASSERT_EQ(::stat(FDir.path().c_str(), &status), 0);
    FRealMajor = ::major(status.st_dev);
    FRealMinor = ::minor(status.st_dev);
    // A folder on a file system without a block device (tmpfs) has an
    // anonymous number; the holder then gets one of its own and the mount
    // table leads to it.
    const bool anonymous = FRealMajor == 0;
    const unsigned holderMajor = anonymous ? 202 : FRealMajor;
    const unsigned holderMinor = anonymous ? 5 : FRealMinor;
    const unsigned other = holderMajor >= 200 && holderMajor < 210 ? 220 : 200;

    TestKit::FakeSysfs::Disk sda;
    sda.name = "sda";
    sda.devicePath = "/devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0";
    sda.path = sda.devicePath + "/block/sda";
    sda.major = other;
    sda.minor = 0;
    sda.sizeSectors = 8192;
    sda.deviceAttributes = {{"model", "Disk"}};
    sda.partitions = {{1, 1, 2048, 4096, false}};
    FSysfs.addDisk(sda);

    const std::string reader = "/devices/pci0000:00/0000:00:14.0/usb1/1-2";
    FSysfs.addUsbDevice({reader, "0bda", "0158", "Generic", "USB2.0-CRW", ""});
    TestKit::FakeSysfs::Disk sdb;
    sdb.name = "sdb";
    sdb.devicePath = reader + "/1-2:1.0/host6/target6:0:0/6:0:0:0";
    sdb.path = sdb.devicePath + "/block/sdb";
    sdb.major = holder == EHolder::Card ? holderMajor : other + 1;
    sdb.minor = holder == EHolder::Card ? holderMinor + 1000 : 0;
    sdb.sizeSectors = 8192;
    sdb.removable = true;
    sdb.deviceAttributes = {{"model", "SD/MMC"}};
    sdb.partitions = {{1, holder == EHolder::Card ? holderMinor : 1, 2048, 4096, false}};
    FSysfs.addDisk(sdb);

    TestKit::FakeSysfs::Disk dm;
    dm.name = "dm-0";
    dm.path = "/devices/virtual/block/dm-0";
    dm.major = holder == EHolder::MappedVolume ? holderMajor : other + 2;
    dm.minor = holder == EHolder::MappedVolume ? holderMinor : 0;
    dm.sizeSectors = 4096;
    FSysfs.addDisk(dm);
    FSysfs.addSlave("dm-0", "sda1");

    const std::string number = std::to_string(FRealMajor) + ":" + std::to_string(FRealMinor);
    std::string mountSource;
    if (holder == EHolder::Card) mountSource = "/dev/sdb1";
    else mountSource = anonymous ? "/dev/dm-0" : "/dev/mapper/vg-data";
    const std::string mounts = "28 1 " + std::to_string(other) + ":1 / / rw - ext4 /dev/root rw\n"
                               "40 28 " + number + " / " + FDir.path() + " rw - vfat " + mountSource + " rw\n";
    FDir.writeFile("mountinfo", std::vector<std::uint8_t>(mounts.begin(), mounts.end()));

    FScope = std::make_unique<Devices::OSX::MacIORegistry::ScopedRegistrySource>(
        std::make_shared<Platform::SysfsRegistry>(FSysfs.root()));
    Platform::MountInfoSource source;
    source.mountInfoPath = FDir.file("mountinfo");
    source.sysDevBlockRoot = FSysfs.root() + "/dev/block";
    source.querySizes = false;
    FManager = std::make_unique<DeviceManagerImpl>(
        std::make_unique<Devices::OSX::RegistryDeviceDiscovery>(source, FDir.file("dev")));
    ASSERT_EQ(FManager->rescanDevices(), ErrorCodes::resOK);
  }

  const Devices::LogicalDevice& volume(const std::string& id) const {
    const Devices::LogicalDevice* found = FManager->findLogicalDevice(id.c_str());
    if (found == nullptr) throw std::runtime_error("no volume " + id);
    return *found;
  }
  const Devices::PhysicalDevice& disk(const std::string& id) const {
    const Devices::PhysicalDevice* found = FManager->findPhysicalDevice(id.c_str());
    if (found == nullptr) throw std::runtime_error("no disk " + id);
    return *found;
  }

  const std::string kCard = "IOService:/1-2/sdb/IOBlockStorageDriver/sdb/sdb1";
  const std::string kSata = "IOService:/sda/IOBlockStorageDriver/sda/sda1";
  const std::string kMapped = "IOService:/dm-0/IOBlockStorageDriver/dm-0";

  TestKit::TempDir FDir;
  TestKit::FakeSysfs FSysfs{FDir.file("sys")};
  unsigned FRealMajor = 0;
  unsigned FRealMinor = 0;
  std::unique_ptr<Devices::OSX::MacIORegistry::ScopedRegistrySource> FScope;
  std::unique_ptr<DeviceManagerImpl> FManager;
};

TEST_F(FileOnDeviceTest, APathLiesOnTheVolumeItsFileSystemLivesOn) {
  build(EHolder::Card);
  // The target of an image need not exist yet; its folder decides.
  const std::string target = FDir.path() + "/DCIM/../backup//card.img";
  EXPECT_TRUE(volume(kCard).isFileOnDevice(target.c_str()));
  EXPECT_TRUE(disk("IOService:/1-2/sdb").isFileOnDevice(target.c_str()));
  EXPECT_FALSE(volume(kSata).isFileOnDevice(target.c_str()));
  EXPECT_FALSE(disk("IOService:/sda").isFileOnDevice(target.c_str()));
  EXPECT_FALSE(volume(kMapped).isFileOnDevice(target.c_str()));
  // proc lives on no block device.
  EXPECT_FALSE(volume(kCard).isFileOnDevice("/proc/self/status"));
}

TEST_F(FileOnDeviceTest, APathOnAVolumeBuiltOnAPartitionLiesOnThatPartitionToo) {
  build(EHolder::MappedVolume);
  const std::string target = FDir.path() + "/card.img";
  EXPECT_TRUE(volume(kMapped).isFileOnDevice(target.c_str()));
  EXPECT_TRUE(volume(kSata).isFileOnDevice(target.c_str())) << "writing there writes to sda1";
  EXPECT_TRUE(disk("IOService:/sda").isFileOnDevice(target.c_str()));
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
