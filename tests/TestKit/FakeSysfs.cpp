#include "TestKit/FakeSysfs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace TestKit {

namespace fs = std::filesystem;

FakeSysfs::FakeSysfs(std::string root) : FRoot(std::move(root)) {
  std::error_code error;
  fs::create_directories(FRoot + "/block", error);
  fs::create_directories(FRoot + "/class/block", error);
  fs::create_directories(FRoot + "/dev/block", error);
}

void FakeSysfs::writeFile(const std::string& relativePath, const std::string& text) const {
  const fs::path path = FRoot + relativePath;
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

void FakeSysfs::link(const std::string& linkPath, const std::string& targetPath) const {
  // Relative links, as the kernel makes them, so the tree can move.
  const fs::path from = FRoot + linkPath;
  const fs::path to = FRoot + targetPath;
  std::error_code error;
  fs::create_directories(from.parent_path(), error);
  fs::remove(from, error);
  fs::create_directory_symlink(fs::relative(to, from.parent_path()), from, error);
  if (error) ADD_FAILURE() << "cannot link " << from << ": " << error.message();
}

void FakeSysfs::addUsbDevice(const UsbDevice& usb) {
  writeFile(usb.path + "/idVendor", usb.vendorId + "\n");
  writeFile(usb.path + "/idProduct", usb.productId + "\n");
  if (!usb.manufacturer.empty()) writeFile(usb.path + "/manufacturer", usb.manufacturer + "\n");
  if (!usb.product.empty()) writeFile(usb.path + "/product", usb.product + "\n");
  if (!usb.serial.empty()) writeFile(usb.path + "/serial", usb.serial + "\n");
}

void FakeSysfs::addDisk(const Disk& disk) {
  const std::string dev = std::to_string(disk.major) + ":" + std::to_string(disk.minor);
  writeFile(disk.path + "/dev", dev + "\n");
  writeFile(disk.path + "/size", std::to_string(disk.sizeSectors) + "\n");
  writeFile(disk.path + "/removable", disk.removable ? "1\n" : "0\n");
  writeFile(disk.path + "/ro", disk.readOnly ? "1\n" : "0\n");
  writeFile(disk.path + "/queue/logical_block_size", std::to_string(disk.logicalBlockSize) + "\n");
  writeFile(disk.path + "/uevent", "MAJOR=" + std::to_string(disk.major) + "\nMINOR=" + std::to_string(disk.minor) +
                                       "\nDEVNAME=" + disk.name + "\nDEVTYPE=disk\n");
  for (const auto& [name, value] : disk.diskAttributes) writeFile(disk.path + "/" + name, value + "\n");
  if (!disk.devicePath.empty()) {
    for (const auto& [name, value] : disk.deviceAttributes) writeFile(disk.devicePath + "/" + name, value + "\n");
    link(disk.path + "/device", disk.devicePath);
  }
  link("/block/" + disk.name, disk.path);
  link("/class/block/" + disk.name, disk.path);
  link("/dev/block/" + dev, disk.path);
  for (const Partition& part : disk.partitions) {
    const bool digit = !disk.name.empty() && disk.name.back() >= '0' && disk.name.back() <= '9';
    const std::string name = disk.name + (digit ? "p" : "") + std::to_string(part.number);
    const std::string path = disk.path + "/" + name;
    const std::string partDev = std::to_string(disk.major) + ":" + std::to_string(part.minor);
    writeFile(path + "/partition", std::to_string(part.number) + "\n");
    writeFile(path + "/start", std::to_string(part.startSectors) + "\n");
    writeFile(path + "/size", std::to_string(part.sizeSectors) + "\n");
    writeFile(path + "/ro", part.readOnly ? "1\n" : "0\n");
    writeFile(path + "/dev", partDev + "\n");
    writeFile(path + "/uevent", "MAJOR=" + std::to_string(disk.major) + "\nMINOR=" + std::to_string(part.minor) +
                                    "\nDEVNAME=" + name + "\nDEVTYPE=partition\nPARTN=" +
                                    std::to_string(part.number) + "\n");
    link("/class/block/" + name, path);
    link("/dev/block/" + partDev, path);
    FBlockPaths[name] = path;
  }
  FDisks[disk.name] = disk;
  FBlockPaths[disk.name] = disk.path;
}

void FakeSysfs::removeDisk(const std::string& name) {
  const auto found = FDisks.find(name);
  if (found == FDisks.end()) return;
  const Disk& disk = found->second;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(FRoot + "/dev/block", error)) {
    const fs::path target = fs::weakly_canonical(entry.path(), error);
    if (target.string().starts_with(fs::weakly_canonical(FRoot + disk.path, error).string())) fs::remove(entry.path(), error);
  }
  for (const auto& entry : fs::directory_iterator(FRoot + "/class/block", error))
    if (entry.path().filename().string().starts_with(name)) fs::remove(entry.path(), error);
  fs::remove(FRoot + "/block/" + name, error);
  fs::remove_all(FRoot + disk.path, error);
  std::erase_if(FBlockPaths, [&](const auto& entry) { return entry.second.starts_with(disk.path); });
  FDisks.erase(found);
}

