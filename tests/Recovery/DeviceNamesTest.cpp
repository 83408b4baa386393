// What the device page says of each kind of disk, from a fake sysfs through
// the device layer, the engine and the shipped texts: names without registry
// paths, kinds from bus and device, labels from the file system, and the same
// default list for a user who may read the disks and for one who may not.

#include "Engine/Device.h"
#include "Engine/Korvex.h"
#include "OSX/src/DeviceManagerImpl.h"
#include "OSX/src/MacIORegistrySource.h"
#include "OSX/src/RegistryDeviceDiscovery.h"
#include "Recovery/Support/ShippedOEM.h"
#include "TestKit/FakeSysfs.h"
#include "TestKit/FatImage.h"
#include "TestKit/RunTool.h"
#include "TestKit/TempDir.h"
#include "Translation/TranslationManager.h"
#include "Translation/VariableSet.h"
#include "Recovery/DeviceKind.h"
#include "Recovery/DeviceLists.h"
#include "Recovery/DeviceVariables.h"
#include "linux/MountInfo.h"
#include "linux/SysfsRegistry.h"
#include "linux/VolumeLabels.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "VX5BuildPaths.h"

namespace DeviceNamesTestFile {

namespace {

using TestKit::FakeSysfs;

// Each row of the device list: its two lines, the node's folder written "/dev".
using Rows = std::map<std::string, std::string>;

class DeviceNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::permissions(FDir.path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                                  std::filesystem::perms::group_exec |
                                                  std::filesystem::perms::others_read |
                                                  std::filesystem::perms::others_exec);
    buildMachine();
  }

  void buildMachine() {
    FakeSysfs::Disk vda;
    vda.name = "vda";
    vda.devicePath = "/devices/pci0000:00/0000:00:04.0/virtio1";
    vda.path = vda.devicePath + "/block/vda";
    vda.major = 254;
    vda.sizeSectors = 41943040;
    vda.deviceAttributes = {{"vendor", "0x1af4"}};
    vda.partitions = {{1, 1, 2048, 41940992, false}};
    FSysfs.addDisk(vda);

    FakeSysfs::Disk sda;
    sda.name = "sda";
    sda.devicePath = "/devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0";
    sda.path = sda.devicePath + "/block/sda";
    sda.sizeSectors = 1953525168;
    sda.deviceAttributes = {{"vendor", "ATA     "}, {"model", "WDC WD10EZEX-08W"}, {"rev", "1A01"}};
    FSysfs.addDisk(sda);

    FakeSysfs::Disk nvme;
    nvme.name = "nvme0n1";
    nvme.devicePath = "/devices/pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0";
    nvme.path = nvme.devicePath + "/nvme0n1";
    nvme.major = 259;
    nvme.sizeSectors = 1000215216;
    nvme.deviceAttributes = {{"model", "Samsung SSD 970 EVO Plus 500GB"}, {"firmware_rev", "2B2QEXM7"}};
    FSysfs.addDisk(nvme);

    const std::string reader = "/devices/pci0000:00/0000:00:14.0/usb1/1-2";
    FSysfs.addUsbDevice({reader, "0bda", "0158", "Generic", "USB2.0-CRW", "20120926571200000"});
    FakeSysfs::Disk sdb;
    sdb.name = "sdb";
    sdb.devicePath = reader + "/1-2:1.0/host6/target6:0:0/6:0:0:0";
    sdb.path = sdb.devicePath + "/block/sdb";
    sdb.minor = 16;
    sdb.sizeSectors = 31116288;
    sdb.removable = true;
    sdb.deviceAttributes = {{"vendor", "Generic-"}, {"model", "SD/MMC"}};
    sdb.partitions = {{1, 17, 8192, 31108096, false}};
    FSysfs.addDisk(sdb);

    // A FAT image attached as loop0; no partition table, so its file system
    // is on the whole disk.
    ASSERT_TRUE(FImage.setLabel("VX5EVAL"));
    FakeSysfs::Disk loop0;
    loop0.name = "loop0";
    loop0.path = "/devices/virtual/block/loop0";
    loop0.major = 7;
    loop0.sizeSectors = 80000;
    loop0.diskAttributes = {{"loop/backing_file", "/home/ann/Images/camera-card-2026-05-01.img"}};
    FSysfs.addDisk(loop0);

    // The device nodes: small files standing in for each disk; loop0 holds
    // the FAT image.
    std::filesystem::create_directories(FDir.file("dev"));
    for (const char* node : {"vda", "vda1", "sda", "nvme0n1", "sdb", "sdb1"})
      std::ofstream(FDir.file("dev/") + node) << "not a file system";
    std::filesystem::copy_file(FImage.path(), FDir.file("dev/loop0"));
    std::ofstream(FDir.file("mountinfo")) << "28 1 254:1 / / rw,relatime - ext4 /dev/vda1 rw\n";
  }

