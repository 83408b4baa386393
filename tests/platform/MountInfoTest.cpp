#include "linux/MountInfo.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "TestKit/TempDir.h"

namespace MountInfoTestFile {

namespace {

using Platform::MountInfoEntry;

// Captured from a desktop with a USB stick (NTFS through FUSE), an sshfs mount,
// an NFS share, an automount point and a bind mount of a folder whose name has
// a blank, plus lines a damaged or future kernel might write.
const char* const capturedMountInfo =
    "22 1 0:21 / /proc rw,nosuid,nodev,noexec,relatime shared:5 - proc proc rw\n"
    "28 1 8:1 / / rw,relatime shared:1 - ext4 /dev/root rw,errors=remount-ro\n"
    "29 28 253:0 / /home rw,relatime shared:2 master:7 - ext4 /dev/mapper/vg-home rw\n"
    "30 29 253:0 /ann/My\\040Photos /mnt/my\\040photos ro,relatime shared:2 - ext4 /dev/mapper/vg-home rw\n"
    "31 28 8:17 / /media/ann/USB\\011STICK rw,nosuid,nodev - fuseblk /dev/sdb1 rw,user_id=0\n"
    "32 28 0:45 / /home/ann/remote rw - fuse.sshfs ann@host:/srv rw,user_id=1000\n"
    "33 28 0:46 / /net/share rw - nfs4 server:/export\\134x rw,vers=4.2\n"
    "34 28 0:47 / /misc rw - autofs /etc/auto.misc rw,fd=5\n"
    "35 28 0:48 / /run/user/1000 rw - tmpfs  rw,size=1024k\n"
    "garbage line\n"
    "36 28 x:1 / /bad rw - ext4 /dev/sdz1 rw\n"
    "37 28 8:2 / /no-separator rw shared:9 ext4 /dev/sda2 rw\n"
    "38 28 8:3 / /odd\\04escape\\999 rw - vfat /dev/sda3\n";

TEST(MountInfoParseTest, DecodesFieldsOfEveryKindOfMount) {
  const auto entries = Platform::parseMountInfo(capturedMountInfo);
  ASSERT_EQ(entries.size(), 10u);
  struct Expected {
    int FId;
    int FParent;
    unsigned FMajor;
    unsigned FMinor;
    const char* FRoot;
    const char* FMountPoint;
    const char* FType;
    const char* FSource;
    bool FReadOnly;
  };
  const Expected expected[] = {
      {22, 1, 0, 21, "/", "/proc", "proc", "proc", false},
      {28, 1, 8, 1, "/", "/", "ext4", "/dev/root", false},
      {29, 28, 253, 0, "/", "/home", "ext4", "/dev/mapper/vg-home", false},
      {30, 29, 253, 0, "/ann/My Photos", "/mnt/my photos", "ext4", "/dev/mapper/vg-home", true},
      {31, 28, 8, 17, "/", "/media/ann/USB\tSTICK", "fuseblk", "/dev/sdb1", false},
      {32, 28, 0, 45, "/", "/home/ann/remote", "fuse.sshfs", "ann@host:/srv", false},
      {33, 28, 0, 46, "/", "/net/share", "nfs4", "server:/export\\x", false},
      {34, 28, 0, 47, "/", "/misc", "autofs", "/etc/auto.misc", false},
      {35, 28, 0, 48, "/", "/run/user/1000", "tmpfs", "", false},
      {38, 28, 8, 3, "/", "/odd\\04escape\\999", "vfat", "/dev/sda3", false},
  };
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const MountInfoEntry& e = entries[i];
    const Expected& x = expected[i];
    SCOPED_TRACE(x.FMountPoint);
    EXPECT_EQ(e.mountId, x.FId);
    EXPECT_EQ(e.parentId, x.FParent);
    EXPECT_EQ(e.major, x.FMajor);
    EXPECT_EQ(e.minor, x.FMinor);
    EXPECT_EQ(e.root, x.FRoot);
    EXPECT_EQ(e.mountPoint, x.FMountPoint);
    EXPECT_EQ(e.fsType, x.FType);
    EXPECT_EQ(e.source, x.FSource);
    EXPECT_EQ(e.deviceName, x.FSource) << "parsing alone resolves nothing";
    EXPECT_EQ(e.readOnly, x.FReadOnly);
    EXPECT_FALSE(e.hasSizes);
  }
  EXPECT_EQ(entries[1].mountOptions, "rw,relatime");
  EXPECT_EQ(entries[1].superOptions, "rw,errors=remount-ro");
  EXPECT_EQ(entries[9].superOptions, "") << "a line without super options still parses";
}

TEST(MountInfoParseTest, DecodesOctalEscapes) {
  const std::pair<std::string, std::string> cases[] = {
      {"a\\040b", "a b"},     {"\\134\\011\\012", "\\\t\n"}, {"\\303\\251t\\303\\251", "\xC3\xA9t\xC3\xA9"},
      {"end\\04", "end\\04"}, {"\\400", "\\400"},             {"\\", "\\"},
      {"\\08x", "\\08x"}};
  for (const auto& [input, expected] : cases) EXPECT_EQ(Platform::decodeMountInfoText(input), expected) << input;
}

// A fake /sys/dev/block: the root and home devices named through uevent, the
// USB stick only through the link sysfs makes.
class MountInfoReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::mkdir(FDir.file("dev").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(FDir.file("dev/8:1").c_str(), 0700), 0);
    FDir.writeFile("dev/8:1/uevent", bytes("MAJOR=8\nMINOR=1\nDEVNAME=sda1\nDEVTYPE=partition\n"));
    ASSERT_EQ(::mkdir(FDir.file("dev/253:0").c_str(), 0700), 0);
    FDir.writeFile("dev/253:0/uevent", bytes("MAJOR=253\nMINOR=0\nDEVNAME=dm-0\n"));
    ASSERT_EQ(::symlink("../../devices/pci0000:00/usb1/1-1/block/sdb/sdb1", FDir.file("dev/8:17").c_str()), 0);
    ASSERT_EQ(::mkdir(FDir.file("dev/8:3").c_str(), 0700), 0);
    FDir.writeFile("dev/8:3/uevent", bytes("DEVNAME=../../etc/passwd\n"));
    FDir.writeFile("mountinfo", bytes(capturedMountInfo));
    FSource.mountInfoPath = FDir.file("mountinfo");
    FSource.sysDevBlockRoot = FDir.file("dev");
    FSource.querySizes = false;
  }
  static std::vector<std::uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

  TestKit::TempDir FDir;
  Platform::MountInfoSource FSource;
};

