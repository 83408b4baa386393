#include "OSX/src/MacMounts.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestKit/FakeSysfs.h"
#include "TestKit/LogCapture.h"
#include "TestKit/TempDir.h"

namespace MacMountsTestFile {

namespace {

using Devices::OSX::MacMountPoint;
using Devices::OSX::MacMounts;
using Devices::OSX::MountRecord;

TEST(MacMountPointTest, FillsTheEntryAsTheSystemsFixedFieldsWould) {
  struct Case {
    const char* FName;
    std::uint32_t FBlockSize, FIoSize;
    std::uint64_t FFree, FAvailable;
    std::uint32_t FOptimal;
    std::uint64_t FReserved;
  };
  const Case cases[] = {
      {"IoSizeBelowBlockSize", 4096, 512, 10, 10, 32, 0},
      {"BlockSizeZero", 0, 4096, 10, 4, 32, 6},
      {"IoSize256Blocks", 4096, 4096 * 256, 100, 95, 256, 5},
      {"IoSizeTwoAndAHalf", 4096, 10240, 5, 9, 2, 0},
      {"EqualSizes", 4096, 4096, 7, 7, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FName);
    MountRecord record;
    record.blockSize = c.FBlockSize;
    record.ioSize = c.FIoSize;
    record.freeBlocks = c.FFree;
    record.availableBlocks = c.FAvailable;
    record.totalBlocks = 1000;
    MacMountPoint mount;
    mount.setFromRecord(record);
    EXPECT_EQ(mount.optimalBlocks(), c.FOptimal);
    EXPECT_EQ(mount.freeReservedBlocks(), c.FReserved);
    EXPECT_EQ(mount.freeBlocks(), c.FAvailable);
    EXPECT_EQ(mount.totalBlocks(), 1000u);
  }
  MountRecord record;
  record.deviceName = "/dev/" + std::string(1100, 'x');
  record.mountPoint = "/media/CARD";
  record.fileSystem = "fuse.gvfsd-fuse";  // 15 characters
  MacMountPoint mount;
  mount.setFromRecord(record);
  EXPECT_EQ(mount.deviceName().size(), 1023u);
  EXPECT_EQ(mount.fileSystem(), "fuse.gvfsd-fus");
  record.deviceName = "/dev/sdb1";
  record.fileSystem = "vfat";
  mount.setFromRecord(record);
  EXPECT_EQ(mount.identifier(), "/dev/sdb1|/media/CARD");
  std::ostringstream text;
  text << mount;
  EXPECT_EQ(text.str(), "/dev/sdb1 on /media/CARD fs vfat");
}

class MacMountsTest : public ::testing::Test {
 protected:
  void SetUp() override { TestKit::buildTypicalMachine(FSysfs); }

  MacMounts mountsReading(const std::string& text) {
    write(text);
    Platform::MountInfoSource source;
    source.mountInfoPath = FDir.file("mountinfo");
    source.sysDevBlockRoot = FSysfs.root() + "/dev/block";
    source.querySizes = false;
    return MacMounts(source);
  }
  void write(const std::string& text) {
    FDir.writeFile("mountinfo", std::vector<std::uint8_t>(text.begin(), text.end()));
  }
  static std::vector<std::string> identifiers(const MacMounts& mounts) {
    std::vector<std::string> result;
    for (std::size_t i = 0; i < mounts.size(); ++i) result.push_back(mounts.mount(i).identifier());
    return result;
  }