  void writeUdevLabel(unsigned major, unsigned minor, const std::string& encoded) {
    std::filesystem::create_directories(FDir.file("udev"));
    std::ofstream(FDir.file("udev/b") + std::to_string(major) + ":" + std::to_string(minor))
        << "S:disk/by-label/" << encoded << "\nE:ID_FS_TYPE=vfat\nE:ID_FS_LABEL_ENC=" << encoded << "\n";
  }

  // The visible device list with its texts, as the process's user sees it.
  Rows listDevices(bool withUdev) {
    Platform::VolumeLabelSources labels{withUdev ? FDir.file("udev") : "", FDir.file("dev")};
    Devices::OSX::MacIORegistry::ScopedRegistrySource scope(
        std::make_shared<Platform::SysfsRegistry>(FSysfs.root(), labels));
    Platform::MountInfoSource source;
    source.mountInfoPath = FDir.file("mountinfo");
    source.sysDevBlockRoot = FSysfs.root() + "/dev/block";
    source.querySizes = false;
    Devices::OSX::DeviceManagerImpl manager(
        std::make_unique<Devices::OSX::RegistryDeviceDiscovery>(source, FDir.file("dev")));
    VX::Korvex engine{&manager};
    if (engine.refreshDevices() != ErrorCodes::resOK) return {{"error", "device refresh failed"}};

    Translation::TranslationManager texts{nullptr};
    if (!texts.startup(std::string(VX5_LNG_DIR), false) || !texts.setLanguage("en")) return {{"error", "no texts"}};
    OEM::Configuration oem;
    if (!VXAppTest::loadShippedOEM(oem)) return {{"error", "no OEM file"}};
    VXApp::DeviceLists lists;
    lists.rebuild(engine, oem, false);
    Rows rows;
    for (int i = 0; i < lists.deviceCount(); ++i) {
      const VX::Device& device = *lists.device(i);
      Translation::VariableSet vars;
      VXApp::fillInDeviceVars(device, vars);
      const std::string kind = device.deviceClass() == VX::dcPhysical ? "PhysicalDeviceLine" : "LogicalDeviceLine";
      std::string line = texts.expand("PageDevice." + kind + "1", vars) + " | " +
                         texts.expand("PageDevice." + kind + "2", vars);
      const std::string folder = FDir.file("dev");
      for (std::size_t at; (at = line.find(folder)) != std::string::npos;) line.replace(at, folder.size(), "/dev");
      const std::string node = device.uniquePath();
      rows[(device.deviceClass() == VX::dcLogical ? "volume " : "") + node.substr(node.rfind('/') + 1)] = line;
    }
    return rows;
  }

