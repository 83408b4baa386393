#include "linux/SysfsBlockDevices.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string_view>

namespace Platform {

namespace fs = std::filesystem;

namespace {

bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

std::string trim(std::string text) {
  const char* blanks = " \t\r\n";
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  const std::size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

// A sysfs attribute, trimmed; nothing when it cannot be read. Attributes are
// small, so at most 4 KiB is taken.
std::optional<std::string> readAttribute(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(4096, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (in.bad()) return std::nullopt;
  return trim(std::move(text));
}

std::string attributeOr(const fs::path& path, const std::string& fallback = {}) {
  return readAttribute(path).value_or(fallback);
}

template <typename Number>
bool parseSysfsNumber(std::string_view text, Number& value, int base = 10) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return error == std::errc() && end == text.data() + text.size();
}

template <typename Number>
std::optional<Number> numberAttribute(const fs::path& path, int base = 10) {
  const auto text = readAttribute(path);
  Number value{};
  if (!text || !parseSysfsNumber(*text, value, base)) return std::nullopt;
  return value;
}

bool flagAttribute(const fs::path& path) { return attributeOr(path) == "1"; }

// "8:17" from the dev attribute.
void readDeviceNumber(const fs::path& dir, unsigned& major, unsigned& minor) {
  const std::string text = attributeOr(dir / "dev");
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos || !parseSysfsNumber(std::string_view(text).substr(0, colon), major) ||
      !parseSysfsNumber(std::string_view(text).substr(colon + 1), minor)) {
    major = 0;
    minor = 0;
  }
}

// The node below /dev: DEVNAME from uevent, else the kernel name with the "!"
// that sysfs writes for a "/" turned back.
std::string nodeNameOf(const fs::path& dir, const std::string& kernelName) {
  std::istringstream uevent(attributeOr(dir / "uevent"));
  std::string line;
  std::string name;
  while (std::getline(uevent, line))
    if (line.starts_with("DEVNAME=")) name = trim(line.substr(8));
  if (name.empty()) {
    name = kernelName;
    std::replace(name.begin(), name.end(), '!', '/');
  }
  // A node is a plain relative path below /dev.
  if (name.front() == '/' || name.find("..") != std::string::npos) return kernelName;
  return name;
}

// Size attributes count 512-byte sectors whatever the device's block size.
std::optional<std::uint64_t> sectorsAsBytes(const fs::path& path) {
  const auto sectors = numberAttribute<std::uint64_t>(path);
  if (!sectors || *sectors > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) / 512)
    return std::nullopt;
  return *sectors * 512;
}

std::vector<std::string> components(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(path);
  while (std::getline(in, part, '/'))
    if (!part.empty()) parts.push_back(part);
  return parts;
}

bool isNumbered(const std::string& text, std::string_view prefix) {
  return text.size() > prefix.size() && text.starts_with(prefix) &&
         std::all_of(text.begin() + static_cast<std::ptrdiff_t>(prefix.size()), text.end(), isDecimalDigit);
}

// The nearest directory between `dir` and `root` that describes a USB device.
std::optional<UsbDeviceInfo> usbAncestor(fs::path dir, const fs::path& root) {
  for (; dir.has_relative_path() && dir != root && dir.string().size() > root.string().size();
       dir = dir.parent_path()) {
    const auto vendor = numberAttribute<std::uint16_t>(dir / "idVendor", 16);
    const auto product = numberAttribute<std::uint16_t>(dir / "idProduct", 16);
    if (!vendor || !product) continue;
    UsbDeviceInfo usb;
    usb.name = dir.filename().string();
    usb.vendorId = *vendor;
    usb.productId = *product;
    usb.manufacturer = attributeOr(dir / "manufacturer");
    usb.product = attributeOr(dir / "product");
    usb.serial = attributeOr(dir / "serial");
    return usb;
  }
  return std::nullopt;
}

// The first of the named attributes that has a text.
std::string firstAttribute(const fs::path& dir, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    std::string value = attributeOr(dir / name);
    if (!value.empty()) return value;
  }
  return {};
}

void readDescription(const fs::path& diskDir, BlockDiskInfo& disk) {
  const fs::path device = diskDir / "device";
  // SCSI and ATA give vendor, model and rev; NVMe model, serial and
  // firmware_rev; MMC name, serial and fwrev. A bus number ("0x1af4", virtio)
  // is no vendor name.
  disk.vendor = attributeOr(device / "vendor");
  if (disk.vendor.starts_with("0x")) disk.vendor.clear();
  disk.model = firstAttribute(device, {"model", "name"});
  disk.revision = firstAttribute(device, {"rev", "firmware_rev", "fwrev"});
  disk.serial = attributeOr(diskDir / "serial");
  if (disk.serial.empty()) disk.serial = attributeOr(device / "serial");
  if (disk.serial.empty() && disk.usb) disk.serial = disk.usb->serial;
  if (disk.vendor.empty() && disk.usb) disk.vendor = disk.usb->manufacturer;
  if (disk.model.empty() && disk.usb) disk.model = disk.usb->product;
  if (disk.model.empty()) disk.model = disk.kernelName;
  // A loop device is named after the image file behind it.
  disk.backingFile = attributeOr(diskDir / "loop" / "backing_file");
  if (!disk.backingFile.empty()) {
    disk.vendor.clear();
    const std::string name = fs::path(disk.backingFile).filename().string();
    if (!name.empty()) disk.model = name;
  }
}

