#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Platform {

// The USB device a disk hangs off (a card reader, a stick, an external drive).
struct UsbDeviceInfo {
  std::string name;  // the sysfs name ("1-2", "2-1.4"): unique on the machine
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  std::string manufacturer;
  std::string product;
  std::string serial;
};

struct BlockPartitionInfo {
  std::string kernelName;  // "sdb1", "mmcblk0p1"
  std::string nodeName;    // below /dev
  unsigned major = 0;
  unsigned minor = 0;
  unsigned number = 0;
  std::uint64_t startBytes = 0;
  std::uint64_t sizeBytes = 0;
  bool readOnly = false;
  std::string label;  // the file system's own name; empty when unknown
};

// One whole disk as sysfs describes it.
struct BlockDiskInfo {
  std::string kernelName;  // the name in /sys/block ("sdb", "nvme0n1", "cciss!c0d0")
  std::string nodeName;    // below /dev ("sdb", "cciss/c0d0")
  unsigned major = 0;
  unsigned minor = 0;
  std::uint64_t sizeBytes = 0;
  std::uint32_t logicalBlockSize = 512;
  bool readOnly = false;
  bool removable = false;
  bool optical = false;
  // The kernel's count of media seen by this disk ("diskseq", Linux 5.15 and
  // later): a card swapped in a reader or a loop device attached anew gets a
  // new one. 0 when sysfs does not say.
  std::uint64_t diskSequence = 0;
  // The disk's sysfs directory below the root ("/devices/pci0000:00/.../block/sdb");
  // empty when it lies outside the root.
  std::string devicePath;
  // "USB", "PCI-Express", "SATA", "ATAPI", "Secure Digital", "Virtio",
  // "Device Mapper", "Virtual Interface" (loop devices only), "SCSI" or "Unknown".
  std::string interconnect;
  std::string vendor;
  std::string model;  // never empty: the kernel name when sysfs has none
  std::string revision;
  std::string serial;
  // A loop device's image file (loop/backing_file); its file name is then the model.
  std::string backingFile;
  std::optional<UsbDeviceInfo> usb;
  std::vector<BlockPartitionInfo> partitions;  // by partition number
  std::string label;  // of a disk without partitions: its file system's name
};

// Which whole disks are offered at all: not RAM disks (ram*), not compressed
// swap (zram*), not devices without a medium (size 0).
bool isListedDisk(const std::string& kernelName, std::uint64_t sizeBytes);

// The interconnect of a disk, judged from its sysfs path.
std::string interconnectFor(const std::string& kernelName, const std::string& devicePath, bool onUsb);

// The listed disks below `sysRoot` ("/sys": reads block/ and the device
// directories the entries there lead to), in natural name order (sda, sdb,
// nvme0n1, loop2 before loop10). A disk whose size cannot be read is left out;
// missing descriptive attributes stay empty. Never throws.
std::vector<BlockDiskInfo> readBlockDisks(const std::string& sysRoot);

// Orders "loop2" before "loop10": digit runs compare as numbers.
bool naturalLess(const std::string& a, const std::string& b);

}  // namespace Platform