  TestKit::TempDir FDir;
  TestKit::FakeSysfs FSysfs{FDir.file("sys")};
};

// Captured from a laptop: root through /dev/root, a card partition mounted by
// its by-uuid link and bound to a second folder, an LVM volume, kernel file
// systems.
const char* const kLaptop =
    "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
    "28 1 8:2 / / rw,relatime shared:1 - ext4 /dev/root rw\n"
    "29 28 253:0 / /home rw,relatime - ext4 /dev/mapper/vg-home rw\n"
    "31 28 8:17 / /media/ann/CARD rw,nosuid,nodev - vfat /dev/disk/by-uuid/1A2B-3C4D rw\n"
    "32 28 8:17 /DCIM /mnt/photos rw - vfat /dev/disk/by-uuid/1A2B-3C4D rw\n"
    "33 28 0:48 / /run/user/1000 rw - tmpfs tmpfs rw\n";

TEST_F(MacMountsTest, NamesMountedDevicesByTheirKernelNode) {
  MacMounts mounts = mountsReading(kLaptop);
  ASSERT_TRUE(mounts.refresh());
  EXPECT_EQ(identifiers(mounts), (std::vector<std::string>{"proc|/proc", "/dev/sda2|/",
                                                           "/dev/mapper/vg-home|/home", "/dev/sdb1|/media/ann/CARD",
                                                           "/dev/sdb1|/mnt/photos", "tmpfs|/run/user/1000"}))
      << "/dev/root and the by-uuid link name their partitions; a device the sysfs tree does not know stays as listed";
  std::set<int> indices{99};
  mounts.findAllByDeviceName("/dev/sdb1", indices);
  EXPECT_EQ(indices, (std::set<int>{3, 4}));
  EXPECT_EQ(mounts.findByDeviceName("/dev/sdb1"), 3);
  EXPECT_EQ(mounts.findByMountPoint("/mnt/photos"), 4);
  mounts.findAllByMountPoint("/", indices);
  EXPECT_EQ(indices, (std::set<int>{1}));
  EXPECT_EQ(mounts.findByDeviceName("/dev/sdb"), -1) << "whole texts only";
  EXPECT_EQ(mounts.findByIdentifier("/dev/sda2|/"), 1);
  EXPECT_EQ(mounts.mount(1).deviceMajor(), 8u);
  EXPECT_EQ(mounts.mount(1).deviceMinor(), 2u);
  EXPECT_THROW(mounts.mount(6), std::out_of_range);
}

TEST_F(MacMountsTest, KeepsSurvivorsInPlaceAppendsNewOnesAndDropsVanishedOnes) {
  MacMounts mounts = mountsReading(kLaptop);
  ASSERT_TRUE(mounts.refresh());
  // The card is unmounted from its first folder; a stick appears.
  write("22 28 0:21 / /proc rw - proc proc rw\n"
        "40 28 8:33 / /media/ann/STICK rw - exfat /dev/sdc1 rw\n"
        "28 1 8:2 / / rw - ext4 /dev/root rw\n"
        "29 28 253:0 / /home rw - ext4 /dev/mapper/vg-home rw\n"
        "32 28 8:17 /DCIM /mnt/photos rw - vfat /dev/sdb1 rw\n"
        "33 28 0:48 / /run/user/1000 rw - tmpfs tmpfs rw\n");
  TestKit::LogCapture capture;
  ASSERT_TRUE(mounts.refresh());
  EXPECT_EQ(identifiers(mounts),
            (std::vector<std::string>{"proc|/proc", "/dev/sda2|/", "/dev/mapper/vg-home|/home", "/dev/sdb1|/mnt/photos",
                                      "tmpfs|/run/user/1000", "/dev/sdc1|/media/ann/STICK"}));
  std::vector<std::string> changes;
  for (const std::string& message : capture.messages())
    if (message.find("Updated ") == std::string::npos) changes.push_back(message);
  EXPECT_EQ(changes, (std::vector<std::string>{"this=[Global:]: Added '/dev/sdc1 on /media/ann/STICK fs exfat'",
                                               "this=[Global:]: Deleted '/dev/sdb1 on /media/ann/CARD fs vfat'"}));
  EXPECT_EQ(capture.messages().size(), 2u + 5u) << "every entry still mounted is updated";
}

TEST_F(MacMountsTest, AFailedReadKeepsTheTable) {
  MacMounts mounts = mountsReading(kLaptop);
  ASSERT_TRUE(mounts.refresh());
  const auto before = identifiers(mounts);
  TestKit::LogCapture capture;
  write("");
  EXPECT_FALSE(mounts.refresh());
  std::remove(FDir.file("mountinfo").c_str());
  EXPECT_FALSE(mounts.refresh());
  EXPECT_EQ(identifiers(mounts), before);
  const auto lines = capture.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[1].find("(error)"), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find(": getfsstat failed: 2 No such file or directory"), std::string::npos) << lines[1];
}

}  // namespace

}  // namespace MacMountsTestFile
