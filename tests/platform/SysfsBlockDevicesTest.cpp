#include "linux/SysfsBlockDevices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TestKit/FakeSysfs.h"
#include "TestKit/TempDir.h"
#include "linux/PartitionNaming.h"

namespace SysfsBlockDevicesTestFile {

namespace {

using Platform::BlockDiskInfo;

const BlockDiskInfo* findDisk(const std::vector<BlockDiskInfo>& disks, const std::string& name) {
  const auto it = std::find_if(disks.begin(), disks.end(), [&](const auto& d) { return d.kernelName == name; });
  return it == disks.end() ? nullptr : &*it;
}

class SysfsBlockDevicesTest : public ::testing::Test {
 protected:
  TestKit::TempDir FDir;
  TestKit::FakeSysfs FSysfs{FDir.file("sys")};
};

TEST_F(SysfsBlockDevicesTest, ListsDisksWithMediaAndLeavesOutTheRest) {
  TestKit::buildTypicalMachine(FSysfs);
  const auto disks = Platform::readBlockDisks(FSysfs.root());
  std::vector<std::string> names;
  for (const auto& disk : disks) names.push_back(disk.kernelName);
  // Not listed: the empty reader slot sdd, the unused loop1 (both size 0),
  // zram0 and ram0 (memory, not storage).
  EXPECT_EQ(names, (std::vector<std::string>{"loop0", "nvme0n1", "sda", "sdb", "sdc", "sr0"}));
}

TEST_F(SysfsBlockDevicesTest, DescribesEachKindOfDisk) {
  TestKit::buildTypicalMachine(FSysfs);
  const auto disks = Platform::readBlockDisks(FSysfs.root());
  struct Expected {
    const char* FName;
    const char* FInterconnect;
    unsigned FMajor, FMinor;
    std::uint64_t FSize;
    std::uint32_t FBlockSize;
    bool FRemovable, FOptical, FReadOnly;
    const char* FVendor;
    const char* FModel;
    const char* FRevision;
    const char* FSerial;
    std::uint16_t FUsbVendor;
  };
  const Expected expected[] = {
      {"sda", "SATA", 8, 0, 976773168ull * 512, 512, false, false, false, "ATA", "Samsung SSD 860", "4B6Q", "", 0},
      // The reader's slots: removable, USB, serial from the USB device.
      {"sdb", "USB", 8, 16, 31116288ull * 512, 512, true, false, false, "Generic-", "SD/MMC", "1.00",
       "20060413092100000", 0x0bda},
      {"sdc", "USB", 8, 32, 3962880ull * 512, 512, true, false, false, "Generic-", "MS/MS-Pro", "1.00",
       "20060413092100000", 0x0bda},
      {"nvme0n1", "PCI-Express", 259, 0, 1000215216ull * 512, 512, false, false, false, "",
       "WDC PC SN730 SDBQNTY-512G", "11170101", "2012ABCD", 0},
      {"sr0", "ATAPI", 11, 0, 706936ull * 512, 2048, true, true, true, "HL-DT-ST", "DVDRAM GH24NSD1", "LG00", "", 0},
      // No model in sysfs: the kernel name stands in.
      {"loop0", "Virtual Interface", 7, 0, 204800ull * 512, 512, false, false, true, "", "loop0", "", "", 0},
  };
  for (const Expected& x : expected) {
    SCOPED_TRACE(x.FName);
    const BlockDiskInfo* disk = findDisk(disks, x.FName);
    ASSERT_NE(disk, nullptr);
    EXPECT_EQ(disk->nodeName, x.FName);
    EXPECT_EQ(disk->interconnect, x.FInterconnect);
    EXPECT_EQ(disk->major, x.FMajor);
    EXPECT_EQ(disk->minor, x.FMinor);
    EXPECT_EQ(disk->sizeBytes, x.FSize);
    EXPECT_EQ(disk->logicalBlockSize, x.FBlockSize);
    EXPECT_EQ(disk->removable, x.FRemovable);
    EXPECT_EQ(disk->optical, x.FOptical);
    EXPECT_EQ(disk->readOnly, x.FReadOnly);
    EXPECT_EQ(disk->vendor, x.FVendor);
    EXPECT_EQ(disk->model, x.FModel);
    EXPECT_EQ(disk->revision, x.FRevision);
    EXPECT_EQ(disk->serial, x.FSerial);
    EXPECT_EQ(disk->usb ? disk->usb->vendorId : 0, x.FUsbVendor);
  }
  const BlockDiskInfo* card = findDisk(disks, "sdb");
  ASSERT_TRUE(card && card->usb);
  EXPECT_EQ(card->usb->name, "1-2");
  EXPECT_EQ(card->usb->productId, 0x0158);
  EXPECT_EQ(card->devicePath, "/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/host6/target6:0:0/6:0:0:0/block/sdb");
}

TEST_F(SysfsBlockDevicesTest, ReadsPartitionsInNumberOrder) {
  TestKit::buildTypicalMachine(FSysfs);
  const auto disks = Platform::readBlockDisks(FSysfs.root());
  const BlockDiskInfo* nvme = findDisk(disks, "nvme0n1");
  ASSERT_NE(nvme, nullptr);
  ASSERT_EQ(nvme->partitions.size(), 2u);
  EXPECT_EQ(nvme->partitions[0].kernelName, "nvme0n1p1");
  EXPECT_EQ(nvme->partitions[0].startBytes, 2048u * 512);
  EXPECT_EQ(nvme->partitions[0].sizeBytes, 532480u * 512);
  EXPECT_EQ(nvme->partitions[1].kernelName, "nvme0n1p2");
  EXPECT_EQ(nvme->partitions[1].minor, 2u);
  EXPECT_TRUE(findDisk(disks, "sdc")->partitions.empty());
}

TEST_F(SysfsBlockDevicesTest, SkipsDamagedAttributesWithoutFailing) {
  TestKit::FakeSysfs::Disk disk;
  disk.name = "sdx";
  disk.devicePath = "/devices/platform/host9/target9:0:0/9:0:0:0";
  disk.path = disk.devicePath + "/block/sdx";
  disk.sizeSectors = 2048;
  disk.partitions = {{1, 1, 0, 0, false}, {2, 2, 0, 1024, false}};
  FSysfs.addDisk(disk);
  FSysfs.writeFile(disk.path + "/queue/logical_block_size", "zero\n");
  FSysfs.writeFile(disk.path + "/sdx2/start", "-5\n");
  // A disk whose size is not a number, and one that would overflow 64 bits.
  TestKit::FakeSysfs::Disk bad = disk;
  bad.name = "sdy";
  bad.path = disk.devicePath + "/block/sdy";
  bad.partitions.clear();
  FSysfs.addDisk(bad);
  FSysfs.writeFile(bad.path + "/size", "lots\n");
  TestKit::FakeSysfs::Disk huge = bad;
  huge.name = "sdz";
  huge.path = disk.devicePath + "/block/sdz";
  FSysfs.addDisk(huge);
  FSysfs.writeFile(huge.path + "/size", "36028797018963968\n");

  const auto disks = Platform::readBlockDisks(FSysfs.root());
  ASSERT_EQ(disks.size(), 1u);
  EXPECT_EQ(disks[0].kernelName, "sdx");
  EXPECT_EQ(disks[0].logicalBlockSize, 512u) << "an unreadable block size falls back to 512";
  EXPECT_EQ(disks[0].interconnect, "SCSI");
  ASSERT_EQ(disks[0].partitions.size(), 1u) << "a partition of size 0 is no volume";
  EXPECT_EQ(disks[0].partitions[0].number, 2u);
  EXPECT_EQ(disks[0].partitions[0].startBytes, 0u);
}

TEST(SysfsBlockDevicesRootTest, MissingRootListsNothing) {
  EXPECT_TRUE(Platform::readBlockDisks("/nonexistent/sys").empty());
}

TEST(InterconnectTest, JudgesTheBusFromThePath) {
  struct Case {
    const char* FName;
    const char* FPath;
    bool FUsb;
    const char* FExpected;
  };
  const Case cases[] = {
      {"sdb", "/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/host6/target6:0:0/6:0:0:0/block/sdb", false, "USB"},
      {"sr1", "/devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host7/target7:0:0/7:0:0:0/block/sr1", true, "USB"},
      {"nvme0n1", "/devices/pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0/nvme0n1", false, "PCI-Express"},
      {"sr0", "/devices/pci0000:00/0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0/block/sr0", false, "ATAPI"},
      {"sda", "/devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda", false, "SATA"},
      {"mmcblk0", "/devices/pci0000:00/0000:00:1e.6/mmc_host/mmc0/mmc0:aaaa/block/mmcblk0", false, "Secure Digital"},
      {"vda", "/devices/pci0000:00/0000:00:02.0/virtio1/block/vda", false, "Virtio"},
      {"loop0", "/devices/virtual/block/loop0", false, "Virtual Interface"},
      {"dm-0", "/devices/virtual/block/dm-0", false, "Device Mapper"},
      {"sdk", "/devices/pci0000:00/0000:00:10.0/host2/target2:0:0/2:0:0:0/block/sdk", false, "SCSI"},
      // "ata" alone or "usbmon" are no bus numbers; nothing known remains.
      {"xyz0", "/devices/platform/ata/usbmon/xyz0", false, "Unknown"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Platform::interconnectFor(c.FName, c.FPath, c.FUsb), c.FExpected) << c.FPath;
}

TEST(PartitionNamingTest, FollowsTheKernelsRule) {
  EXPECT_EQ(Platform::partitionName("sdb", 1), "sdb1");
  EXPECT_EQ(Platform::partitionName("mmcblk0", 1), "mmcblk0p1");
  EXPECT_EQ(Platform::partitionName("nvme0n1", 12), "nvme0n1p12");
  struct Case {
    const char* FName;
    const char* FDisk;
    bool FExpected;
  };
  const Case cases[] = {
      {"sdb", "sdb", true},           {"sdb1", "sdb", true},           {"sdb15", "sdb", true},
      {"sdba", "sdb", false},         {"sdba1", "sdb", false},         {"sdb01", "sdb", false},
      {"loop1", "loop1", true},       {"loop1p1", "loop1", true},      {"loop10", "loop1", false},
      {"loop1p", "loop1", false},     {"mmcblk0p2", "mmcblk0", true},  {"mmcblk0boot0", "mmcblk0", false},
      {"/dev/sdb1", "/dev/sdb", true}, {"/dev/sdc1", "/dev/sdb", false}, {"sdb1", "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Platform::isDiskOrPartitionOf(c.FName, c.FDisk), c.FExpected) << c.FName << " of " << c.FDisk;
}

TEST(NaturalOrderTest, ComparesNumbersByValue) {
  std::vector<std::string> names{"sr0", "loop10", "sdb", "loop2", "nvme1n1", "nvme0n1", "sda", "loop02", "loop1"};
  std::sort(names.begin(), names.end(), Platform::naturalLess);
  EXPECT_EQ(names, (std::vector<std::string>{"loop1", "loop02", "loop2", "loop10", "nvme0n1", "nvme1n1", "sda",
                                             "sdb", "sr0"}));
}

}  // namespace

}  // namespace SysfsBlockDevicesTestFile
