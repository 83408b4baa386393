#include "linux/SourceBacking.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "TestKit/FakeSysfs.h"
#include "TestKit/TempDir.h"

namespace SourceBackingTestFile {

namespace {

using TestKit::FakeSysfs;

// A machine (buildTypicalMachine: sda with two partitions, the card reader's
// sdb with one, loop0 and loop1) in a fixture sysfs, a mount table of our
// own, and two image files made here: card.img, the one scanned, and
// other.img. Loop devices are added per case.
class SourceBackingTest : public ::testing::Test {
 protected:
  SourceBackingTest() : FSysfs(FDir.file("sys")) {
    TestKit::buildTypicalMachine(FSysfs);
    FCard = FDir.writeFile("card.img", std::vector<std::uint8_t>(65536, 0x5A));
    FOther = FDir.writeFile("other.img", std::vector<std::uint8_t>(65536, 0xA5));
    FRoots.sysRoot = FSysfs.root();
    FRoots.mountInfoPath = FDir.file("mountinfo");
    FRoots.devRoot.clear();  // no real loop device is asked
    mountTable("");
  }

  void mountTable(const std::string& text) const { std::ofstream(FRoots.mountInfoPath) << text; }

  // A loop device over `backing` (a file's path or a "/dev/" node), with
  // partitions when given.
  void addLoop(const std::string& name, unsigned minor, const std::string& backing, std::uint64_t offset = 0,
               std::uint64_t sizeLimit = 0, std::vector<FakeSysfs::Partition> partitions = {}) {
    FakeSysfs::Disk loop;
    loop.name = name;
    loop.path = "/devices/virtual/block/" + name;
    loop.major = 7;
    loop.minor = minor;
    loop.sizeSectors = 128;
    loop.diskAttributes = {{"loop/backing_file", backing},
                           {"loop/offset", std::to_string(offset)},
                           {"loop/sizelimit", std::to_string(sizeLimit)}};
    loop.partitions = std::move(partitions);
    FSysfs.addDisk(loop);
  }

  struct stat statusOf(const std::string& path) const {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info;
  }
  static struct stat blockDevice(unsigned major, unsigned minor) {
    struct stat info {};
    info.st_mode = S_IFBLK | 0660;
    info.st_rdev = makedev(major, minor);
    return info;
  }

