#include "OSX/src/RegistryDeviceDiscovery.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <memory>
#include <string>
#include <vector>

#include "BlockIO/LogicalDevice.h"
#include "BlockIO/PhysicalDevice.h"
#include "OSX/src/DeviceManagerImpl.h"
#include "OSX/src/MacIORegistrySource.h"
#include "TestKit/FakeSysfs.h"
#include "TestKit/TempDir.h"
#include "linux/SysfsRegistry.h"

namespace RegistryDeviceDiscoveryTestFile {

namespace {

using Devices::OSX::DeviceManagerImpl;
using Devices::OSX::RegistryDeviceDiscovery;
using Ids = std::vector<std::string>;

// The mounts of the typical machine: root through /dev/root, the card
// partition, the unpartitioned card through a by-uuid link, a loop image.
const char* const kMounts =
    "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
    "28 1 8:2 / / rw,relatime - ext4 /dev/root rw\n"
    "31 28 8:17 / /media/ann/CARD rw,nosuid - vfat /dev/sdb1 rw\n"
    "32 28 8:17 / /media/ann/CARD-bind rw,nosuid - vfat /dev/sdb1 rw\n"
    "33 28 8:32 / /media/ann/MS rw,nosuid - exfat /dev/disk/by-uuid/4A5B-1C2D rw\n"
    "34 28 7:0 / /snap/core/1 ro - squashfs /dev/loop0 ro\n";

class RegistryDeviceDiscoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestKit::buildTypicalMachine(FSysfs);
    FScope = std::make_unique<Devices::OSX::MacIORegistry::ScopedRegistrySource>(
        std::make_shared<Platform::SysfsRegistry>(FSysfs.root()));
    const std::string text = kMounts;
    FDir.writeFile("mountinfo", std::vector<std::uint8_t>(text.begin(), text.end()));
    Platform::MountInfoSource mounts;
    mounts.mountInfoPath = FDir.file("mountinfo");
    mounts.sysDevBlockRoot = FSysfs.root() + "/dev/block";
    mounts.querySizes = false;
    FManager = std::make_unique<DeviceManagerImpl>(std::make_unique<RegistryDeviceDiscovery>(mounts, FDir.path()));
  }

  Ids disks() const {
    Ids ids;
    for (std::uint32_t i = 0; i < FManager->physicalDeviceCount(); ++i) ids.push_back(FManager->physicalDevice(i)->identifier());
    return ids;
  }
  Ids volumes() const {
    Ids ids;
    for (std::uint32_t i = 0; i < FManager->logicalDeviceCount(); ++i) ids.push_back(FManager->logicalDevice(i)->identifier());
    return ids;
  }
  static Ids volumesOf(const Devices::PhysicalDevice& disk) {
    Ids ids;
    for (std::uint32_t i = 0; i < disk.logicalDeviceCount(); ++i) ids.push_back(disk.logicalDeviceId(i));
    return ids;
  }
  static Ids mountPointsOf(const Devices::LogicalDevice& volume) {
    Ids points;
    for (std::uint32_t i = 0; i < volume.mountPointCount(); ++i) points.push_back(volume.mountPoint(i));
    return points;
  }

  TestKit::TempDir FDir;
  TestKit::FakeSysfs FSysfs{FDir.file("sys")};
  std::unique_ptr<Devices::OSX::MacIORegistry::ScopedRegistrySource> FScope;
  std::unique_ptr<DeviceManagerImpl> FManager;
};