TEST_F(MountInfoReadTest, ResolvesSourcesThroughTheDeviceNumber) {
  std::vector<MountInfoEntry> entries;
  ASSERT_EQ(Platform::readMountInfo(entries, FSource), 0);
  ASSERT_EQ(entries.size(), 10u);
  const char* const expected[] = {"proc",          "/dev/sda1", "/dev/dm-0",     "/dev/dm-0",      "/dev/sdb1",
                                  "ann@host:/srv", "server:/export\\x", "/etc/auto.misc", "", "/dev/sda3"};
  for (std::size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i].deviceName, expected[i]) << i;
}

TEST_F(MountInfoReadTest, SizesAreAskedOnlyOfLocalFileSystems) {
  // Point a local and a FUSE mount at a real directory; only the local one is asked.
  const std::string text = "40 1 8:1 / " + FDir.path() + " rw - ext4 /dev/sda1 rw\n" + "41 1 0:50 / " +
                           FDir.path() + " rw - fuse.sshfs a@b:/ rw\n" + "42 1 8:1 / " + FDir.file("gone") +
                           " rw - ext4 /dev/sda1 rw\n";
  FDir.writeFile("mountinfo", bytes(text));
  FSource.querySizes = true;
  std::vector<MountInfoEntry> entries;
  ASSERT_EQ(Platform::readMountInfo(entries, FSource), 0);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_TRUE(entries[0].hasSizes);
  EXPECT_GT(entries[0].totalBytes, 0u);
  EXPECT_LE(entries[0].availableBytes, entries[0].totalBytes);
  EXPECT_GT(entries[0].blockSize, 0u);
  EXPECT_FALSE(entries[1].hasSizes);
  EXPECT_FALSE(entries[2].hasSizes) << "a mount point that no longer exists";
}

TEST_F(MountInfoReadTest, UnreadableFileKeepsTheOldEntries) {
  std::vector<MountInfoEntry> entries(1);
  entries[0].mountPoint = "/old";
  FSource.mountInfoPath = FDir.file("missing");
  EXPECT_EQ(Platform::readMountInfo(entries, FSource), ENOENT);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].mountPoint, "/old");
}

TEST(MountInfoTypeTest, RemoteAndUserSpaceTypes) {
  for (const char* type : {"nfs", "nfs4", "cifs", "smb3", "fuse", "fuseblk", "fuse.sshfs", "autofs", "9p"})
    EXPECT_TRUE(Platform::isRemoteOrUserSpaceFileSystem(type)) << type;
  for (const char* type : {"ext4", "vfat", "exfat", "ntfs3", "btrfs", "tmpfs", "fusectl2", "nfsd"})
    EXPECT_FALSE(Platform::isRemoteOrUserSpaceFileSystem(type)) << type;
}

TEST(MountInfoSystemTest, ReadsThisProcessTable) {
  std::vector<MountInfoEntry> entries;
  Platform::MountInfoSource source;
  source.querySizes = false;
  ASSERT_EQ(Platform::readMountInfo(entries, source), 0);
  EXPECT_FALSE(entries.empty());
}

}  // namespace

}  // namespace MountInfoTestFile