void FakeSysfs::addSlave(const std::string& holder, const std::string& slave) {
  const auto holderPath = FBlockPaths.find(holder);
  const auto slavePath = FBlockPaths.find(slave);
  if (holderPath == FBlockPaths.end() || slavePath == FBlockPaths.end()) {
    ADD_FAILURE() << "no block device " << holder << " or " << slave;
    return;
  }
  link(holderPath->second + "/slaves/" + slave, slavePath->second);
}

void buildTypicalMachine(FakeSysfs& sysfs) {
  const std::string reader = "/devices/pci0000:00/0000:00:14.0/usb1/1-2";
  sysfs.addUsbDevice({reader, "0bda", "0158", "Generic", "USB2.0-CRW", "20060413092100000"});
  const std::string readerHost = reader + "/1-2:1.0/host6/target6:0:0";
  const std::map<std::string, std::string> readerSlot{{"vendor", "Generic-"}, {"model", "SD/MMC          "}, {"rev", "1.00"}};

  FakeSysfs::Disk sda;
  sda.name = "sda";
  sda.devicePath = "/devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0";
  sda.path = sda.devicePath + "/block/sda";
  sda.minor = 0;
  sda.sizeSectors = 976773168;
  sda.deviceAttributes = {{"vendor", "ATA     "}, {"model", "Samsung SSD 860 "}, {"rev", "4B6Q"}};
  sda.partitions = {{1, 1, 2048, 1048576, false}, {2, 2, 1050624, 975720448, false}};
  sysfs.addDisk(sda);

  FakeSysfs::Disk sdb;
  sdb.name = "sdb";
  sdb.devicePath = readerHost + "/6:0:0:0";
  sdb.path = sdb.devicePath + "/block/sdb";
  sdb.minor = 16;
  sdb.sizeSectors = 31116288;
  sdb.removable = true;
  sdb.deviceAttributes = readerSlot;
  sdb.partitions = {{1, 17, 8192, 31108096, false}};
  sysfs.addDisk(sdb);

  FakeSysfs::Disk sdc = sdb;
  sdc.name = "sdc";
  sdc.devicePath = readerHost + "/6:0:0:1";
  sdc.path = sdc.devicePath + "/block/sdc";
  sdc.minor = 32;
  sdc.sizeSectors = 3962880;
  sdc.deviceAttributes = {{"vendor", "Generic-"}, {"model", "MS/MS-Pro"}, {"rev", "1.00"}};
  sdc.partitions.clear();
  sysfs.addDisk(sdc);

  FakeSysfs::Disk sdd = sdc;
  sdd.name = "sdd";
  sdd.devicePath = readerHost + "/6:0:0:2";
  sdd.path = sdd.devicePath + "/block/sdd";
  sdd.minor = 48;
  sdd.sizeSectors = 0;
  sysfs.addDisk(sdd);

  FakeSysfs::Disk nvme;
  nvme.name = "nvme0n1";
  nvme.devicePath = "/devices/pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0";
  nvme.path = nvme.devicePath + "/nvme0n1";
  nvme.major = 259;
  nvme.minor = 0;
  nvme.sizeSectors = 1000215216;
  nvme.deviceAttributes = {{"model", "WDC PC SN730 SDBQNTY-512G"}, {"serial", "2012ABCD"}, {"firmware_rev", "11170101"}};
  nvme.partitions = {{1, 1, 2048, 532480, false}, {2, 2, 534528, 999680688, false}};
  sysfs.addDisk(nvme);

  FakeSysfs::Disk sr0;
  sr0.name = "sr0";
  sr0.devicePath = "/devices/pci0000:00/0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0";
  sr0.path = sr0.devicePath + "/block/sr0";
  sr0.major = 11;
  sr0.minor = 0;
  sr0.sizeSectors = 706936;
  sr0.logicalBlockSize = 2048;
  sr0.removable = true;
  sr0.readOnly = true;
  sr0.deviceAttributes = {{"vendor", "HL-DT-ST"}, {"model", "DVDRAM GH24NSD1 "}, {"rev", "LG00"}};
  sysfs.addDisk(sr0);

  FakeSysfs::Disk loop0;
  loop0.name = "loop0";
  loop0.path = "/devices/virtual/block/loop0";
  loop0.major = 7;
  loop0.minor = 0;
  loop0.sizeSectors = 204800;
  loop0.readOnly = true;
  sysfs.addDisk(loop0);

  FakeSysfs::Disk loop1 = loop0;
  loop1.name = "loop1";
  loop1.path = "/devices/virtual/block/loop1";
  loop1.minor = 1;
  loop1.sizeSectors = 0;
  sysfs.addDisk(loop1);

  FakeSysfs::Disk zram;
  zram.name = "zram0";
  zram.path = "/devices/virtual/block/zram0";
  zram.major = 252;
  zram.minor = 0;
  zram.sizeSectors = 8388608;
  sysfs.addDisk(zram);

  FakeSysfs::Disk ram;
  ram.name = "ram0";
  ram.path = "/devices/virtual/block/ram0";
  ram.major = 1;
  ram.minor = 0;
  ram.sizeSectors = 8192;
  sysfs.addDisk(ram);
}

}  // namespace TestKit