TEST_F(RegistryDeviceDiscoveryTest, ListsEveryDiskWithItsVolumes) {
  ASSERT_EQ(FManager->rescanDevices(), ErrorCodes::resOK);
  EXPECT_EQ(disks(), (Ids{"IOService:/loop0", "IOService:/nvme0n1", "IOService:/sda", "IOService:/1-2/sdb",
                          "IOService:/1-2/sdc", "IOService:/sr0"}));
  struct Expected {
    const char* FId;
    Devices::EPhysicalDeviceType FType;
    Devices::EBusType FBus;
    const char* FModel;
    std::uint32_t FBlockSize;
    std::uint64_t FBlocks;
    bool FReadOnly;
    std::uint16_t FUsbVendor;
    Ids FVolumes;
  };
  const std::string sda = "IOService:/sda/IOBlockStorageDriver/sda/";
  const std::string nvme = "IOService:/nvme0n1/IOBlockStorageDriver/nvme0n1/";
  const Expected expected[] = {
      {"IOService:/loop0", Devices::pdtFixedDisk, Devices::btLoopback, "loop0", 512, 204800, true, 0,
       {"IOService:/loop0/IOBlockStorageDriver/loop0"}},
      {"IOService:/nvme0n1", Devices::pdtFixedDisk, Devices::btNVME, "WDC PC SN730 SDBQNTY-512G", 512, 1000215216,
       false, 0, {nvme + "nvme0n1p1", nvme + "nvme0n1p2"}},
      {"IOService:/sda", Devices::pdtFixedDisk, Devices::btSATA, "Samsung SSD 860", 512, 976773168, false, 0,
       {sda + "sda1", sda + "sda2"}},
      {"IOService:/1-2/sdb", Devices::pdtRemovableDisk, Devices::btUSB, "SD/MMC", 512, 31116288, false, 0x0bda,
       {"IOService:/1-2/sdb/IOBlockStorageDriver/sdb/sdb1"}},
      {"IOService:/1-2/sdc", Devices::pdtRemovableDisk, Devices::btUSB, "MS/MS-Pro", 512, 3962880, false, 0x0bda,
       {"IOService:/1-2/sdc/IOBlockStorageDriver/sdc"}},
      {"IOService:/sr0", Devices::pdtCDDVD, Devices::btATAPI, "DVDRAM GH24NSD1", 2048, 706936 / 4, true, 0,
       {"IOService:/sr0/IOBlockStorageDriver/sr0"}},
  };
  for (const Expected& x : expected) {
    SCOPED_TRACE(x.FId);
    const Devices::PhysicalDevice* disk = FManager->findPhysicalDevice(x.FId);
    ASSERT_NE(disk, nullptr);
    EXPECT_EQ(disk->deviceType(), x.FType);
    EXPECT_EQ(disk->busType(), x.FBus);
    EXPECT_STREQ(disk->hardwareModel(), x.FModel);
    EXPECT_EQ(disk->blockSize(), x.FBlockSize);
    EXPECT_EQ(disk->blockCount(), x.FBlocks);
    EXPECT_EQ(disk->readOnly(), x.FReadOnly);
    EXPECT_EQ(disk->usbVID(), x.FUsbVendor);
    EXPECT_TRUE(disk->ready());
    EXPECT_EQ(volumesOf(*disk), x.FVolumes);
    const std::string id = x.FId;
    const std::string node = FDir.path() + "/" + id.substr(id.rfind('/') + 1);
    EXPECT_STREQ(disk->uniquePath(), node.c_str());
  }
}

