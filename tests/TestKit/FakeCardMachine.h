#pragma once

#include "OSX/src/DeviceManagerImpl.h"
#include "OSX/src/MacIORegistrySource.h"
#include "OSX/src/RegistryDeviceDiscovery.h"
#include "TestKit/FakeSysfs.h"
#include "TestKit/TempDir.h"
#include "linux/MountInfo.h"
#include "linux/SysfsRegistry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace TestKit {

// A small machine, as the device layer sees it through a fake sysfs and mount
// table, on which the file system of a test's own folder lives: on the memory
// card's volume sdb1 (a card in a USB card reader) or on a device-mapper
// volume dm-0 built on the SATA partition sda1. That holder carries the
// folder's real device number, so the real stat of a path below the folder
// leads to it; the other disks hold nothing of it.
// Header only: the test kit does not link the device layer, its users do.
class FakeCardMachine {
 public:
  enum class EHolder { Card, MappedVolume };

  // The device layer's identifiers of the machine's disks and volumes.
  static inline const std::string kCardDisk = "IOService:/1-2/sdb";
  static inline const std::string kCardVolume = "IOService:/1-2/sdb/IOBlockStorageDriver/sdb/sdb1";
  static inline const std::string kSataDisk = "IOService:/sda";
  static inline const std::string kSataVolume = "IOService:/sda/IOBlockStorageDriver/sda/sda1";
  static inline const std::string kMappedVolume = "IOService:/dm-0/IOBlockStorageDriver/dm-0";
  // sda's size in sectors of 512 bytes: what a node standing in for it holds.
  static constexpr std::uint64_t kSataSectors = 64;

  // Lays the machine out in `dir` (its sysfs in "sys", its mount table in
  // "mountinfo"; device nodes are looked for in "dev") and starts the device
  // layer over it. The device registry is this machine's while it lives.
  FakeCardMachine(const TempDir& dir, EHolder holder) : FDir(dir), FSysfs(dir.file("sys")) {
    build(holder);
    FScope = std::make_unique<Devices::OSX::MacIORegistry::ScopedRegistrySource>(
        std::make_shared<Platform::SysfsRegistry>(FSysfs.root()));
    Platform::MountInfoSource source;
    source.mountInfoPath = FDir.file("mountinfo");
    source.sysDevBlockRoot = FSysfs.root() + "/dev/block";
    source.querySizes = false;
    FDevices = std::make_unique<Devices::OSX::DeviceManagerImpl>(
        std::make_unique<Devices::OSX::RegistryDeviceDiscovery>(source, FDir.file("dev")));
  }
  FakeCardMachine(const FakeCardMachine&) = delete;
  FakeCardMachine& operator=(const FakeCardMachine&) = delete;

  Devices::OSX::DeviceManagerImpl& devices() { return *FDevices; }

 private:
  void build(EHolder holder) {
    struct stat status {};
    if (::stat(FDir.path().c_str(), &status) != 0) ADD_FAILURE() << "cannot stat " << FDir.path();
    const unsigned realMajor = ::major(status.st_dev);
    const unsigned realMinor = ::minor(status.st_dev);
    // A folder on a file system without a block device (tmpfs) has an
    // anonymous number; the holder then gets one of its own and the mount
    // table leads to it.
    const bool anonymous = realMajor == 0;
    const unsigned holderMajor = anonymous ? 202 : realMajor;
    const unsigned holderMinor = anonymous ? 5 : realMinor;
    const unsigned other = holderMajor >= 200 && holderMajor < 210 ? 220 : 200;
    const bool onCard = holder == EHolder::Card;

    FakeSysfs::Disk sda;
    sda.name = "sda";
    sda.devicePath = "/devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0";
    sda.path = sda.devicePath + "/block/sda";
    sda.major = other;
    sda.sizeSectors = kSataSectors;
    sda.deviceAttributes = {{"model", "Disk"}};
    sda.partitions = {{1, 1, 8, 32, false}};
    FSysfs.addDisk(sda);

    const std::string reader = "/devices/pci0000:00/0000:00:14.0/usb1/1-2";
    FSysfs.addUsbDevice({reader, "0bda", "0158", "Generic", "USB2.0-CRW", ""});
    FakeSysfs::Disk sdb;
    sdb.name = "sdb";
    sdb.devicePath = reader + "/1-2:1.0/host6/target6:0:0/6:0:0:0";
    sdb.path = sdb.devicePath + "/block/sdb";
    sdb.major = onCard ? holderMajor : other + 1;
    sdb.minor = onCard ? holderMinor + 1000 : 0;
    sdb.sizeSectors = 8192;
    sdb.removable = true;
    sdb.deviceAttributes = {{"model", "SD/MMC"}};
    sdb.partitions = {{1, onCard ? holderMinor : 1, 2048, 4096, false}};
    FSysfs.addDisk(sdb);

    FakeSysfs::Disk dm;
    dm.name = "dm-0";
    dm.path = "/devices/virtual/block/dm-0";
    dm.major = onCard ? other + 2 : holderMajor;
    dm.minor = onCard ? 0 : holderMinor;
    dm.sizeSectors = 32;
    FSysfs.addDisk(dm);
    FSysfs.addSlave("dm-0", "sda1");

    const std::string number = std::to_string(realMajor) + ":" + std::to_string(realMinor);
    std::string mountSource = "/dev/sdb1";
    if (!onCard) mountSource = anonymous ? "/dev/dm-0" : "/dev/mapper/vg-data";
    const std::string mounts = "28 1 " + std::to_string(other) + ":1 / / rw - ext4 /dev/root rw\n"
                               "40 28 " + number + " / " + FDir.path() + " rw - vfat " + mountSource + " rw\n";
    FDir.writeFile("mountinfo", std::vector<std::uint8_t>(mounts.begin(), mounts.end()));
  }

  const TempDir& FDir;
  FakeSysfs FSysfs;
  std::unique_ptr<Devices::OSX::MacIORegistry::ScopedRegistrySource> FScope;
  std::unique_ptr<Devices::OSX::DeviceManagerImpl> FDevices;
};

}  // namespace TestKit