void readPartitions(const fs::path& diskDir, BlockDiskInfo& disk) {
  std::error_code error;
  for (fs::directory_iterator it(diskDir, error), end; !error && it != end; it.increment(error)) {
    const fs::path dir = it->path();
    const auto number = numberAttribute<unsigned>(dir / "partition");
    if (!number) continue;
    const auto size = sectorsAsBytes(dir / "size");
    if (!size || *size == 0) continue;
    BlockPartitionInfo part;
    part.kernelName = dir.filename().string();
    part.nodeName = nodeNameOf(dir, part.kernelName);
    readDeviceNumber(dir, part.major, part.minor);
    part.number = *number;
    part.sizeBytes = *size;
    part.startBytes = sectorsAsBytes(dir / "start").value_or(0);
    part.readOnly = flagAttribute(dir / "ro");
    disk.partitions.push_back(std::move(part));
  }
  std::sort(disk.partitions.begin(), disk.partitions.end(),
            [](const auto& a, const auto& b) { return a.number < b.number; });
}

std::optional<BlockDiskInfo> readDisk(const fs::path& entry, const fs::path& canonicalRoot) {
  BlockDiskInfo disk;
  disk.kernelName = entry.filename().string();
  const auto size = sectorsAsBytes(entry / "size");
  if (!size || !isListedDisk(disk.kernelName, *size)) return std::nullopt;
  disk.sizeBytes = *size;
  disk.nodeName = nodeNameOf(entry, disk.kernelName);
  readDeviceNumber(entry, disk.major, disk.minor);
  const auto blockSize = numberAttribute<std::uint32_t>(entry / "queue" / "logical_block_size");
  if (blockSize && *blockSize != 0) disk.logicalBlockSize = *blockSize;
  disk.readOnly = flagAttribute(entry / "ro");
  disk.diskSequence = numberAttribute<std::uint64_t>(entry / "diskseq").value_or(0);

  std::error_code error;
  const fs::path real = fs::canonical(entry, error);
  const std::string rootText = canonicalRoot.string();
  if (!error && real.string().starts_with(rootText + "/")) {
    disk.devicePath = real.string().substr(rootText.size());
    disk.usb = usbAncestor(real.parent_path(), canonicalRoot);
  }
  disk.interconnect = interconnectFor(disk.kernelName, disk.devicePath, disk.usb.has_value());
  disk.optical = disk.kernelName.starts_with("sr");
  // Cards and sticks often call themselves fixed; a user still expects them
  // among the removable media.
  disk.removable = flagAttribute(entry / "removable") || disk.usb.has_value() ||
                   attributeOr(entry / "device" / "type") == "SD";
  readDescription(entry, disk);
  readPartitions(entry, disk);
  return disk;
}

}  // namespace

bool isListedDisk(const std::string& kernelName, std::uint64_t sizeBytes) {
  return sizeBytes != 0 && !kernelName.starts_with("ram") && !kernelName.starts_with("zram");
}

std::string interconnectFor(const std::string& kernelName, const std::string& devicePath, bool onUsb) {
  const auto parts = components(devicePath);
  auto any = [&](auto predicate) { return std::any_of(parts.begin(), parts.end(), predicate); };
  if (onUsb || any([](const std::string& p) { return isNumbered(p, "usb"); })) return "USB";
  if (any([](const std::string& p) { return p.starts_with("nvme"); })) return "PCI-Express";
  if (kernelName.starts_with("sr")) return "ATAPI";
  if (any([](const std::string& p) { return isNumbered(p, "ata"); })) return "SATA";
  if (any([](const std::string& p) { return p.starts_with("mmc"); })) return "Secure Digital";
  // A virtual machine's disk is a disk like any other; only a loop device
  // stands for an image file ("Virtual Interface": the loopback bus).
  if (any([](const std::string& p) { return p.starts_with("virtio"); })) return "Virtio";
  if (kernelName.starts_with("dm-") || kernelName.starts_with("md")) return "Device Mapper";
  if (kernelName.starts_with("loop") || devicePath.starts_with("/devices/virtual/")) return "Virtual Interface";
  if (any([](const std::string& p) { return p.starts_with("target"); })) return "SCSI";
  return "Unknown";
}

bool naturalLess(const std::string& a, const std::string& b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (isDecimalDigit(a[i]) && isDecimalDigit(b[j])) {
      std::size_t ei = i;
      std::size_t ej = j;
      while (ei < a.size() && isDecimalDigit(a[ei])) ++ei;
      while (ej < b.size() && isDecimalDigit(b[ej])) ++ej;
      // Compare digit runs by value: strip leading zeros, then length, then text.
      std::string_view da(a.data() + i, ei - i);
      std::string_view db(b.data() + j, ej - j);
      while (da.size() > 1 && da.front() == '0') da.remove_prefix(1);
      while (db.size() > 1 && db.front() == '0') db.remove_prefix(1);
      if (da.size() != db.size()) return da.size() < db.size();
      if (da != db) return da < db;
      i = ei;
      j = ej;
    } else {
      if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
      ++i;
      ++j;
    }
  }
  if ((a.size() - i) != (b.size() - j)) return (a.size() - i) < (b.size() - j);
  return a < b;
}

std::vector<BlockDiskInfo> readBlockDisks(const std::string& sysRoot) {
  std::vector<BlockDiskInfo> disks;
  std::error_code error;
  const fs::path root = fs::canonical(sysRoot, error);
  if (error) return disks;
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(root / "block", error), end; !error && it != end; it.increment(error))
    entries.push_back(it->path());
  std::sort(entries.begin(), entries.end(),
            [](const fs::path& a, const fs::path& b) { return naturalLess(a.filename().string(), b.filename().string()); });
  for (const fs::path& entry : entries)
    if (auto disk = readDisk(entry, root)) disks.push_back(std::move(*disk));
  return disks;
}

}  // namespace Platform
