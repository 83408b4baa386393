#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace TestKit {

// A sysfs tree in a test folder, laid out as the kernel lays it out: device
// directories below devices/, block/<name> and class/block/<name> linking to a
// disk's directory, dev/block/<major>:<minor> linking to every disk and
// partition, a disk's "device" link to its parent device. Built from plain
// descriptions so a test shows the machine it fakes.
class FakeSysfs {
 public:
  struct Partition {
    unsigned number = 1;
    unsigned minor = 0;
    std::uint64_t startSectors = 2048;
    std::uint64_t sizeSectors = 0;
    bool readOnly = false;
  };
  struct Disk {
    std::string name;
    // The disk's directory below the root ("/devices/.../block/sdb").
    std::string path;
    // Its parent device's directory (the target of "device"); empty for a
    // virtual device, which has none.
    std::string devicePath;
    unsigned major = 8;
    unsigned minor = 0;
    std::uint64_t sizeSectors = 0;
    std::uint32_t logicalBlockSize = 512;
    bool removable = false;
    bool readOnly = false;
    std::map<std::string, std::string> deviceAttributes;  // files in the parent device
    std::map<std::string, std::string> diskAttributes;    // further files in the disk's directory
    std::vector<Partition> partitions;
  };
  struct UsbDevice {
    std::string path;  // "/devices/pci0000:00/0000:00:14.0/usb1/1-2"
    std::string vendorId;  // hexadecimal as sysfs writes it ("0bda")
    std::string productId;
    std::string manufacturer;
    std::string product;
    std::string serial;
  };

  // `root` is created when missing; it plays /sys.
  explicit FakeSysfs(std::string root);

  const std::string& root() const { return FRoot; }
  void addUsbDevice(const UsbDevice& usb);
  void addDisk(const Disk& disk);
  // Takes a disk away as unplugging does: its links and its directory.
  void removeDisk(const std::string& name);
  // Records that block device `holder` is built on `slave` (a device-mapper
  // volume on a partition), as sysfs lists it in the holder's "slaves".
  void addSlave(const std::string& holder, const std::string& slave);

  // Writes a file below the root, creating folders.
  void writeFile(const std::string& relativePath, const std::string& text) const;

 private:
  void link(const std::string& linkPath, const std::string& targetPath) const;

  std::string FRoot;
  std::map<std::string, Disk> FDisks;
  std::map<std::string, std::string> FBlockPaths;  // every disk and partition by name
};

// A machine with every kind of disk the device layer meets: a USB card reader
// (sdb: partitioned card, sdc: card without partition table, sdd: empty slot),
// a SATA disk with two partitions (sda), an NVMe disk (nvme0n1), an optical
// drive with a disc (sr0), a loop device (loop0), an unused loop device
// (loop1, size 0), a compressed swap device (zram0) and a RAM disk (ram0).
void buildTypicalMachine(FakeSysfs& sysfs);

}  // namespace TestKit