  TestKit::TempDir FDir;
  FakeSysfs FSysfs;
  std::string FCard;
  std::string FOther;
  Platform::BackingRoots FRoots;
};

// The image file scanned: loop devices over it (by any name of the file:
// a hard link is one source), their partitions, and nothing else.
TEST_F(SourceBackingTest, LoopDevicesOverTheImageFileAndTheirPartitionsBackIt) {
  ASSERT_EQ(::link(FCard.c_str(), FDir.file("same-card.img").c_str()), 0);
  ASSERT_EQ(::symlink(FCard.c_str(), FDir.file("card-link.img").c_str()), 0);
  addLoop("loop2", 2, FCard, 0, 0, {{1, 3, 2048, 64}});
  addLoop("loop3", 4, FDir.file("same-card.img"));
  addLoop("loop4", 5, FDir.file("card-link.img"), 1048576);
  addLoop("loop5", 6, FOther);
  const Platform::SourceBacking backing(statusOf(FCard), FRoots);
  struct Case {
    unsigned FMajor, FMinor;
    bool FBacks;
  };
  for (const Case& c : {Case{7, 2, true}, Case{7, 3, true}, Case{7, 4, true}, Case{7, 5, true}, Case{7, 6, false},
                        Case{7, 0, false}, Case{8, 1, false}, Case{8, 16, false}})
    EXPECT_EQ(backing.backsFileSystem(makedev(c.FMajor, c.FMinor)), c.FBacks) << c.FMajor << ":" << c.FMinor;
  // The image itself, by any name, is the source; a new file beside it is not.
  EXPECT_TRUE(backing.check(FDir.file("same-card.img")).FIsSource);
  EXPECT_TRUE(backing.check(FDir.file("card-link.img")).FIsSource);
  EXPECT_FALSE(backing.check(FDir.file("report.xml")).FOnSource);
  EXPECT_FALSE(backing.check(FOther).FOnSource);
}

// A scanned disk or partition: its partitions, loop devices over it or over
// an overlapping range of its disk, and volumes built on them (slaves).
TEST_F(SourceBackingTest, ABlockDeviceIsBackedByItsPartitionsAndLoopsOverItsRange) {
  // sdb1 lies at sectors 8192.. of sdb.
  addLoop("loop2", 2, "/dev/sdb", 8192 * 512);         // the partition's start: on it
  addLoop("loop3", 3, "/dev/sdb", 0, 1 << 20);         // the first MiB only: before it
  addLoop("loop4", 4, "/dev/sdb1", 0, 0, {{1, 5, 8, 64}});
  addLoop("loop5", 6, "/dev/sda2");
  FakeSysfs::Disk dm;
  dm.name = "dm-0";
  dm.path = "/devices/virtual/block/dm-0";
  dm.major = 253;
  dm.minor = 0;
  dm.sizeSectors = 64;
  FSysfs.addDisk(dm);
  FSysfs.addSlave("dm-0", "loop4p1");

  const Platform::SourceBacking partition(blockDevice(8, 17), FRoots);
  struct Case {
    unsigned FMajor, FMinor;
    bool FBacks;
  };
  for (const Case& c : {Case{8, 17, true}, Case{7, 2, true}, Case{7, 3, false}, Case{7, 4, true}, Case{7, 5, true},
                        Case{253, 0, true}, Case{7, 6, false}, Case{8, 1, false}, Case{8, 32, false},
                        // A file system over the whole disk covers the partition.
                        Case{8, 16, true}})
    EXPECT_EQ(partition.backsFileSystem(makedev(c.FMajor, c.FMinor)), c.FBacks) << c.FMajor << ":" << c.FMinor;

  const Platform::SourceBacking disk(blockDevice(8, 16), FRoots);
  for (const Case& c : {Case{8, 16, true}, Case{8, 17, true}, Case{7, 2, true}, Case{7, 3, true}, Case{7, 4, true},
                        Case{253, 0, true}, Case{8, 2, false}, Case{7, 6, false}})
    EXPECT_EQ(disk.backsFileSystem(makedev(c.FMajor, c.FMinor)), c.FBacks) << c.FMajor << ":" << c.FMinor;
}

// A loop device scanned, and another over the same file: one source.
TEST_F(SourceBackingTest, TwoLoopDevicesOverOneFileAreOneSource) {
  addLoop("loop2", 2, FCard);
  addLoop("loop3", 3, FDir.file("./card.img"), 4096);
  addLoop("loop4", 4, FOther);
  const Platform::SourceBacking backing(blockDevice(7, 2), FRoots);
  EXPECT_TRUE(backing.backsFileSystem(makedev(7, 3)));
  EXPECT_FALSE(backing.backsFileSystem(makedev(7, 4)));
  // And writing into the image file itself writes onto the loop device.
  EXPECT_TRUE(backing.check(FCard).FIsSource);
}

// File systems without a block device number of their own (btrfs, FUSE,
// overlay) are judged by what the mount table says they come from.
TEST_F(SourceBackingTest, MountsWithoutADeviceNumberFollowTheMountTable) {
  addLoop("loop2", 2, FCard, 0, 0, {{1, 3, 2048, 64}});
  const std::string upper = FDir.file("upper");
  ASSERT_EQ(::mkdir(upper.c_str(), 0700), 0);
  mountTable("40 1 0:50 / /mnt/btrfs rw - btrfs /dev/loop2p1 rw\n"
             "41 1 0:51 / /mnt/fuse rw - fuse.fusefat " + FCard + " rw\n"
             "42 1 0:52 / /mnt/other rw - btrfs /dev/sda1 rw\n"
             "43 1 0:53 / /mnt/over rw - overlay overlay rw,lowerdir=/x,upperdir=" + upper + ",workdir=/y\n");
  const Platform::SourceBacking backing(statusOf(FCard), FRoots);
  EXPECT_TRUE(backing.backsFileSystem(makedev(0, 50)));
  EXPECT_TRUE(backing.backsFileSystem(makedev(0, 51)));
  EXPECT_FALSE(backing.backsFileSystem(makedev(0, 52)));
  EXPECT_FALSE(backing.backsFileSystem(makedev(0, 99)));
  // The overlay writes into the test folder's own file system: not backed.
  EXPECT_FALSE(backing.backsFileSystem(makedev(0, 53)));
}

// A folder on a file system that lies on the image: the test folder's own
// file system posing, in the fixture, as a volume built on a loop device over
// the image (by its device number, or through the mount table when it has
// none). A folder still to be made is judged by the folder it would be made
// in; a second image in that folder, looped, backs it too.
TEST_F(SourceBackingTest, AFolderOnAFileSystemOverTheImageIsOnTheSource) {
  addLoop("loop2", 2, FCard);
  const struct stat folder = statusOf(FDir.path());
  FakeSysfs::Disk volume;
  volume.name = "vx5vol";
  volume.path = "/devices/virtual/block/vx5vol";
  volume.major = major(folder.st_dev) != 0 ? major(folder.st_dev) : 252;
  volume.minor = major(folder.st_dev) != 0 ? minor(folder.st_dev) : 77;
  volume.sizeSectors = 128;
  FSysfs.addDisk(volume);
  FSysfs.addSlave("vx5vol", "loop2");
  if (major(folder.st_dev) == 0)
    mountTable("40 1 0:" + std::to_string(minor(folder.st_dev)) + " / / rw - btrfs /dev/vx5vol rw\n");
  const std::string inner = FDir.writeFile("inner.img", std::vector<std::uint8_t>(4096, 1));
  addLoop("loop3", 3, inner);
  const Platform::SourceBacking backing(statusOf(FCard), FRoots);
  const Platform::SourceBacking::Verdict out = backing.check(FDir.file("new/out"));
  EXPECT_TRUE(out.FOnSource);
  EXPECT_FALSE(out.FIsSource);
  EXPECT_EQ(out.FThrough, "/dev/loop2");
  EXPECT_TRUE(backing.backsFileSystem(makedev(7, 3))) << "a loop over a file on the image";
  // Without the volume, the same folder is free.
  FSysfs.removeDisk("vx5vol");
  mountTable("");
  EXPECT_FALSE(Platform::SourceBacking(statusOf(FCard), FRoots).check(FDir.file("new/out")).FOnSource);
}

}  // namespace

}  // namespace SourceBackingTestFile