TEST_F(RegistryDeviceDiscoveryTest, VolumesKnowTheirMountsDisksAndTypes) {
  ASSERT_EQ(FManager->rescanDevices(), ErrorCodes::resOK);
  struct Expected {
    const char* FId;
    Devices::ELogicalDeviceType FType;
    Ids FMountPoints;
    const char* FLabel;
    std::uint64_t FBlocks;
    const char* FDisk;
  };
  const Expected expected[] = {
      {"IOService:/1-2/sdb/IOBlockStorageDriver/sdb/sdb1", Devices::ldtRemovableDisk,
       {"/media/ann/CARD", "/media/ann/CARD-bind"}, "", 31108096, "IOService:/1-2/sdb"},
      // Mounted through a by-uuid link, found by its device number.
      {"IOService:/1-2/sdc/IOBlockStorageDriver/sdc", Devices::ldtRemovableDisk, {"/media/ann/MS"}, "", 3962880,
       "IOService:/1-2/sdc"},
      // Mounted as /dev/root.
      {"IOService:/sda/IOBlockStorageDriver/sda/sda2", Devices::ldtFixedDisk, {"/"}, "", 975720448,
       "IOService:/sda"},
      // Not mounted, no label found: no name of their own.
      {"IOService:/sda/IOBlockStorageDriver/sda/sda1", Devices::ldtFixedDisk, {}, "", 1048576, "IOService:/sda"},
      {"IOService:/sr0/IOBlockStorageDriver/sr0", Devices::ldtCDDVD, {}, "", 706936 / 4, "IOService:/sr0"},
      {"IOService:/loop0/IOBlockStorageDriver/loop0", Devices::ldtFixedDisk, {"/snap/core/1"}, "", 204800,
       "IOService:/loop0"},
  };
  for (const Expected& x : expected) {
    SCOPED_TRACE(x.FId);
    const Devices::LogicalDevice* volume = FManager->findLogicalDevice(x.FId);
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->deviceType(), x.FType);
    EXPECT_EQ(mountPointsOf(*volume), x.FMountPoints);
    EXPECT_EQ(volume->formatted(), !x.FMountPoints.empty());
    EXPECT_STREQ(volume->volumeLabel(), x.FLabel);
    EXPECT_EQ(volume->blockCount(), x.FBlocks);
    ASSERT_EQ(volume->physicalDeviceCount(), 1u);
    EXPECT_STREQ(volume->physicalDeviceId(0), x.FDisk);
  }
}

TEST_F(RegistryDeviceDiscoveryTest, RescanKeepsKnownDevicesDeletesVanishedOnesAndAppendsNewOnes) {
  ASSERT_EQ(FManager->rescanDevices(), ErrorCodes::resOK);
  const Devices::PhysicalDevice* sda = FManager->findPhysicalDevice("IOService:/sda");
  const Devices::LogicalDevice* sda2 = FManager->findLogicalDevice("IOService:/sda/IOBlockStorageDriver/sda/sda2");
  const Ids disksBefore = disks();
  const Ids volumesBefore = volumes();

  ASSERT_EQ(FManager->rescanDevices(), ErrorCodes::resOK);
  EXPECT_EQ(disks(), disksBefore) << "the same identifiers in the same order";
  EXPECT_EQ(volumes(), volumesBefore);
  EXPECT_EQ(FManager->findPhysicalDevice("IOService:/sda"), sda) << "known devices keep their objects";

  // The partitioned card leaves the reader; a USB stick is plugged in.
  FSysfs.removeDisk("sdb");
  FSysfs.addUsbDevice({"/devices/pci0000:00/0000:00:14.0/usb1/1-3", "0781", "5567", "SanDisk", "Cruzer Blade", "4C53"});
  TestKit::FakeSysfs::Disk stick;
  stick.name = "sde";
  stick.devicePath = "/devices/pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0/host8/target8:0:0/8:0:0:0";
  stick.path = stick.devicePath + "/block/sde";
  stick.minor = 64;
  stick.sizeSectors = 15633408;
  stick.removable = true;
  stick.deviceAttributes = {{"vendor", "SanDisk"}, {"model", "Cruzer Blade"}, {"rev", "1.00"}};
  stick.partitions = {{1, 65, 2048, 15631360, false}};
  FSysfs.addDisk(stick);

  ASSERT_EQ(FManager->rescanDevices(), ErrorCodes::resOK);
  EXPECT_EQ(disks(), (Ids{"IOService:/loop0", "IOService:/nvme0n1", "IOService:/sda", "IOService:/1-2/sdc",
                          "IOService:/sr0", "IOService:/1-3/sde"}));
  EXPECT_EQ(FManager->findPhysicalDevice("IOService:/sda"), sda);
  EXPECT_EQ(FManager->findLogicalDevice("IOService:/sda/IOBlockStorageDriver/sda/sda2"), sda2);
  EXPECT_EQ(FManager->findLogicalDevice("IOService:/1-2/sdb/IOBlockStorageDriver/sdb/sdb1"), nullptr);
  EXPECT_EQ(volumes().back(), "IOService:/1-3/sde/IOBlockStorageDriver/sde/sde1");
  const Devices::PhysicalDevice* newStick = FManager->findPhysicalDevice("IOService:/1-3/sde");
  ASSERT_NE(newStick, nullptr);
  EXPECT_EQ(newStick->usbVID(), 0x0781);
  EXPECT_EQ(volumesOf(*newStick), Ids{"IOService:/1-3/sde/IOBlockStorageDriver/sde/sde1"});
}