  // The same, as a user who may not read the nodes: nobody when the test
  // runs as root (a child process that gives up root), else this user with
  // the nodes' permissions taken away.
  Rows listDevicesAsAnotherUser(bool withUdev) {
    for (const auto& entry : std::filesystem::directory_iterator(FDir.file("dev")))
      std::filesystem::permissions(entry.path(), geteuid() == 0 ? std::filesystem::perms::owner_read |
                                                                      std::filesystem::perms::owner_write
                                                                : std::filesystem::perms::none);
    if (geteuid() != 0) return listDevices(withUdev);
    const std::string out = FDir.file("rows.txt");
    std::ofstream(out).close();
    ::chmod(out.c_str(), 0666);
    const pid_t child = ::fork();
    if (child == 0) {
      constexpr uid_t nobody = 65534;
      if (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0 ||
          ::setresuid(nobody, nobody, nobody) != 0)
        ::_exit(3);
      std::ofstream file(out);
      for (const auto& [node, line] : listDevices(withUdev)) file << node << '\t' << line << '\n';
      file.close();
      ::_exit(file ? 0 : 4);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    Rows rows;
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);) {
      const std::size_t tab = line.find('\t');
      if (tab != std::string::npos) rows[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return rows;
  }

  TestKit::TempDir FDir;
  FakeSysfs FSysfs{FDir.file("sys")};
  TestKit::FatImage FImage{40000, 1};
};

// Every kind of disk, as root: the label of the loop device's volume comes
// from its boot sector.
TEST_F(DeviceNamesTest, NamesEachKindOfDiskByWhatItIsAndNeverByItsRegistryPath) {
  // Disks without a partition table are volumes too.
  const Rows expected{
      {"vda", "vda (/dev/vda) | 20.0 GB hard disk"},
      {"sda", "ATA WDC WD10EZEX-08W (/dev/sda) | 931.5 GB hard disk, SATA"},
      {"nvme0n1", "Samsung SSD 970 EVO Plus 500GB (/dev/nvme0n1) | 476.9 GB hard disk, NVMe"},
      {"sdb", "Generic- SD/MMC (/dev/sdb) | 14.8 GB memory card, USB"},
      {"loop0", "camera-card-2026-05-01.img (/dev/loop0) | 39.1 MB disk image file"},
      {"volume vda1", "Volume without a name (/dev/vda1) | 20.0 GB volume on a hard disk"},
      {"volume sda", "Volume without a name (/dev/sda) | 931.5 GB volume on a hard disk"},
      {"volume nvme0n1", "Volume without a name (/dev/nvme0n1) | 476.9 GB volume on a hard disk"},
      {"volume sdb1", "Volume without a name (/dev/sdb1) | 14.8 GB volume on a memory card"},
      {"volume loop0", "Volume \"VX5EVAL\" (/dev/loop0) | 39.1 MB volume in a disk image file"},
  };
  EXPECT_EQ(listDevices(false), expected);
}

// A loop device over a labelled FAT image appears with its volume; root and
// another user see the same rows (the other user's marked as needing rights):
// the label comes from udev's records, which every user may read.
TEST_F(DeviceNamesTest, EveryUserSeesTheSameListWithTheVolumeLabel) {
  writeUdevLabel(7, 0, "VX5\\x20EVAL");
  const Rows asRoot = listDevices(true);
  EXPECT_EQ(asRoot.size(), 10u);
  EXPECT_EQ(asRoot.at("volume loop0"), "Volume \"VX5 EVAL\" (/dev/loop0) | 39.1 MB volume in a disk image file");
  // The same rows, each marked as needing rights to be read.
  Rows marked = asRoot;
  for (auto& [node, line] : marked) line += " (needs administrator rights)";
  EXPECT_EQ(listDevicesAsAnotherUser(true), marked);
}

TEST(DeviceKindTest, FollowsBusTypeAndName) {
  struct Case {
    VX::EBusType FBus;
    VX::EPhysicalDeviceType FType;
    const char* FModel;
    const char* FKind;
  };
  const Case cases[] = {
      {VX::btLoopback, VX::pdtFixedDisk, "card.img", "Image"},
      {VX::btOther, VX::pdtFixedDisk, "vda", "HardDisk"},
      {VX::btSATA, VX::pdtFixedDisk, "WDC", "HardDisk"},
      {VX::btNVME, VX::pdtFixedDisk, "Samsung SSD", "HardDisk"},
      {VX::btUSB, VX::pdtRemovableDisk, "SD/MMC", "Card"},
      {VX::btUSB, VX::pdtRemovableDisk, "USB3.0 CRW-SD", "Card"},
      {VX::btOther, VX::pdtRemovableDisk, "SD32G", "Card"},  // a built-in slot
      {VX::btUSB, VX::pdtRemovableDisk, "Cruzer Blade", "Removable"},
      {VX::btSATA, VX::pdtCDDVD, "DVDRAM", "CDDVD"},
      {VX::btUnknown, VX::pdtUnknown, "", "Disk"},
  };
  for (const Case& c : cases) EXPECT_EQ(VXApp::deviceKindOf(c.FBus, c.FType, "", c.FModel), c.FKind) << c.FModel;
}

// Labels as file systems write them, from real images of the Debian tools.
TEST(VolumeLabelTest, ReadsFatAndExtLabelsAndNothingElse) {
  TestKit::FatImage fat16(8000, 4);
  ASSERT_TRUE(fat16.setLabel("HOLIDAY 26"));
  std::vector<std::uint8_t> head = fat16.bytes();
  head.resize(2048);
  EXPECT_EQ(Platform::labelFromHead(head), "HOLIDAY 26");
  // FAT's word for no label.
  const bool fat32 = head[22] == 0 && head[23] == 0;
  std::copy_n("NO NAME    ", 11, head.begin() + (fat32 ? 0x47 : 0x2B));
  EXPECT_EQ(Platform::labelFromHead(head), std::nullopt);
  // Cut short, or the boot signature gone: no label, no read past the end.
  head = fat16.bytes();
  EXPECT_EQ(Platform::labelFromHead(std::span<const std::uint8_t>(head.data(), 100)), std::nullopt);
  head[510] = 0;
  EXPECT_EQ(Platform::labelFromHead(std::span<const std::uint8_t>(head.data(), 2048)), std::nullopt);

  // ext4: the superblock's volume name.
  TestKit::TempDir dir;
  const std::string ext = dir.file("ext.img");
  std::ofstream(ext).close();
  std::filesystem::resize_file(ext, 4u << 20);
  ASSERT_EQ(TestKit::runTool({"mkfs.ext4", "-q", "-F", "-L", "Backup disk", ext}), 0);
  std::ifstream in(ext, std::ios::binary);
  std::vector<std::uint8_t> extHead(2048);
  in.read(reinterpret_cast<char*>(extHead.data()), 2048);
  EXPECT_EQ(Platform::labelFromHead(extHead), "Backup disk");
}

}  // namespace

}  // namespace DeviceNamesTestFile