TEST_F(RegistryDeviceDiscoveryTest, AnotherCardInTheSameSlotIsANewDiskWithItsOwnSize) {
  const std::string sdc = "/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/host6/target6:0:0/6:0:0:1/block/sdc";
  const std::string sda = "/devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda";
  FSysfs.writeFile(sdc + "/diskseq", "12\n");
  FSysfs.writeFile(sda + "/diskseq", "3\n");
  ASSERT_EQ(FManager->rescanDevices(), ErrorCodes::resOK);
  ASSERT_NE(FManager->findPhysicalDevice("IOService:/1-2/sdc@12"), nullptr);
  EXPECT_NE(FManager->findPhysicalDevice("IOService:/sda"), nullptr) << "a fixed disk keeps its plain name";

  // A card of another size goes into the slot: the kernel counts a new medium.
  FSysfs.writeFile(sdc + "/diskseq", "13\n");
  FSysfs.writeFile(sdc + "/size", "7929856\n");
  ASSERT_EQ(FManager->rescanDevices(), ErrorCodes::resOK);
  EXPECT_EQ(FManager->findPhysicalDevice("IOService:/1-2/sdc@12"), nullptr);
  const Devices::PhysicalDevice* card = FManager->findPhysicalDevice("IOService:/1-2/sdc@13");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->blockCount(), 7929856u);
  const Devices::LogicalDevice* volume = FManager->findLogicalDevice("IOService:/1-2/sdc@13/IOBlockStorageDriver/sdc");
  ASSERT_NE(volume, nullptr);
  EXPECT_EQ(volume->blockCount(), 7929856u);
  EXPECT_EQ(volumesOf(*card), Ids{"IOService:/1-2/sdc@13/IOBlockStorageDriver/sdc"});
}

TEST_F(RegistryDeviceDiscoveryTest, LookAlikeNamesStayApart) {
  // loop1 carries a partition table, loop10 does not: loop10 is neither a
  // partition of loop1 nor does its volume lie on loop1.
  for (const auto& [name, minor, partitioned] :
       std::vector<std::tuple<std::string, unsigned, bool>>{{"loop1", 1, true}, {"loop10", 10, false}}) {
    TestKit::FakeSysfs::Disk loop;
    loop.name = name;
    loop.path = "/devices/virtual/block/" + name;
    loop.major = 7;
    loop.minor = minor;
    loop.sizeSectors = 4096;
    if (partitioned) loop.partitions = {{1, 300, 2048, 2048, false}};
    FSysfs.addDisk(loop);
  }
  ASSERT_EQ(FManager->rescanDevices(), ErrorCodes::resOK);
  const Devices::PhysicalDevice* loop1 = FManager->findPhysicalDevice("IOService:/loop1");
  ASSERT_NE(loop1, nullptr);
  EXPECT_EQ(volumesOf(*loop1), Ids{"IOService:/loop1/IOBlockStorageDriver/loop1/loop1p1"});
  const Devices::LogicalDevice* loop10 = FManager->findLogicalDevice("IOService:/loop10/IOBlockStorageDriver/loop10");
  ASSERT_NE(loop10, nullptr);
  ASSERT_EQ(loop10->physicalDeviceCount(), 1u);
  EXPECT_STREQ(loop10->physicalDeviceId(0), "IOService:/loop10");
}

}  // namespace

}  // namespace RegistryDeviceDiscoveryTestFile
